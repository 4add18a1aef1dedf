/*
 * Tests the helpers behind resuming and timing a job. ResumeProgram::stateBefore collects the
 * modal words of the skipped lines, preamble turns them into one line, and workingFile blanks the
 * skipped lines so that line numbers stay the same, placing the preamble and optionally a start
 * point just before the resume line, or refusing with a reason. JobJournal writes a run record,
 * reads it back, rejects a truncated one and detects an edited job. JobClock counts only moving
 * time and scales what is left by the feed override.
 */
#include "core/Exceptions.h"
#include "job/JobClock.h"
#include "job/JobJournal.h"
#include "job/ResumeProgram.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drops the empty piece left after a final newline, so "A\nB\n" gives two lines; an empty text
// gives an empty list.
QList<QByteArray> linesOf(const QByteArray &text) {
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

struct PreambleCase {
    const char *name;
    const char *job;
    int line;
    const char *preamble;
};

} // namespace

TEST(ResumeProgramTest, ThePreambleCarriesTheModalStateOfTheSkippedLines) {
    // Worked rules: in "the last of each word wins", F100 then F250 gives F250, and M3 then M5
    // gives M5. The "/" line is still read, and ";" hides the M3 after it. "s1 000" reads as
    // S1000. M9 cancels both M7 and M8. G80 drops the drilling motion but keeps G99. No G2 is
    // carried over, because the resume line supplies its own.
    const PreambleCase cases[] = {
        {"nothing set: the controller's own start", "G0 X1\nG0 X2\n", 1, "G21 G90 G91.1 G17 G0 M5"},
        {"inches, relative, feed and spindle", "G20 G91\nG1 X1 F30 S12000 M3\nX2\n", 2,
         "G20 G91 G91.1 G17 G1 F30 S12000 M3"},
        {"the last of each word wins", "G21 F100\nG1 X1 F250\nG0 Z5 M3 S9000\nM5\nG18 G90.1\nX3\n", 5,
         "G21 G90 G90.1 G18 G0 F250 S9000 M5"},
        {"comments and block delete are read as the controller reads them",
         "(G20 is only a comment) G21\n/G1 F500 ; M3 here is a comment\nX1\n", 2,
         "G21 G90 G91.1 G17 G1 F500 M5"},
        {"lower case and spaces inside numbers", "g20\ng1 f 12.5 s1 000 m4\nm7 m8\nx1\n", 3,
         "G20 G90 G91.1 G17 G1 F12.5 S1000 M4 M7 M8"},
        {"coolant off again", "M7 M8\nM9\nG1 X1 F10\n", 2, "G21 G90 G91.1 G17 M5"},
        {"after drilling cycles ended: their retract mode stays", "G99 G81 X1 Y1 Z-1 R1 F60\nG80\nG0 X5\n", 2,
         "G21 G90 G91.1 G17 G99 F60 M5"},
        {"an arc mode is left to the resume line's own words", "G2 X1 Y1 I0.5 J0 F60\nX2 Y0 I0.5 J-0.5\n", 1,
         "G21 G90 G91.1 G17 F60 M5"},
    };
    for (const PreambleCase &c : cases) {
        const auto state = ResumeProgram::stateBefore(linesOf(c.job), c.line);
        EXPECT_EQ(ResumeProgram::preamble(state).join('|').toStdString(), std::string(c.preamble)) << c.name;
    }
}

TEST(ResumeProgramTest, TheWorkingFileKeepsTheJobsLineNumbers) {
    const QList<QByteArray> job = linesOf("%\nG21 G90\nG0 Z5\nG1 Z-1 F200\nG1 X10\nG1 Y10\nG0 Z5\nM30\n");
    // Resuming at index 4 blanks indices 0 to 2, puts the preamble on index 3, which already
    // carries F200 and G1 from that line, and keeps index 4 onward as it was.
    const QList<QByteArray> working = linesOf(ResumeProgram::workingFile(job, 4));
    ASSERT_EQ(working.size(), job.size());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(working[i].isEmpty()) << "line " << i + 1 << " is not blank";
    EXPECT_EQ(working[3], QByteArray("G21 G90 G91.1 G17 G1 F200 M5"));
    for (int i = 4; i < job.size(); ++i)
        EXPECT_EQ(working[i], job[i]) << "line " << i + 1;
    // From the first line the job runs as it stands.
    EXPECT_EQ(linesOf(ResumeProgram::workingFile(job, 0)), job);
}

TEST(ResumeProgramTest, TheControllerIsToldWhereTheResumeLineStarts) {
    const ResumeProgram::Point start{10, 45.5, -1, 0};
    const QList<QByteArray> absolute =
        linesOf(ResumeProgram::workingFile(linesOf("G1 X10 Y45.5 Z-1 F600\nX20\n"), 1, start));
    ASSERT_EQ(absolute.size(), 2);
    EXPECT_EQ(absolute[0], QByteArray("G21 G90 G91.1 G17 G1 F600 M5 X10 Y45.5 Z-1"));
    // A relative job is placed in absolute terms, then goes on relative.
    const QList<QByteArray> job = linesOf("G91\nG1 X10 Y45.5 Z-1 F600\nX10\n");
    // For a relative job the preamble occupies two lines: an absolute one with the point on index
    // 0, then G91 on index 1, the last line before the resume line.
    const QList<QByteArray> relative = linesOf(ResumeProgram::workingFile(job, 2, start));
    ASSERT_EQ(relative.size(), 3);
    EXPECT_EQ(relative[0], QByteArray("G21 G90 G91.1 G17 G1 F600 M5 X10 Y45.5 Z-1"));
    EXPECT_EQ(relative[1], QByteArray("G91"));
    EXPECT_EQ(relative[2], QByteArray("X10"));
    // Resuming at index 1 leaves only one line before it, which is too few for these two lines.
    EXPECT_THROW(ResumeProgram::workingFile(job, 1, start), Exception) << "no room for the two lines";
}

