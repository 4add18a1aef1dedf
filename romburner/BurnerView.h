#pragma once

// What the flashing sequence shows and asks on the updater's window, and nothing more: the
// window implements it, tests record it.

#include <QString>

class BurnerView {
public:
    virtual ~BurnerView() = default;

    virtual void setProgress(int percent) = 0;
    // The status panel, repainted at once: the sequence keeps the event loop only while it waits.
    virtual void setStatusText(const QString &text) = 0;
    virtual void setButtonCaption(const QString &text) = 0;
    virtual void setButtonEnabled(bool enabled) = 0;
    virtual void setBusyPointer(bool busy) = 0;
    // A modal message with an OK button.
    virtual void showMessage(const QString &text) = 0;
    // The platform's standard error box.
    virtual void showError(const QString &text) = 0;
    virtual void closeWindow() = 0;
    // Lets the given time pass with the window alive.
    virtual void wait(int milliseconds) = 0;
};
