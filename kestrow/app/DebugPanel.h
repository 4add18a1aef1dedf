#pragma once

// The "drovo Debug Panel": the controller library's log, newest entry on top. It takes in only
// the entries it has not seen (CurrentLogIndex), so clearing the list keeps old entries out; the
// copy to the clipboard always holds the whole log.

#include <QWidget>

#include <cstdint>

class QListWidget;
class QPushButton;

class TDebugPanel : public QWidget {
    Q_OBJECT
public:
    explicit TDebugPanel(QWidget *parent = nullptr);

    // Takes the entries the library added since the last call into the list, newest first.
    // The status refresh calls it while the panel is shown.
    void RefreshControls();
    void LogListBoxDblClick();
    void CopyLogToClipboardButtonClick();
    // "Log date: " + now, then every entry from the newest down, each line ended by CR LF, and
    // one more CR LF.
    static QString logText();

    bool IsShown = false;
    int32_t CurrentLogIndex = 0;

    QListWidget *LogListBox() const { return m_list; }
    QPushButton *CopyLogToClipboardButton() const { return m_copy; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QListWidget *m_list = nullptr;
    QPushButton *m_copy = nullptr;
};
