// A power cut at any moment of a job: the program is killed (SIGKILL, nothing of it runs after)
// at twenty points spread over a job with arcs both ways, two depths, an operator's pause and a
// tool change; started again, it offers the resume, the resume is taken, and the rest of the job
// runs. From the machine's positions seen by both programs:
// - every position of the resumed job lies on the job's own path from the resume line on;
// - nothing is ever cut deeper than the job cuts at that place;
// - the resumed job begins no later on the path than where the killed one had got to.
// Each point prints its figures: where it was killed, the line resumed, the worst deviation, the
// deepest excess and how much path was cut a second time.

#include "job/JobJournal.h"
#include "support/HangGuard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Lines counted from 0, as the controller reports them.
constexpr const char *Job = "%\n"
                            "(power cut sweep: arcs both ways, two depths, a tool change)\n"
                            "G21 G90 G17\n"             // 2
                            "G0 Z5\n"                   // 3
                            "G0 X10 Y10\n"              // 4
                            "S12000 M3\n"               // 5
                            "G1 Z-1 F300\n"             // 6
                            "G1 X70 F900\n"             // 7
                            "G2 X90 Y30 I0 J20\n"       // 8
                            "G1 Y60\n"                  // 9
                            "G3 X70 Y80 I-20 J0\n"      // 10
                            "G1 X30\n"                  // 11: the operator pauses here
                            "G2 X10 Y60 I0 J-20\n"      // 12
                            "G1 Y10\n"                  // 13
                            "G1 Z-2 F300\n"             // 14
                            "G1 X70 F900\n"             // 15
                            "G2 X90 Y30 I0 J20\n"       // 16
                            "G1 Y60\n"                  // 17
                            "G0 Z5\n"                   // 18
                            "M5\n"                      // 19
                            "M6 T2\n"                   // 20
                            "S12000 M3\n"               // 21
                            "G0 X65 Y45\n"              // 22
                            "G1 Z-1.5 F300\n"           // 23
                            "G2 X65 Y45 I-15 J0 F900\n" // 24: a whole circle
                            "G1 X60\n"                  // 25
                            "G3 X40 Y45 R10\n"          // 26
                            "G3 X60 Y45 R10\n"          // 27
                            "G0 Z5\n"                   // 28
                            "M5\n"                      // 29
                            "G0 X0 Y0\n"                // 30
                            "M30\n"                     // 31
                            "%\n";
constexpr int PauseLine = 11;
constexpr int LastCutLine = 27;
// Machine time runs this much faster than the clock: the whole job takes about five seconds.
constexpr int TimeScale = 10;
// How far a position may lie from the path, or below the job's own depth, mm.
constexpr double Tolerance = 0.05;

using Point = std::array<double, 3>;

struct Sample {
    char phase; // S streaming, P paused, T tool change, O any other motion
    int line;
    Point at;
};

struct Segment {
    int line; // from 0
    Point from;
    Point to;
    double startsAt; // length along the path to `from`, mm
    bool feed;
};

// Where the program is killed: once the trace shows `phase` on `line` or later, after `delayMs`.
struct KillPoint {
    const char *what;
    char phase;
    int line;
    int delayMs;
};

const KillPoint KillPoints[] = {
    {"the first plunge", 'S', 6, 0},
    {"the first straight cut", 'S', 7, 150},
    {"a clockwise arc", 'S', 8, 50},
    {"the cut up the side", 'S', 9, 100},
    {"an anticlockwise arc", 'S', 10, 100},
    {"the operator's pause", 'P', PauseLine, 100},
    {"the arc after the pause", 'S', 12, 0},
    {"late in that arc", 'S', 12, 200},
    {"the cut down the side", 'S', 13, 100},
    {"the plunge to the second depth", 'S', 14, 30},
    {"the second depth's first cut", 'S', 15, 100},
    {"the second depth's arc", 'S', 16, 100},
    {"the last cut before the change", 'S', 17, 50},
    {"the rise before the tool change", 'S', 18, 0},
    {"the wait for the tool change", 'T', 20, 100},
    {"the plunge after the change", 'S', 23, 50},
    {"the start of the whole circle", 'S', 24, 0},
    {"the middle of the whole circle", 'S', 24, 400},
    {"a radius arc", 'S', 26, 50},
    {"the last arc", 'S', 27, 100},
};

double length(const Point &a, const Point &b) {
    return std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
}

// The nearest point of `s` to `p`: its distance and how far along the segment it lies (0..1).
std::pair<double, double> nearestOn(const Segment &s, const Point &p) {
    double len2 = 0, dot = 0;
    for (int i = 0; i < 3; ++i) {
        const double d = s.to[i] - s.from[i];
        len2 += d * d;
        dot += d * (p[i] - s.from[i]);
    }
    const double t = len2 > 0 ? std::clamp(dot / len2, 0.0, 1.0) : 0.0;
    Point q{};
    for (int i = 0; i < 3; ++i)
        q[i] = s.from[i] + t * (s.to[i] - s.from[i]);
    return {length(p, q), t};
}

