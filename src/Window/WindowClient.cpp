/*
 * Keeps one panel's place on screen: the constructor loads stored fractions and flags,
 * updatePlacement turns them into pixels, and the menu actions change them and lay out again. The
 * window a panel draws into, the service's or its own frame, is chosen once in the constructor, so
 * setFloating has to end by recreating the panel. Grouped panels of an area share one rectangle,
 * and when a visible member leaves, another one takes over. The destructor saves the section,
 * which is how a recreated instance finds the changed state.
 */
#include "Window/WindowClient.h"

#include <QCursor>

#include "Window/PopupMenu.h"
#include "Window/ProgramWindow.h"
#include "Window/Style.h"
#include "Window/StyleBrushList.h"
#include "Window/Translate.h"
#include "Window/WindowControl.h"
#include "Window/WindowFloating.h"
#include "Window/WindowGroupTab.h"
#include "Window/WindowService.h"

namespace Window {

WindowClient::WindowClient(const wchar_t* t, const char* windowKey, const ClientPlacement& p, int f)
    : WindowMouse(nullptr, &clientRect, 100), service(WindowService::Get()), renderWindow(service), title(t), flags(f),
      section(windowKey)
{
  // the class's default placement is what a fresh settings file gives
  section.addFloat("left", &place[0], p.left);
  section.addFloat("top", &place[1], p.top);
  section.addFloat("right", &place[2], p.right);
  section.addFloat("bottom", &place[3], p.bottom);
  section.addInt("area", &area, p.area);
  // Stored inverted: a panel shown by default starts with hide 0.
  section.addInt("hide", &hide, p.shown ? 0 : 1);
  section.addInt("group", &group, 0);
  section.addInt("floating", &floating, 0);
  section.addInt("x", &frameX, 0);
  section.addInt("y", &frameY, 0);
  section.addInt("w", &frameW, 0);
  section.addInt("h", &frameH, 0);
  section.addInt("zoom", &zoom, 0);
  section.load();
  // a right click on the panel where none of its controls takes one opens the panel's menu
  takesContextMenu = true;
  // A hidden panel starts with the same rectangle that updatePlacement gives it, so an unforced
  // update finds nothing changed and reports no move.
  if (hide)
    clientRect = {kHidden, kHidden, 0, 0};
  // This has to follow section.load(): the frame's constructor reads the title, flags and frame
  // geometry from this panel.
  if (floating) {
    frame = std::make_unique<WindowFloating>(this);
    renderWindow = frame.get();
  }
  window = renderWindow == service ? (service ? service->mainWindow : nullptr) : frame->frameWindow;
  if (service)
    service->registerClient(this);
}

WindowClient::~WindowClient()
{
  if (service)
    service->unregisterClient(this);
  // The values are written before the header and the frame are taken down.
  section.save();
  destroyTabHeader();
  frame.reset();
}

int WindowClient::tabHeaderHeight() const
{
  // The first child is the tab control, whose anchorH holds the height last set by
  // updatePlacement; without a header the height is 0.
  if (!tabHeader || tabHeader->children.empty())
    return 0;
  return tabHeader->children.front()->anchorH;
}

std::wstring WindowClient::getTitle() { return translateMenu(title); }

std::wstring WindowClient::getMenuTitle() { return translateMenu(title); }

// Changes this panel's own rectangle only. Callers that need the neighbours arranged anew call the
// service's updateLayout afterwards.
void WindowClient::procShow(bool show)
{
  hide = show ? 0 : 1;
  updatePlacement(false);
}

// Computes the client rectangle and calls procMove and procPaint when it changed, or in any case
// when force is set. A hidden panel gets procMove but no procPaint.
void WindowClient::updatePlacement(bool force)
{
  if (isHidden()) {
    destroyTabHeader();
    const Rect hiddenRect{kHidden, kHidden, 0, 0};
    if (clientRect != hiddenRect) {
      clientRect = hiddenRect;
      procMove();
    } else if (force) {
      procMove();
    }
    return;
  }
  int left, top, right, bottom;
  if (isFloating() && frame) {
    // A floating panel fills its frame from the origin, less the strip of clientTop height.
    left = top = 0;
    right = frame->frameWindow->width();
    bottom = frame->frameWindow->height() - frame->frameWindow->clientTop();
  } else {
    // Docked edges are fractions of the layout size with the separator taken off the right and
    // bottom. With a width of 1000, fractions 0.25 and 0.75 and a separator of 4, left is 251 and
    // right is 747. The max calls keep a panel narrower than the separator from getting a negative
    // size.
    const int s = Style::windowSeparatorSize;
    const int w = service->layoutWidth, h = service->layoutHeight;
    left = int(w * place[0]) + 1;
    top = int(h * place[1]);
    right = std::max(int(w * place[2]) - s, int(w * place[0])) + 1;
    bottom = std::max(int(h * place[1]), int(h * place[3]) - s);
  }
  if (group && !isFloating()) {
    // The header takes at most half of the panel: at a height of 30 and a tab height of 24 it gets
    // 15, so some content stays visible.
    const int th = std::min((bottom - top) / 2, Style::groupTabHeight);
    if (!tabHeader) {
      tabHeader = std::make_unique<ControlContainer>(this, 0, 0, 200, &clientRect, &clientRect);
      tabControl = std::make_unique<WindowGroupTab::Control>(tabHeader.get(), th);
    }
    // An existing header has to follow a changed panel height too.
    if (!tabHeader->children.empty())
      tabHeader->children.front()->anchorH = th;
    // The content begins below the header, which places itself just above clientRect.
    top += th;
  } else {
    destroyTabHeader();
  }
  const Rect next{left, top, right - left, bottom - top};
  if (next != clientRect) {
    // The rectangle is stored first because procMove and procPaint work from it.
    clientRect = next;
    procMove();
    procPaint();
  } else if (force) {
    procMove();
    procPaint();
  }
}

void WindowClient::destroyTabHeader()
{
  // The control goes first: its destructor removes it from the children of the container, which
  // must still exist then.
  tabControl.reset();
  tabHeader.reset();
}

void WindowClient::updateGroupTab() { updatePlacement(false); }

void WindowClient::procContextMenu(int, int)
{
  PopupMenu menu;
  procMenu(menu);
  menu.show();
}

void WindowClient::procMenu(BaseMenu& menu) { appendWindowMenu(menu); }

void WindowClient::appendWindowMenu(BaseMenu& parent)
{
  BaseMenu sub(parent, L"ウィンドウ配置");
  if (isFloating()) {
    sub.insertItem(L"ウィンドウを統合", [this] { setFloating(false); });
  } else {
    appendAreaItems(sub);
    appendMoveMenu(sub);
    appendDockItems(sub);
  }
  sub.insertSeparator();
  sub.insertItem(L"ウィンドウを閉じる", [this] {
    procShow(false);
    service->updateLayout();
  });
}

void WindowClient::appendAreaItems(BaseMenu& menu)
{
  static const wchar_t* const kAreas[5] = {L"左側エリア", L"右側エリア", L"上側エリア", L"下側エリア", L"中央エリア"};
  for (int i = 0; i < 5; ++i) {
    auto item = menu.insertItem(kAreas[i], [this, i] { setArea(i); });
    item.setRadioType();
    item.setChecked(area == i);
  }
  menu.insertSeparator();
}

void WindowClient::appendMoveMenu(BaseMenu& menu)
{
  auto v = service->getSortedAreaClients(area);
  auto it = std::find(v.begin(), v.end(), this);
  if (it == v.end())
    return; // hidden: not among the panels of the area
  BaseMenu move(menu, L"ウィンドウの移動");
  const bool single = v.size() < 2;
  const bool first = it == v.begin(), last = it + 1 == v.end();
  move.insertItem(L"先頭に移動", [this] { moveFirst(); }).setEnabled(!single && !first);
  move.insertItem(L"上に移動", [this] { moveUp(); }).setEnabled(!single && !first);
  move.insertItem(L"下に移動", [this] { moveDown(); }).setEnabled(!single && !last);
  move.insertItem(L"最後に移動", [this] { moveLast(); }).setEnabled(!single && !last);
}

void WindowClient::appendDockItems(BaseMenu& menu)
{
  // CannotFloat is 0, so it is compared as a value and cannot be tested as a bit.
  if (flags != CannotFloat)
    menu.insertItem(L"ウィンドウを分離", [this] { setFloating(true); });
  auto g = menu.insertItem(L"ウィンドウのグループ化", [this] { service->setGrouping(this, group == 0); });
  g.setChecked(group != 0);
}

namespace {

// All four fractions change hands, so the two panels exchange their sizes as well as their
// positions.
void swapPlace(WindowClient* a, WindowClient* b) { std::swap(a->place, b->place); }

} // namespace

// Trades places with the predecessor in the service's sorted order. The first panel has none and
// stays, though the layout still runs.
void WindowClient::moveUp()
{
  auto v = service->getSortedAreaClients(area);
  auto it = std::find(v.begin(), v.end(), this);
  if (it != v.end() && it != v.begin())
    swapPlace(this, *(it - 1));
  service->updateLayout();
}

void WindowClient::moveDown()
{
  auto v = service->getSortedAreaClients(area);
  auto it = std::find(v.begin(), v.end(), this);
  if (it != v.end() && it + 1 != v.end())
    swapPlace(this, *(it + 1));
  service->updateLayout();
}

void WindowClient::moveFirst()
{
  auto v = service->getSortedAreaClients(area);
  if (v.size() >= 2) {
    const auto b = service->getClientBounds([this](WindowClient* c) { return c->area == area; });
    const float w = place[2] - place[0], h = place[3] - place[1];
    // The comparisons need this panel's old edges, so its own place is written only after the
    // loop.
    for (WindowClient* c : v) {
      if (c == this)
        continue;
      if (c->place[0] < place[0]) {
        c->place[0] += w;
        c->place[2] += w;
      }
      if (c->place[1] < place[1]) {
        c->place[1] += h;
        c->place[3] += h;
      }
    }
    place[0] = b.left;
    place[1] = b.top;
    place[2] = b.left + w;
    place[3] = b.top + h;
  }
  service->updateLayout();
}

// The mirror of moveFirst: panels reaching further right or down move back by this panel's size.
// With this one at 0 to 0.5, B at 0.5 to 0.8 and C at 0.8 to 1, B goes to 0 to 0.3, C to 0.3 to
// 0.5, and this one ends at 0.5 to 1.
void WindowClient::moveLast()
{
  auto v = service->getSortedAreaClients(area);
  if (v.size() >= 2) {
    const auto b = service->getClientBounds([this](WindowClient* c) { return c->area == area; });
    const float w = place[2] - place[0], h = place[3] - place[1];
    for (WindowClient* c : v) {
      if (c == this)
        continue;
      if (c->place[2] > place[2]) {
        c->place[0] -= w;
        c->place[2] -= w;
      }
      if (c->place[3] > place[3]) {
        c->place[1] -= h;
        c->place[3] -= h;
      }
    }
    place[2] = b.right;
    place[3] = b.bottom;
    place[0] = b.right - w;
    place[1] = b.bottom - h;
  }
  service->updateLayout();
}

void WindowClient::setArea(int next)
{
  if (!group || isFloating()) {
    area = next;
    // A floating panel only records the area; the docked layout does not change.
    if (isFloating())
      return;
  } else {
    // Only a visible member leaves a hole behind. The first other member found gets the place
    // before it is shown, because procShow computes the rectangle from it.
    if (!isHidden()) {
      for (WindowClient* c : service->docked)
        if (c != this && c->group && c->area == area) {
          std::copy(place, place + 4, c->place);
          c->procShow(true);
          break;
        }
    }
    area = next;
    // Larger than the numbers sortTabs hands out from 1, so the newcomer sorts last: joining tabs
    // 1 and 2, it is renumbered to 3.
    group = 10000;
    for (WindowClient* c : service->getAreaClients(next))
      if (c != this && c->group) {
        // The newcomer takes over the rectangle of a member already there and hides that member,
        // since both would cover the same spot.
        std::copy(c->place, c->place + 4, place);
        c->procShow(false);
        break;
      }
    procShow(true);
  }
  service->updateLayout();
}

void WindowClient::setFloating(bool next)
{
  if (isFloating() == next)
    return;
  // A panel leaves its group before it changes windows. If it was hidden behind another tab it is
  // shown, and if no remaining member is visible the first one is shown in its stead.
  if (group) {
    group = 0;
    if (isHidden())
      procShow(true);
    bool anyVisible = false;
    WindowClient* firstMember = nullptr;
    for (WindowClient* c : service->docked)
      if (c != this && c->group && c->area == area) {
        anyVisible = anyVisible || !c->isHidden();
        if (!firstMember)
          firstMember = c;
      }
    if (!anyVisible && firstMember)
      firstMember->procShow(true);
    service->updateLayout();
  }
  floating = next ? 1 : 0;
  if (next) {
    // The frame opens where the docked panel stands on the screen, with the same minimum of 128
    // that the frame window enforces.
    const QPoint p = window ? window->mapToGlobal(QPoint(clientRect.x, clientRect.y + window->clientTop())) : QPoint();
    frameX = p.x();
    frameY = p.y();
    frameW = std::max(128, clientRect.width);
    frameH = std::max(128, clientRect.height);
  } else {
    service->dockClient(this);
  }
  service->postCommand(8);
  // This destroys the panel, so nothing may use its members afterwards.
  recreateInstance();
}

// The base constructor has already chosen between the service and the frame, so render can be
// bound to renderWindow here.
WindowClientRenderTarget::WindowClientRenderTarget(const wchar_t* t, const char* key, const ClientPlacement& p, int f)
    : WindowClient(t, key, p, f), render(renderWindow)
{}

void WindowClientRenderTarget::paintControls(ControlContainer& controls)
{
  if (isHidden() || !render.window)
    return;
  Media::RenderTarget::DrawScope scope(render, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                                       clientRect.y + clientRect.height, true);
  // What no control covers (a header hidden in a floating frame, gaps) shows the background,
  // never what was there before.
  if (render.window->hasRenderTarget())
    render.fillBackground(render.window->brushes.get(StyleBrushList::Background));
  // The loop runs over a copy, so a procPaint that changes the child list does not invalidate the
  // iteration.
  for (WindowControl* c : std::vector<WindowControl*>(controls.children))
    c->procPaint();
}

} // namespace Window
