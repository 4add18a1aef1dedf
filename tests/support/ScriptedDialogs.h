#pragma once

// A Dialogs implementation for tests: each expected dialog is planned with its text (or a part of
// it) and the answer to give; anything unplanned fails the test. Installed for a scope by
// ScriptedDialogsGuard, which also fails the test if planned dialogs never came.

#include "core/Dialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

class ScriptedDialogs final : public Dialogs {
public:
    struct Expectation {
        QString textContains;
        QString title; // empty: any title
        DialogButton answer = DialogButton::Ok;
        QString fileAnswer; // for openFile/saveFile
        // Done as the answer is given, before the program goes on (a cable pulled at that moment).
        std::function<void()> whenAnswered;
    };

    // Plans a message box whose text contains `text` and answers it with `answer`.
    ScriptedDialogs &expect(const QString &text, DialogButton answer = DialogButton::Ok,
                            const QString &title = {});
    // The same, and `action` runs as the answer is given.
    ScriptedDialogs &expectThen(const QString &text, DialogButton answer, std::function<void()> action,
                                const QString &title = {});
    // Plans a file dialog answered with `path` (empty = cancelled).
    ScriptedDialogs &expectFile(const QString &path);

    DialogButton ask(const QString &text, const QString &title, DialogKind kind,
                     DialogButtons buttons) override;
    QString openFile(const QString &title, const QString &directory, const QString &filter) override;
    QString saveFile(const QString &title, const QString &directory, const QString &filter) override;

    int pending() const { return static_cast<int>(m_expected.size()); }
    // Every text shown, in order, for assertions on wording.
    const QStringList &shown() const { return m_shown; }

private:
    std::deque<Expectation> m_expected;
    QStringList m_shown;
};

// Installs a ScriptedDialogs for its lifetime and checks at the end that every plan was used.
class ScriptedDialogsGuard {
public:
    ScriptedDialogsGuard();
    ~ScriptedDialogsGuard();
    ScriptedDialogsGuard(const ScriptedDialogsGuard &) = delete;
    ScriptedDialogsGuard &operator=(const ScriptedDialogsGuard &) = delete;

    ScriptedDialogs &operator*() { return *m_dialogs; }
    ScriptedDialogs *operator->() { return m_dialogs; }

private:
    ScriptedDialogs *m_dialogs;
    std::unique_ptr<Dialogs> m_previous;
};
