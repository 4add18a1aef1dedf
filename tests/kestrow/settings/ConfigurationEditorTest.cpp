// The administrator's configuration editor: the password in front of it, the reading and checking
// of its boxes, what Save and Reset to Default do, and a saved configuration reaching the
// simulated controller.

#include "settings/BasicConfiguration.h"
#include "settings/AdminPassword.h"
#include "settings/ConfigurationEditor.h"
#include "settings/ConfigurationTexts.h"
#include "support/ProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Checks three things about a password record: matching is exact, so there is no trimming, no
// prefix match and an empty text never matches; makeRecord salts each record afresh; and
// needsRenewal tells the shared delivered record from a freshly made one.
TEST(AdminPasswordTest, OnlyThePasswordOfTheRecordMatches) {
    const QString delivered = QString::fromLatin1(AdminPassword::DeliveredRecord);
    EXPECT_TRUE(AdminPassword::matches(delivered, QStringLiteral("593")));
    // Each near miss differs from the right password by one character or one space, so a match
    // that trimmed spaces or compared prefixes would let one of them through.
    for (const char *wrong : {"", "594", "5930", " 593", "593 "})
        EXPECT_FALSE(AdminPassword::matches(delivered, QString::fromLatin1(wrong))) << wrong;

    // The password holds non-ASCII letters, spaces and an ampersand, so the record must be made
    // from the full text and not only from plain ASCII.
    const QString mine = AdminPassword::makeRecord(QStringLiteral("Späne & Öl"));
    EXPECT_TRUE(AdminPassword::matches(mine, QStringLiteral("Späne & Öl")));
    EXPECT_FALSE(AdminPassword::matches(mine, QStringLiteral("593")));
    EXPECT_FALSE(mine.contains(QStringLiteral("Späne"))) << "the record holds no password text";
    // Two records of one password must differ, so each makeRecord call draws a salt of its own.
    // Equal output here would mean a fixed salt or none.
    EXPECT_NE(AdminPassword::makeRecord(QStringLiteral("x")), AdminPassword::makeRecord(QStringLiteral("x")))
        << "each record has a salt of its own";
    // A freshly made record carries this scheme name and round count and needs no renewal. The
    // delivered record is flagged for renewal.
    EXPECT_TRUE(mine.startsWith(QStringLiteral("pbkdf2-sha256$600000$"))) << mine.toStdString();
    EXPECT_FALSE(AdminPassword::needsRenewal(mine));
    EXPECT_TRUE(AdminPassword::needsRenewal(delivered)) << "20,000 rounds and a salt every machine shares";

    // A record edited by hand into something unreadable lets nobody in.
    const QStringList broken{QString(),
                             QStringLiteral("593"),
                             QStringLiteral("sha1$20000$00$00"),
                             QStringLiteral("pbkdf2-sha256$0$6b65$560c"),
                             QStringLiteral("pbkdf2-sha256$999999999$6b65$560c"),
                             QStringLiteral("pbkdf2-sha256$20000$$560c"),
                             delivered.left(delivered.size() - 2)};
    // Each entry spoils the record in one way: it is empty, a bare password, an unknown scheme,
    // zero rounds, a round count far above the current one, an empty third field, or the delivered
    // record cut short. Every one must refuse the delivered password; none may fall back to
    // comparing the text as it stands.
    for (const QString &record : broken)
        EXPECT_FALSE(AdminPassword::matches(record, QStringLiteral("593"))) << record.toStdString();
}

// Builds box texts from the Model8303 defaults after an optional change to the configuration. With
// no change given, the texts show the untouched defaults, and each table row starts from those.
ConfigurationTexts textsOf(const std::function<void(TBasicConfiguration &)> &change = {}) {
    TBasicConfiguration c = defaultBasicConfiguration(TModelKind::Model8303);
    if (change)
        change(c);
    return ConfigurationTexts::of(c);
}

