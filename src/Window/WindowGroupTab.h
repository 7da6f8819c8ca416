#pragma once
// The tab header above a grouped panel: one tab per member of its area's group.
#include <QFont>
#include <vector>

#include "Window/WindowControl.h"

namespace Window {

class WindowClient;

namespace WindowGroupTab {

class Control : public WindowControlRenderTarget {
public:
  Control(ControlContainer* container, int height);

  void procPlace() override;
  void procPaint() override;
  void procMouseMove(int x, int y) override;
  void procMouseLeave() override;
  void procLButtonDown(int x, int y) override;
  void procMouseDrag(int dx, int dy) override;
  void procMouseRelease() override;
  void procContextMenu(int x, int y) override;

  void rebuildTabs();
  void sortTabs();
  int tabIndexAt(int x) const;

  QFont font;
  WindowClient* hoveredTab = nullptr;
  std::vector<WindowClient*> tabs;

private:
  int lastX_ = 0;
};

} // namespace WindowGroupTab
} // namespace Window