// The controller's own path of `file` (program coordinates), from its compiler.
std::vector<Segment> compiledPath(const QString &file) {
    QProcess compiler;
    compiler.start(QStringLiteral(KESTROW_BIN_DIR "/drovogcodecompiler"), {QStringLiteral("--path"), file});
    EXPECT_TRUE(compiler.waitForFinished(HangGuardMs));
    std::vector<Segment> path;
    // Every run starts above its zero, at the clearance height: the compiler's first move comes
    // down from there.
    std::optional<Point> last = Point{0, 0, 100};
    double along = 0;
    for (const QByteArray &text : compiler.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = text.split(' ');
        if (words.size() != 6 || words[0] == "done")
            continue;
        const Point to{words[2].toDouble(), words[3].toDouble(), words[4].toDouble()};
        path.push_back({words[0].toInt() - 1, *last, to, along, words[1] == "feed"});
        along += length(*last, to);
        last = to;
    }
    return path;
}

std::vector<Sample> readTrace(const QString &file) {
    std::vector<Sample> samples;
    QFile trace(file);
    if (!trace.open(QIODevice::ReadOnly))
        return samples;
    for (const QByteArray &text : trace.readAll().split('\n')) {
        const QList<QByteArray> words = text.split(' ');
        if (words.size() != 5 || words[0].size() != 1)
            continue;
        samples.push_back(
            {words[0][0], words[1].toInt(), {words[2].toDouble(), words[3].toDouble(), words[4].toDouble()}});
    }
    return samples;
}

// The deepest the job goes within the tolerance of p's place on the table; none when it never
// cuts there.
std::optional<double> deepestAt(const std::vector<Segment> &path, const Point &p) {
    std::optional<double> deepest;
    for (const Segment &s : path) {
        const Point flat{p[0], p[1], 0};
        const Segment plan{s.line, {s.from[0], s.from[1], 0}, {s.to[0], s.to[1], 0}, 0, s.feed};
        const auto [distance, t] = nearestOn(plan, flat);
        if (distance > Tolerance)
            continue;
        // Along a plunge the whole of its depth lies under the same place.
        const double z =
            plan.from == plan.to ? std::min(s.from[2], s.to[2]) : s.from[2] + t * (s.to[2] - s.from[2]);
        deepest = std::min(deepest.value_or(z), z);
    }
    return deepest;
}

// How far along the path `p` lies, judged on its own line's segments first: the path crosses
// itself.
std::optional<double> alongPath(const std::vector<Segment> &path, const Sample &p, bool anyLine = false) {
    std::optional<double> best;
    double nearest = Tolerance;
    for (const Segment &s : path) {
        if (s.line != p.line && !anyLine)
            continue;
        const auto [distance, t] = nearestOn(s, p.at);
        if (distance <= nearest) {
            nearest = distance;
            best = s.startsAt + t * length(s.from, s.to);
        }
    }
    return best || anyLine ? best : alongPath(path, p, true);
}

class PowerCutSweepTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        jobFile = folder.filePath(QStringLiteral("sweep job.tap"));
        QFile job(jobFile);
        ASSERT_TRUE(job.open(QIODevice::WriteOnly));
        job.write(Job);
        job.close();
        QFile sim(folder.filePath(QStringLiteral("sim.ini")));
        ASSERT_TRUE(sim.open(QIODevice::WriteOnly));
        sim.write("[Time]\nScale=" + QByteArray::number(TimeScale) + "\n");
        sim.close();
        storage = folder.filePath(QStringLiteral("storage"));
        ASSERT_TRUE(QDir().mkpath(storage));
        path = compiledPath(jobFile);
        ASSERT_FALSE(path.empty());
    }

    void startChild(QProcess &child, const QStringList &arguments) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DROVO_SIM_CONFIG"), folder.filePath(QStringLiteral("sim.ini")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QStringLiteral(KESTROW_BIN_DIR "/run_job_until_killed"), arguments);
    }

    QTemporaryDir folder;
    QString jobFile;
    QString storage;
    std::vector<Segment> path;
};