// The boxes show at most 6 decimals; a box left as it was gives its stored value back whole, and a
// box the operator typed in gives what was typed.
TEST(ConfigurationTextsTest, BoxesShowSixDecimalsAndAnUntouchedBoxKeepsEveryDigit) {
    const TBasicConfiguration defaults = defaultBasicConfiguration(TModelKind::Model8303);
    ConfigurationTexts shown = ConfigurationTexts::of(defaults);
    // numbers[0] is the X step size box. Its default has more digits than a box shows, so the text
    // is rounded to six decimals.
    EXPECT_EQ(shown.numbers[0], QStringLiteral("-157.480315")) << "X steps per mm, -157.48031496062993";
    // numbers[13] holds a whole value, printed with no decimal point.
    EXPECT_EQ(shown.numbers[13], QStringLiteral("86")) << "no trailing zeros";
    // No box was changed, so read must give back the stored doubles, not the rounded texts. Only
    // then does StepSizes compare exactly equal.
    const auto read = shown.read();
    ASSERT_TRUE(std::holds_alternative<TBasicConfiguration>(read));
    const TBasicConfiguration &back = std::get<TBasicConfiguration>(read);
    EXPECT_EQ(back.StepSizes, defaults.StepSizes) << "saved with full precision";
    // The integer boxes hold whole numbers, so showing the read-back configuration again gives
    // identical texts.
    EXPECT_EQ(ConfigurationTexts::of(back).integers, shown.integers);

    // Only the Y box is edited, so only StepSizes[1] takes the typed value. X keeps its
    // full-precision default, which shows that each box is judged on its own.
    shown.numbers[1] = QStringLiteral("-157.4803");
    const auto typed = shown.read();
    ASSERT_TRUE(std::holds_alternative<TBasicConfiguration>(typed));
    // EXPECT_EQ on doubles is exact: the typed text must parse to the same double the literal
    // gives.
    EXPECT_EQ(std::get<TBasicConfiguration>(typed).StepSizes[1], -157.4803) << "the Y box was typed in";
    EXPECT_EQ(std::get<TBasicConfiguration>(typed).StepSizes[0], defaults.StepSizes[0]);
}

// Pins numberText's format. Whole values have no point and at most six decimals are shown.
// -0.0000001 rounds to 0 at six decimals and shows as plain "0" with no minus sign. 1e20 switches
// to exponent form.
TEST(ConfigurationTextsTest, ANumberShowsAsABoxShowsIt) {
    const struct {
        double value;
        const char *text;
    } cases[] = {{250, "250"}, {0.1, "0.1"}, {1.0 / 3, "0.333333"}, {-0.0000001, "0"}, {1e20, "1e+20"}};
    for (const auto &c : cases)
        EXPECT_EQ(ConfigurationTexts::numberText(c.value), QString::fromLatin1(c.text)) << c.value;
}

