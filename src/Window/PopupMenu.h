#pragma once
// A context menu built on the spot, shown at the cursor and destroyed afterwards.
#include <QPoint>

#include "Window/BaseMenu.h"

namespace Window {

class PopupMenu : public MenuRoot, public BaseMenu {
public:
  PopupMenu();
  ~PopupMenu() override;

  // Shows the menu at the cursor; the close callback runs before the chosen command.
  void show(const std::function<void()>& onClose = {});

  static inline bool popupActive = false;
  static inline QPoint popupPoint;
  // Chooses an item instead of the user (tests, scripted runs): returns the chosen id or 0.
  static inline std::function<int(QMenu&)> chooser;

private:
  QMenu own_;
};

} // namespace Window
