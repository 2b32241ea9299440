// The editor accessibility factory.
#include "assembler/qt/EditorAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace tarvik {
namespace {

QAccessibleInterface* plainEditorInterface(const QString&, QObject* object) {
  if (QAccessible::isActive() || !object || !object->isWidgetType() || !object->inherits("QsciScintillaBase"))
    return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
}

}  // namespace

void installEditorAccessibility() { QAccessible::installFactory(plainEditorInterface); }

}  // namespace tarvik
