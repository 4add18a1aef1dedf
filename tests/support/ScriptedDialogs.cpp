/*
 * Message boxes and file dialogs share one queue. Each call takes the front expectation, checks it
 * against the call and returns its answer. A call made while the queue is empty adds a failure and
 * returns a cautious default. The guard installs this object as the global Dialogs and puts the
 * previous one back when it is destroyed.
 */
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

ScriptedDialogs &ScriptedDialogs::expect(const QString &text, DialogButton answer, const QString &title) {
    m_expected.push_back({text, title, answer, {}, {}});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectThen(const QString &text, DialogButton answer,
                                             std::function<void()> action, const QString &title) {
    m_expected.push_back({text, title, answer, {}, std::move(action)});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectFile(const QString &path) {
    // It joins the same queue as message boxes, so its place among them fixes the order in which
    // the dialogs must come.
    m_expected.push_back({{}, {}, DialogButton::Ok, path, {}});
    return *this;
}

DialogButton ScriptedDialogs::ask(const QString &text, const QString &title, DialogKind,
                                  DialogButtons buttons) {
    m_shown.append(text);
    if (m_expected.empty()) {
        ADD_FAILURE() << "unexpected dialog \"" << title.toStdString() << "\": " << text.toStdString();
        // For an unplanned box, the answer is Cancel if offered, then No, and otherwise Ok, so the
        // program backs out where it can.
        return buttons.testFlag(DialogButton::Cancel) ? DialogButton::Cancel
               : buttons.testFlag(DialogButton::No)   ? DialogButton::No
                                                      : DialogButton::Ok;
    }
    // Copied and popped before whenAnswered runs, so an action that plans or opens further dialogs
    // sees the queue already moved on.
    const Expectation next = m_expected.front();
    m_expected.pop_front();
    // An empty textContains, as expectFile leaves it, matches any text.
    EXPECT_TRUE(text.contains(next.textContains))
        << "dialog text \"" << text.toStdString() << "\" lacks \"" << next.textContains.toStdString() << "\"";
    if (!next.title.isEmpty()) {
        EXPECT_EQ(title.toStdString(), next.title.toStdString());
    }
    if (next.whenAnswered)
        next.whenAnswered();
    return next.answer;
}

QString ScriptedDialogs::openFile(const QString &title, const QString &, const QString &) {
    m_shown.append(title);
    if (m_expected.empty()) {
        ADD_FAILURE() << "unexpected file dialog \"" << title.toStdString() << "\"";
        return {};
    }
    const Expectation next = m_expected.front();
    // The kind of the front expectation is not checked: a planned message box answers a file
    // dialog with its empty fileAnswer.
    m_expected.pop_front();
    return next.fileAnswer;
}

QString ScriptedDialogs::saveFile(const QString &title, const QString &directory, const QString &filter) {
    // Save dialogs use the same queue and checks, so expectFile plans either kind.
    return openFile(title, directory, filter);
}

ScriptedDialogsGuard::ScriptedDialogsGuard() {
    auto dialogs = std::make_unique<ScriptedDialogs>();
    m_dialogs = dialogs.get();
    // install hands back the Dialogs it replaces, kept here to restore later; m_dialogs points at
    // the object now installed.
    m_previous = Dialogs::install(std::move(dialogs));
}

ScriptedDialogsGuard::~ScriptedDialogsGuard() {
    // Checked before restoring, while this object is still the installed one.
    EXPECT_EQ(m_dialogs->pending(), 0) << "planned dialogs that never came";
    Dialogs::install(std::move(m_previous));
}