TEST_P(PowerCutSweepTest, TheResumedJobFollowsItsPathAndCutsNothingDeeper) {
    const KillPoint &kill = KillPoints[GetParam()];
    const QString killedTrace = folder.filePath(QStringLiteral("killed.trace"));
    const QString resumedTrace = folder.filePath(QStringLiteral("resumed.trace"));
    {
        // The zero is set away from where the machine starts, so a resume that lost it would cut
        // elsewhere.
        QProcess child;
        startChild(child,
                   {storage, jobFile, QStringLiteral("--trace"), killedTrace, QStringLiteral("--zero-at"),
                    QStringLiteral("12,8,-3"), QStringLiteral("--pause-at"), QString::number(PauseLine)});
        ASSERT_TRUE(child.waitForStarted(HangGuardMs));
        QElapsedTimer waited;
        waited.start();
        std::optional<qint64> reachedAt;
        while (!reachedAt || waited.elapsed() - *reachedAt < kill.delayMs) {
            ASSERT_LT(waited.elapsed(), HangGuardMs) << "the job never reached " << kill.what;
            ASSERT_EQ(child.state(), QProcess::Running)
                << "the job ended before " << kill.what << ": " << child.readAllStandardOutput().constData();
            if (!reachedAt) {
                for (const Sample &s : readTrace(killedTrace))
                    if (s.phase == kill.phase && s.line >= kill.line)
                        reachedAt = waited.elapsed();
            }
            QThread::msleep(reachedAt ? 1 : 5);
        }
        child.kill();
        ASSERT_TRUE(child.waitForFinished(HangGuardMs));
    }
    const JobJournal journal(storage + QStringLiteral("/RunJournal.txt"));
    const std::optional<JobJournalRecord> record = journal.read();
    ASSERT_TRUE(record) << "no whole journal survived the kill at " << kill.what;
    const int resumeLine = record->line;

    {
        QProcess child;
        startChild(child, {storage, QStringLiteral("--resume"), QStringLiteral("--trace"), resumedTrace});
        ASSERT_TRUE(child.waitForStarted(HangGuardMs));
        ASSERT_TRUE(child.waitForFinished(HangGuardMs)) << "the resumed job did not end";
        const QByteArray said = child.readAllStandardOutput();
        EXPECT_EQ(child.exitCode(), 0) << said.constData();
        EXPECT_TRUE(said.contains("resume offered")) << said.constData();
        EXPECT_TRUE(said.contains("ended")) << said.constData();
    }
    EXPECT_FALSE(journal.read()) << "a job that ended leaves no journal";

    // In the reported coordinates both programs showed.
    std::vector<Segment> shown = path;
    for (Segment &s : shown)
        for (int i = 0; i < 3; ++i) {
            s.from[i] += record->runOffset[i];
            s.to[i] += record->runOffset[i];
        }
    const std::vector<Sample> before = readTrace(killedTrace);
    const std::vector<Sample> after = readTrace(resumedTrace);
    ASSERT_FALSE(after.empty());

    // Every position of the resumed job lies on the path from the resume line on.
    double worst = 0;
    int streamed = 0;
    int lastLine = -1;
    for (const Sample &p : after) {
        if (p.phase != 'S')
            continue;
        ++streamed;
        lastLine = std::max(lastLine, p.line);
        double nearest = 1e9;
        for (const Segment &s : shown)
            if (s.line >= resumeLine)
                nearest = std::min(nearest, nearestOn(s, p.at).first);
        worst = std::max(worst, nearest);
    }
    ASSERT_GT(streamed, 0) << "the resumed job never ran";
    EXPECT_LT(worst, Tolerance) << "a resumed position left the job's path by " << worst << " mm";
    EXPECT_GE(lastLine, LastCutLine) << "the resumed job did not reach the last cut";

    // Nothing, before the cut or after it, goes deeper than the job itself does at that place.
    const double materialTop = record->runOffset[2];
    double deepestExcess = 0;
    int outside = 0;
    for (const std::vector<Sample> *trace : {&before, &after})
        for (const Sample &p : *trace) {
            if (p.at[2] > materialTop - Tolerance)
                continue;
            const std::optional<double> deepest = deepestAt(shown, p.at);
            if (!deepest) {
                ++outside;
                continue;
            }
            deepestExcess = std::max(deepestExcess, *deepest - p.at[2]);
        }
    EXPECT_EQ(outside, 0) << "the router went into the work where the job never cuts";
    EXPECT_LT(deepestExcess, Tolerance) << "cut " << deepestExcess << " mm deeper than the job";

    // Nothing between where the killed job had got to and the resume is left uncut.
    std::optional<double> reached, resumedFrom;
    for (const Sample &p : before)
        if (p.phase == 'S')
            if (const auto along = alongPath(shown, p))
                reached = std::max(reached.value_or(*along), *along);
    for (const Sample &p : after)
        if (p.phase == 'S') {
            resumedFrom = alongPath(shown, p);
            break;
        }
    ASSERT_TRUE(reached && resumedFrom) << "a position off the path";
    EXPECT_LE(*resumedFrom, *reached + Tolerance)
        << "the resume began " << *resumedFrom - *reached << " mm past where the cut had got to";

    std::printf("power cut at %s: killed on line %d, resumed from line %d; worst deviation %.4f mm, "
                "deepest excess %.4f mm, %.1f mm of path cut again\n",
                kill.what, before.empty() ? -1 : before.back().line + 1, resumeLine + 1, worst, deepestExcess,
                *reached - *resumedFrom);
}

INSTANTIATE_TEST_SUITE_P(TwentyPoints, PowerCutSweepTest,
                         ::testing::Range(0, static_cast<int>(std::size(KillPoints))));

} // namespace