// Each row writes one text into one box of the default texts and reads the texts back. A row
// expects either a configuration, or a refusal whose message contains the given words and whose
// conversionError flag matches.
TEST(ConfigurationTextsTest, TheEditorsChecksAsATable) {
    // Indexes into numbers used by the rows. The gaps are boxes no row touches.
    enum Box { StepX = 0, StepA = 3, VelocityX = 4, AccelerationZ = 10, JogDiameter = 12, JogPercent = 15 };
    const struct {
        const char *name;
        int box; // a number box, or -1 - n for integer box n
        const char *text;
        const char *refusal; // empty: accepted
        // True where the text does not convert to a number at all; false where it converts but
        // breaks a rule.
        bool conversion;
    } cases[] = {
        {"empty step size reads as 0", StepX, "", "Entries cannot be 0", false},
        {"zero acceleration", AccelerationZ, "0", "Entries cannot be 0", false},
        {"negative step size reverses the axis", StepX, "-157.48", "", false},
        {"comma as decimal mark", StepA, "33,334", "", false},
        {"negative velocity", VelocityX, "-10", "Velocities and accelerations must be greater than 0", false},
        {"negative jog percentage", JogPercent, "-5", "Velocities and accelerations must be greater than 0",
         false},
        {"negative jog diameter", JogDiameter, "-50.8", "Velocities and accelerations must be greater than 0",
         false},
        {"no number", VelocityX, "12a", "'12a' is not a number", true},
        {"empty integer box", -1, "", "is not a valid integer value", true},
        {"integer with a point", -2, "1.5", "is not a valid integer value", true},
        {"negative PWM", -3, "-20", "PWM must be between 0 and 100 percent", false},
        {"PWM over 100", -4, "255", "PWM must be between 0 and 100 percent", false},
        {"a step size of no machine", StepX, "0.0001", "Step sizes must be between 0.001 and 10000000",
         false},
    };
    // The two empty rows differ. An empty number box reads as 0 and falls to the zero rule, while
    // an empty integer box is a conversion error. Integer boxes 2 and 3 are the PWM percentages,
    // held to 0 through 100.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh default texts for each row, so only the box under test differs from an accepted
        // configuration.
        ConfigurationTexts texts = textsOf();
        // A negative box value picks an integer box: -3, for example, gives integers[-1 - (-3)] =
        // integers[2].
        if (c.box >= 0)
            texts.numbers[std::size_t(c.box)] = QString::fromLatin1(c.text);
        else
            texts.integers[std::size_t(-1 - c.box)] = QString::fromLatin1(c.text);
        const auto read = texts.read();
        // An empty refusal marks a row that must be accepted. If it is refused, the refusal's
        // message is printed to show why.
        if (QByteArray(c.refusal).isEmpty()) {
            ASSERT_TRUE(std::holds_alternative<TBasicConfiguration>(read))
                << std::get<ConfigurationTexts::Refusal>(read).message.toStdString();
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<ConfigurationTexts::Refusal>(read));
        const auto &refusal = std::get<ConfigurationTexts::Refusal>(read);
        // Only part of the message is compared, since a refusal can also quote the text that was
        // typed, as the integer refusal does.
        EXPECT_TRUE(refusal.message.contains(QString::fromLatin1(c.refusal)))
            << refusal.message.toStdString();
        EXPECT_EQ(refusal.conversionError, c.conversion);
    }
    // "33,334" is read as 33.334 whatever the decimal mark.
    ConfigurationTexts comma = textsOf();
    comma.numbers[StepA] = QStringLiteral("33,334");
    // std::get throws if read refused the comma text, so this line also proves it was accepted.
    EXPECT_DOUBLE_EQ(std::get<TBasicConfiguration>(comma.read()).StepSizes[3], 33.334);
    // A number too large for a double is no speed a controller can plan with.
    ConfigurationTexts endless = textsOf();
    // A 1 followed by 400 zeros is far above the largest double (about 1.8e308), so read must
    // refuse it rather than go on with an unusable speed.
    endless.numbers[VelocityX] = QStringLiteral("1") + QString(400, u'0');
    EXPECT_TRUE(std::holds_alternative<ConfigurationTexts::Refusal>(endless.read()));
}

// Each test gets scripted dialogs, a fresh temporary folder for the configuration file, and a
// counter that the editor's callback raises on each call.
class ConfigurationEditorTest : public ::testing::Test {
protected:
    QString path() const { return folder.filePath(QStringLiteral("ControlPanel8303.config")); }
    // A new editor on the Model8303 defaults that writes to path() and calls the counting
    // callback. A test may build several editors, and all of them share the one counter.
    ConfigurationEditor editor() {
        return ConfigurationEditor(defaultBasicConfiguration(TModelKind::Model8303),
                                   {path(), [this] { ++reconnects; }});
    }
    // Returns the file's bytes, or an empty array when the file cannot be opened, so a missing
    // file and an empty one compare alike.
    QByteArray stored() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Tests queue each expected dialog text here before the call that shows it.
    ScriptedDialogsGuard dialogs;
    QTemporaryDir folder;
    int reconnects = 0;
};

