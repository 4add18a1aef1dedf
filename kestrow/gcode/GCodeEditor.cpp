#include "gcode/GCodeEditor.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// Qt asks the factories by class name from the most derived class up, so this one answers for the
// G-code editor before the library's answers for its base class.
QAccessibleInterface *plainAccessible(const QString &className, QObject *object) {
    if (className == QLatin1String("GCodeEditor") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::EditableText);
    return nullptr;
}

} // namespace

GCodeEditor::GCodeEditor(QWidget *parent)
    : QsciScintilla(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(plainAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}
