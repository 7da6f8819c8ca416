// The context menu of the object area and files dropped on it.
#include <algorithm>

#include "Component/EditComponent.h"
#include "Component/EditLayerObjectControl.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Menu/MenuDefineBase.h"
#include "Window/PopupMenu.h"
#include "Window/ToolTips.h"
#include "Window/WindowMouseService.h"

namespace Component {

int EditLayerObjectControl::menuFrame(int x) const
{
  const Edit::Scene* s = scene();
  int w = owner->frameAt(x);
  if (!s)
    return w;
  // The snap range in frames shrinks as the zoom grows: at zoom 10000 it is 80000 / 10000 + 1 = 9,
  // so offsets from -8 to 8 are accepted. The lower bound of 1 prevents a division by zero.
  const int t = 80000 / std::max(s->zoom.value(), 1) + 1;
  int best = t;
  if (findSnapTarget(w, best) && std::abs(best) < t)
    w = TimelineGeometry::clampInt(int64_t(w) + best);
  return std::max(w, 0);
}

void EditLayerObjectControl::procContextMenu(int x, int y)
{
  Edit::Scene* s = scene();
  if (!s || !edit)
    return;
  const bool ctrl = ctrlHeld();
  // Ctrl skips the hit test, so the click counts as one on empty space even over an object.
  const auto o = ctrl ? nullptr : hitTest(x, y);
  // The inner max keeps the upper bound at 0 when there are no layers; clamp needs an upper bound
  // not below the lower.
  const int B = std::clamp(owner->layerAt(y), 0, std::max(0, s->getLayerCount() - 1));
  if (o) {
    edit->selectObjectOrGroup(this, o, edit->ClickLayerObjectSelectGroup != 0);
  } else if (edit->setCursorLayer(B)) {
    owner->redraw(false, true, false, false, -1);
  }
  const int w = menuFrame(x);
  showFrameMarker(w);
  Window::PopupMenu menu;
  if (s->selection.empty()) {
    {
      Window::BaseMenu add(menu, L"オブジェクトを追加");
      Menu::MenuDefineBase::insertObjectMenu(add, B, w, 200);
    }
    {
      Window::BaseMenu filter(menu, L"フィルタ効果を追加");
      Menu::MenuDefineBase::insertObjectMenu(filter, B, w, 201);
    }
    menu.insertSeparator();
    {
      Window::BaseMenu select(menu, L"オブジェクト選択");
      // The selection commands are enabled only when the menu was opened with Ctrl held.
      select.menu->setEnabled(ctrl);
      select.insertItem(L"全てのオブジェクトを選択", [this] { selectAll(); });
      select.insertItem(L"現在のフレーム以降に開始するオブジェクトを選択", [this] { selectStartingFromCursor(); });
      select.insertItem(L"現在のフレーム以前に終了するオブジェクトを選択", [this] { selectEndingBeforeCursor(); });
    }
    menu.insertSeparator();
    owner->procMenu(menu);
  }
  menu.show([this] { removeFrameMarker(); });
  removeFrameMarker();
}

bool EditLayerObjectControl::procDragOver(int, int, Window::DropRecord&) { return false; }

bool EditLayerObjectControl::procDrop(int, int, Window::DropRecord&) { return false; }

void EditLayerObjectControl::procDragLeave()
{
  removeFrameMarker();
  if (Window::ToolTips::shown())
    Window::ToolTips::hide();
}

} // namespace Component