// Only numbers[4] changes, so the record on disk must equal configuration() field for field,
// untouched defaults included. Exactly one callback follows the save.
TEST_F(ConfigurationEditorTest, SaveKeepsTheRecordAndHasTheControllerTakeIt) {
    ConfigurationEditor e = editor();
    dialogs->expect(QStringLiteral("Configuration saved"));
    ConfigurationTexts texts = textsOf();
    texts.numbers[4] = QStringLiteral("42.5"); // X velocity
    EXPECT_TRUE(e.save(texts));
    EXPECT_TRUE(e.isSaved());
    EXPECT_EQ(reconnects, 1);
    EXPECT_DOUBLE_EQ(e.configuration().MaxVelocities[0], 42.5);
    const auto back = TBasicConfiguration::fromRecord(stored());
    // fromRecord gives no value unless the bytes form one whole record, so a partial or padded
    // write fails here.
    ASSERT_TRUE(back.has_value()) << "one whole 144-byte record";
    EXPECT_EQ(*back, e.configuration());
}

// Two refusals in a row: the same editor stays usable after the first. Neither refusal writes a
// file, marks the editor saved or calls the callback.
TEST_F(ConfigurationEditorTest, ARefusedSaveWritesNothingAndKeepsTheWindowOpen) {
    ConfigurationEditor e = editor();
    ConfigurationTexts texts = textsOf();
    // An empty X step size box reads as 0, which the zero rule refuses.
    texts.numbers[0].clear();
    dialogs->expect(QStringLiteral("Entries cannot be 0"));
    EXPECT_FALSE(e.save(texts));
    texts = textsOf();
    texts.integers[0] = QStringLiteral("many");
    dialogs->expect(QStringLiteral("'many' is not a valid integer value"));
    EXPECT_FALSE(e.save(texts));
    EXPECT_FALSE(e.isSaved());
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(reconnects, 0);
}

TEST_F(ConfigurationEditorTest, AFileThatCannotBeWrittenLeavesThePreviousOneWhole) {
    {
        // A valid Model8302 record is written first, so there is an existing file that a failed
        // save could harm.
        QFile previous(path());
        ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
        previous.write(defaultBasicConfiguration(TModelKind::Model8302).toRecord());
    }
    const QByteArray before = stored();
    // The folder is gone: no temporary file can be made beside the record.
    ConfigurationEditor e(
        defaultBasicConfiguration(TModelKind::Model8303),
        {folder.filePath(QStringLiteral("gone/ControlPanel8303.config")), [this] { ++reconnects; }});
    dialogs->expect(QStringLiteral("Could not save configuration. "));
    EXPECT_FALSE(e.save(textsOf()));
    EXPECT_FALSE(e.isSaved());
    // The editor targets a path under the missing folder, not path(). This check therefore shows
    // that the failed save disturbed no other file.
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(reconnects, 0);
}

// One file meets two editors, one answered No and one Yes. No leaves the file and the callback
// alone. Yes deletes the configuration file rather than writing defaults, and calls the callback
// once. In neither case does the editor count as saved.
TEST_F(ConfigurationEditorTest, ResetToDefaultAsksAndOnNoChangesNothing) {
    {
        QFile previous(path());
        ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
        previous.write(defaultBasicConfiguration(TModelKind::Model8302).toRecord());
    }
    const QString question =
        QStringLiteral("Are you sure you want to reset all of your saved settings back to defaults?");
    ConfigurationEditor no = editor();
    dialogs->expect(question, DialogButton::No);
    no.resetToDefault();
    EXPECT_TRUE(QFile::exists(path()));
    EXPECT_EQ(reconnects, 0);
    EXPECT_FALSE(no.isSaved());

    ConfigurationEditor yes = editor();
    dialogs->expect(question, DialogButton::Yes);
    yes.resetToDefault();
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(reconnects, 1);
    EXPECT_FALSE(yes.isSaved()) << "the boxes' values are not taken";
}

