/*
 * Checks each printable key typed into an attached line edit against the text it would change, and
 * swallows the key press when the StringUtilities check clears the character; Sign chooses the
 * signed or positive-only check.
 */
#include "settings/SignedNumberFilter.h"

#include "gcode/StringUtilities.h"

#include <QKeyEvent>
#include <QLineEdit>

void SignedNumberFilter::attach(QLineEdit *edit) {
    edit->installEventFilter(this);
}

bool SignedNumberFilter::eventFilter(QObject *watched, QEvent *event) {
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (!edit || event->type() != QEvent::KeyPress)
        return false;
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    const QString text = keyEvent->text();
    // Editing and navigation keys carry no printable text (or a control character) and pass.
    if (text.size() != 1 || text.at(0).isNull())
        return false;
    QChar key = text.at(0);
    // With a selection, the typed character replaces it from its start; otherwise it lands at the
    // cursor.
    const int selStart = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    if (m_sign == Sign::Signed)
        KeyPressForFloatNeg(edit->text(), edit->selectedText(), selStart, key);
    else
        KeyPressForFloatPos(edit->text(), edit->selectedText(), selStart, key);
    // Returning true consumes the event, so the edit never receives a character the check left
    // null.
    return key.isNull();
}
