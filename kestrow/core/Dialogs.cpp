#include "core/Dialogs.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDialogs, "kestrow.core.dialogs")

namespace {

// Until a program installs its dialogs (the window program installs real ones at start) nobody
// can answer: every question is logged and gets the cautious answer, the one that starts nothing.
class UnattendedDialogs final : public Dialogs {
public:
    DialogButton ask(const QString &text, const QString &title, DialogKind, DialogButtons buttons) override {
        qCWarning(lcDialogs).noquote() << "no one to answer:" << title << "-" << text;
        for (DialogButton cautious : {DialogButton::Cancel, DialogButton::No, DialogButton::Abort})
            if (buttons.testFlag(cautious))
                return cautious;
        return DialogButton::Ok;
    }
    QString openFile(const QString &title, const QString &, const QString &) override {
        qCWarning(lcDialogs).noquote() << "no one to choose a file:" << title;
        return {};
    }
    QString saveFile(const QString &title, const QString &, const QString &) override {
        qCWarning(lcDialogs).noquote() << "no one to choose a file:" << title;
        return {};
    }
};

std::unique_ptr<Dialogs> &slot() {
    static std::unique_ptr<Dialogs> current;
    return current;
}

} // namespace

Dialogs &Dialogs::instance() {
    auto &current = slot();
    if (!current)
        current = std::make_unique<UnattendedDialogs>();
    return *current;
}

std::unique_ptr<Dialogs> Dialogs::install(std::unique_ptr<Dialogs> dialogs) {
    auto previous = std::move(slot());
    slot() = std::move(dialogs);
    return previous;
}