// Only some model kinds get a numbered file name; Model6510 and ModelNone share the plain name.
TEST(ConfigurationFileNameTest, FollowsTheModelKind) {
    EXPECT_EQ(configurationFileName(TModelKind::Model8302), QStringLiteral("ControlPanel8302.config"));
    EXPECT_EQ(configurationFileName(TModelKind::Model6510), QStringLiteral("ControlPanel.config"));
    EXPECT_EQ(configurationFileName(TModelKind::ModelNone), QStringLiteral("ControlPanel.config"));
}

// The prompt and the editor answered by the test.
class ScriptedConfigurationDialogs final : public ConfigurationDialogs {
public:
    // The answer to the password prompt. nullopt plays a cancelled prompt.
    std::optional<QString> password;
    // If set, runs while the editor is open and acts as the operator; if left empty, nothing is
    // done in the editor.
    std::function<void(ConfigurationEditor &)> inEditor;
    // Counts how often the editor was reached. The tests use it to tell whether a password opened
    // the editor.
    int editorsShown = 0;
    std::optional<QString> askAdminPassword() override { return password; }
    void editConfiguration(ConfigurationEditor &editor) override {
        ++editorsShown;
        if (inEditor)
            inEditor(editor);
    }
};

// Runs the whole program with scripted configuration dialogs. The tests set the answers through
// scripted.
class EditConfigurationTest : public ProgramFixture {
protected:
    // Overrides the fixture's factory so that the dialogs the program uses are the same object
    // kept in scripted.
    std::shared_ptr<ConfigurationDialogs> makeConfigurationDialogs() override {
        scripted = std::make_shared<ScriptedConfigurationDialogs>();
        return scripted;
    }
    // The simulated machine's time for a move of `distance` mm along X and back.
    // The controller's own plan for short back-and-forth moves, which its accelerations govern.
    // Planned, not timed: a busy computer answers late, and a late answer must not count.
    double plannedSeconds() {
        // Three round trips of 20 mm at F6000 (6000 mm/min, 100 mm/s). Cruising 20 mm at that
        // speed takes only 0.2 s, so accelerating and braking weigh heavily in the planned time.
        const QString job = writeJob(QStringLiteral("shuttle.tap"),
                                     "G21 G90\nG1 X20 F6000\nG1 X0\nG1 X20\nG1 X0\nG1 X20\nG1 X0\nM30\n");
        bool loaded = false;
        // The load runs through the stack's RunCommand, and its result is captured by reference in
        // loaded.
        stack->RunCommand([&] { loaded = commands->jobLoader().LoadGCodeToDLL(job); });
        EXPECT_TRUE(loaded);
        return drovoSimPlannedDurationSeconds();
    }
    std::shared_ptr<ScriptedConfigurationDialogs> scripted;
};

// A cancelled prompt (nullopt) and a wrong password are tried in turn. Neither may open the
// editor, change the configuration or show a dialog.
TEST_F(EditConfigurationTest, AWrongPasswordOrACancelOpensNothing) {
    startForJobs();
    const TBasicConfiguration before = commands->BasicConfiguration;
    for (const std::optional<QString> &typed :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("123"))}) {
        scripted->password = typed;
        commands->EditConfiguration();
    }
    EXPECT_EQ(scripted->editorsShown, 0);
    EXPECT_EQ(commands->BasicConfiguration, before);
    EXPECT_TRUE(dialogs->shown().isEmpty()) << "nothing tells what the prompt guards";
}

