#pragma once
// Finding a menu entry as the user reads it: by its text without the shortcut, through the
// sub-menus.
#include <QAction>
#include <QMenu>
#include <QString>

namespace TestSupport {

inline QAction* menuEntry(const QMenu* menu, const QString& text)
{
  for (QAction* a : menu->actions()) {
    if (a->text().section('\t', 0, 0) == text)
      return a;
    if (a->menu())
      if (QAction* inner = menuEntry(a->menu(), text))
        return inner;
  }
  return nullptr;
}

} // namespace TestSupport
