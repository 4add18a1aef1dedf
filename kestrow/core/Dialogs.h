#pragma once

// The one seam through which the program asks, tells and picks files. The Qt implementation shows
// real modal dialogs; tests install a scripted one that checks every text and gives planned answers.

#include <QFlags>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

enum class DialogKind { Information, Warning, Error, Confirmation };

enum class DialogButton {
    NoButton = 0x0,
    Ok = 0x1,
    Cancel = 0x2,
    Yes = 0x4,
    No = 0x8,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
};
Q_DECLARE_FLAGS(DialogButtons, DialogButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(DialogButtons)

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal message; returns the button the operator chose (Cancel/No when the box is closed).
    virtual DialogButton ask(const QString &text, const QString &title, DialogKind kind,
                             DialogButtons buttons) = 0;
    // Empty text when the operator cancels. saveFile does not ask whether to replace an existing
    // file: the caller asks, in words that say what the file holds.
    virtual QString openFile(const QString &title, const QString &directory, const QString &filter) = 0;
    virtual QString saveFile(const QString &title, const QString &directory, const QString &filter) = 0;

    // The operator's own words on the buttons ("Move", "Use here") where the standard captions
    // would not say what happens; answered like ask(). Without labels a dialog shows the standard ones.
    using ButtonLabels = QList<QPair<DialogButton, QString>>;
    virtual DialogButton askWithLabels(const QString &text, const QString &title, DialogKind kind,
                                       DialogButtons buttons, const ButtonLabels &labels) {
        Q_UNUSED(labels);
        return ask(text, title, kind, buttons);
    }

    // Convenience for the common one-button message.
    void tell(const QString &text, const QString &title, DialogKind kind) {
        ask(text, title, kind, DialogButton::Ok);
    }

    // The process-wide instance: the Qt one the program installs, a scripted one in tests; until
    // one is installed, an unattended one that logs each question and gives the cautious answer.
    static Dialogs &instance();
    // Replaces the instance; returns the previous one so a test can put it back.
    static std::unique_ptr<Dialogs> install(std::unique_ptr<Dialogs> dialogs);
};