// Searches the saved preferences file for the delivered password text. It then installs a record
// of another password and checks that only that password opens the editor.
TEST_F(EditConfigurationTest, ThePasswordIsNeverInThePreferencesInTheClear) {
    startForJobs();
    commands->getPreferences().SavePreferences();
    QFile ini(storage.filePath(QStringLiteral("CPPref.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("593"));
    // An administrator's own record, set in the file, is the one asked for.
    commands->getPreferences().AdminPasswordHash = AdminPassword::makeRecord(QStringLiteral("spindle"));
    scripted->password = QStringLiteral("593");
    commands->EditConfiguration();
    EXPECT_EQ(scripted->editorsShown, 0);
    scripted->password = QStringLiteral("spindle");
    commands->EditConfiguration();
    EXPECT_EQ(scripted->editorsShown, 1);
}

// The delivered record (a salt every machine shares, 20,000 rounds) is replaced at its first right
// password by one of the operator's own, with today's rounds, in a file only the operator can read.
TEST_F(EditConfigurationTest, TheDeliveredRecordIsRenewedAtItsFirstRightPassword) {
    startForJobs();
    commands->getPreferences().SavePreferences();
    const QString file = storage.filePath(QStringLiteral("CPPref.ini"));
    // Reads the record back through a new TPreferencesObject on the same files, so the check sees
    // what reached the disk rather than the running program's copy.
    const auto stored = [&] {
        return TPreferencesObject(
                   TPreferencesObject::Files{file, storage.filePath(QStringLiteral("HotKeys.kvx"))})
            .AdminPasswordHash;
    };
    // Freshly saved preferences hold the delivered record.
    ASSERT_EQ(stored(), QString::fromLatin1(AdminPassword::DeliveredRecord));
    scripted->password = QStringLiteral("593");
    commands->EditConfiguration();
    ASSERT_EQ(scripted->editorsShown, 1);
    const QString renewed = stored();
    EXPECT_TRUE(renewed.startsWith(QStringLiteral("pbkdf2-sha256$600000$"))) << renewed.toStdString();
    // The delivered record's salt must not appear in the renewed record.
    EXPECT_FALSE(renewed.contains(QStringLiteral("6b6573747230772d61646d696e2d3539"))) << "a salt of its own";
    EXPECT_TRUE(AdminPassword::matches(renewed, QStringLiteral("593")));
    // Masking the group and other read bits must leave nothing set, so after renewal the
    // preferences file is readable by its owner alone.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    // Opening again with the same password must work and must not renew a second time.
    commands->EditConfiguration();
    EXPECT_EQ(scripted->editorsShown, 2) << "the same password opens it again";
    EXPECT_EQ(stored(), renewed) << "a record with today's rounds stays as it is";
}

// Plans the shuttle job, then saves every acceleration divided by 20 from inside the editor and
// plans the job again. The second plan must take over 1.5 times longer, so the saved values must
// have reached the controller.
TEST_F(EditConfigurationTest, ASavedConfigurationReachesTheController) {
    startForJobs();
    const double before = plannedSeconds();
    scripted->password = QStringLiteral("593");
    scripted->inEditor = [](ConfigurationEditor &editor) {
        TBasicConfiguration slow = editor.configuration();
        // Both the per-axis accelerations and the single MaxAcceleration are lowered, so the plan
        // slows whichever of them the controller uses.
        for (double &a : slow.MaxAccelerations)
            a /= 20;
        slow.MaxAcceleration /= 20;
        ConfigurationTexts texts = ConfigurationTexts::of(slow);
        EXPECT_TRUE(editor.save(texts));
    };
    dialogs->expect(QStringLiteral("Configuration saved"));
    commands->EditConfiguration();
    ASSERT_EQ(scripted->editorsShown, 1);
    // The file name follows the running model kind, so the save went to the file for that model.
    EXPECT_TRUE(QFile::exists(storage.filePath(configurationFileName(commands->WhatModelKind()))));
    const double after = plannedSeconds();
    // Where a move never reaches full speed, its time grows with the square root of the
    // acceleration ratio: about 4.5 times for 20. The bound of 1.5 leaves room for any cruising
    // part.
    EXPECT_GT(after, before * 1.5) << "before " << before << " s, after " << after << " s";
}

} // namespace
