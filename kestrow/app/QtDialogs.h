#pragma once

// Real modal dialogs: message boxes in the bold 13-point sans-serif font operators know.

#include "core/Dialogs.h"

class QtDialogs final : public Dialogs {
public:
    DialogButton ask(const QString &text, const QString &title, DialogKind kind,
                     DialogButtons buttons) override;
    DialogButton askWithLabels(const QString &text, const QString &title, DialogKind kind,
                               DialogButtons buttons, const ButtonLabels &labels) override;
    QString openFile(const QString &title, const QString &directory, const QString &filter) override;
    QString saveFile(const QString &title, const QString &directory, const QString &filter) override;
};