TEST(ResumeProgramTest, AJobThatCannotBeResumedSaysWhy) {
    const struct {
        const char *job;
        int line;
        const char *reason;
    } cases[] = {
        {"G0 X1\nG92 X0 Y0\nG1 X5 F100\n", 2, "G92 on line 2"},
        {"G0 X1\nM30\nG1 X5 F100\n", 2, "ends on line 2"},
        {"G0 X1\n", 5, "Line 6 is not in the job"},
        {"G0 X1\n", -1, "Line 0 is not in the job"},
        {"G0 Z5\nG81 X1 Y1 Z-1 R1 F60\nX2\nX3\nG80\n", 3,
         "Line 4 is one of the drilling cycles that begin "
         "on line 2: resume from line 2"},
    };
    for (const auto &c : cases) {
        try {
            ResumeProgram::workingFile(linesOf(c.job), c.line);
            ADD_FAILURE() << "resumed: " << c.job;
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.reason))) << e.what();
        }
    }
}

TEST(JobJournalTest, ARecordRoundTripsAndAnIncompleteOneIsNoRecord) {
    QTemporaryDir folder;
    // The space and parentheses in the name check that the path survives encoding.
    const QString job = folder.filePath(QStringLiteral("a job (1).tap"));
    {
        QFile file(job);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("G0 X1\nG1 X2 F100\n");
    }
    const QFileInfo info(job);
    JobJournalRecord record;
    record.path = job;
    record.size = info.size();
    record.modified = info.lastModified();
    record.zeroShift = {1.5, -2.25, 30.125, 0};
    record.runOffset = {0, 0, 0.1, 0};
    record.inches = true;
    record.line = 1;
    record.lines = 2;
    // The tiny fraction checks that the position comes back exactly, with nothing lost to
    // rounding.
    record.position = {10.000000001, 20, -1, 0};
    const JobJournal journal(folder.filePath(QStringLiteral("RunJournal.txt")));
    journal.write(record);
    const std::optional<JobJournalRecord> back = journal.read();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->path, job);
    EXPECT_EQ(back->zeroShift, record.zeroShift);
    EXPECT_EQ(back->position, record.position);
    EXPECT_EQ(back->runOffset, record.runOffset);
    EXPECT_TRUE(back->inches);
    EXPECT_EQ(back->line, 1);
    EXPECT_EQ(back->lines, 2);
    EXPECT_TRUE(back->fileUnchanged());

    // A record cut short anywhere is not taken for one.
    const QByteArray whole = JobJournal::encode(record);
    // Cuts at every seventh byte, up to the last byte but one; no prefix of a record may decode as
    // a record.
    for (qsizetype cut = 0; cut < whole.size() - 1; cut += 7)
        EXPECT_FALSE(JobJournal::decode(whole.left(cut))) << "cut at " << cut;

    // The job edited since: the record no longer describes it.
    {
        QFile file(job);
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Appending changes the file's size, so the record no longer matches the file.
        file.write("G1 X3\n");
    }
    EXPECT_FALSE(journal.read()->fileUnchanged());
    journal.remove();
    // After remove, read returns an empty optional.
    EXPECT_FALSE(journal.read());
}

TEST(JobClockTest, PausesCostNothingAndTheOverrideStretchesWhatIsLeft) {
    JobClock clock;
    // A plan of 100 s, with the clock started at 1000 ms; the flag passed to update describes the
    // state from that moment on, and the third argument is the override percentage.
    clock.start(100.0, 1000);
    clock.update(11000, true, 100); // 10 s moving
    EXPECT_DOUBLE_EQ(clock.elapsedSeconds(), 10.0);
    EXPECT_DOUBLE_EQ(clock.remainingSeconds(), 90.0);
    clock.update(21000, false, 100); // 10 s more, still moving up to here; paused from now
    clock.update(81000, true, 100);  // a minute paused
    EXPECT_DOUBLE_EQ(clock.elapsedSeconds(), 20.0);
    EXPECT_DOUBLE_EQ(clock.remainingSeconds(), 80.0);
    // At 21000 ms the plan had 80 s left; 10 s more at 100% leaves 70 s, and at 50% that counts as
    // 140 s.
    clock.update(91000, true, 50); // 10 s at full speed, then half speed
    EXPECT_DOUBLE_EQ(clock.remainingSeconds(), 140.0);
    // Twenty seconds at 50% use up 10 s of the plan: 60 s left, shown as 120 s.
    clock.update(111000, true, 50); // 20 s at half speed spend 10 s of the plan
    EXPECT_DOUBLE_EQ(clock.remainingSeconds(), 120.0);
    clock.update(2000000, true, 100);
    EXPECT_DOUBLE_EQ(clock.remainingSeconds(), 0.0) << "never below zero";
    // 3723.4 s is 1 h 2 min 3 s; the fraction is dropped.
    EXPECT_EQ(JobClock::formatSeconds(3723.4), QStringLiteral("01:02:03"));
    const QDateTime now(QDate(2026, 1, 1), QTime(23, 50));
    JobClock fresh;
    fresh.start(1200, 0);
    // 1200 s left at 23:50 gives a finish time of 00:10; only the time of day is shown.
    EXPECT_EQ(fresh.statusText(now), QStringLiteral("00:00:00 run, 00:20:00 left, done at 00:10"));
}
