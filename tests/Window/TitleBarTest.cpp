// The title bar of setting panels: buttons from the right edge, close, click and frame moving.
#include <gtest/gtest.h>

#include "Component/Status/WindowTitleControl.h"
#include "Control/ButtonControl.h"
#include "Window/PopupMenu.h"
#include "Window/WindowFloating.h"
#include "WindowTestSupport.h"

using namespace WindowTest;

namespace {

// A setting panel with its title bar.
class TitledPanel : public Panel {
public:
  // The container and the bar get pointers to clientRect rather than copies, so a later layout
  // works with the rectangle as it is then. The base must be built first, because the gear bitmap
  // comes from its renderWindow.
  TitledPanel(const wchar_t* title, const char* key, Window::ClientPlacement p)
      : Panel(title, key, p, Window::FloatDarkFrame, Qt::darkGreen),
        controls(this, 0, 0, priority, &clientRect, &clientRect),
        bar(&controls, 22, title, &renderWindow->bitmaps.get(Window::StyleBitmapList::Gear))
  {}
  // The controls have no position of their own to follow, so they are laid out again whenever the
  // panel moves.
  void procMove() override { controls.layout(); }
  void procPaint() override
  {
    // The panel fills its whole rectangle, so the bar has to be painted after it.
    Panel::procPaint();
    bar.procPaint();
  }
  // Declared before the bar, which takes its address on construction and is destroyed first.
  Window::ControlContainer controls;
  Component::WindowTitleControl bar;
};

} // namespace

TEST(TitleBar, ButtonsGrowFromTheRightAndCloseHidesThePanel)
{
  Services s(800, 600);
  TitledPanel p(L"設定", "Window.titled", {0, 0, 1, 1, 4, true});
  s.layout();
  auto* a = p.bar.addIconButton(&Media::iconPlus);
  auto* b = p.bar.addIconButton(&Media::iconList);
  auto* close = p.bar.addCloseButton();
  // The buttons were added after the first layout, so they need another one before their
  // rectangles can be checked.
  p.controls.layout();
  // The button added last ends up at the right edge, and earlier ones are pushed to the left.
  EXPECT_LT(a->full.x, b->full.x);
  EXPECT_LT(b->full.x, close->full.x);
  EXPECT_LE(close->full.x + close->full.width, p.clientRect.x + p.clientRect.width);
  EXPECT_EQ(p.bar.full.height, 22);
  int clicks = 0;
  p.bar.onClick = [&](Component::WindowTitleControl*) { ++clicks; };
  // A point 200 to the right of the panel's edge lies on the title, clear of the buttons.
  press(s.main(), p.clientRect.x + 200, p.clientRect.y + 10);
  release(s.main(), p.clientRect.x + 200, p.clientRect.y + 10);
  EXPECT_EQ(clicks, 1); // docked: a click on the title
  // the close glyph is drawn in the text colour on the title background
  press(s.main(), close->visible.x + close->visible.width / 2, close->visible.y + 3);
  release(s.main(), close->visible.x + close->visible.width / 2, close->visible.y + 3);
  EXPECT_TRUE(p.isHidden());
  // The press on the close button went to the button alone and did not count as a click on the
  // title.
  EXPECT_EQ(clicks, 1);
}

TEST(TitleBar, MenuButtonFloatsTheDockedPanel)
{
  Services s(800, 600);
  TitledPanel p(L"設定", "Window.titled", {0, 0, 1, 1, 4, true});
  s.layout();
  // Picks the entry only if it is the sole one and has the expected text. Any other menu yields 0,
  // the panel stays docked and the checks below fail.
  Window::PopupMenu::chooser = [](QMenu& m) {
    return m.actions().size() == 1 && m.actions()[0]->text() == "ウィンドウを分離" ? m.actions()[0]->data().toInt() : 0;
  };
  const auto& mb = p.bar.menuButton->visible;
  press(s.main(), mb.x + 2, mb.y + 2);
  release(s.main(), mb.x + 2, mb.y + 2);
  Window::PopupMenu::chooser = nullptr;
  EXPECT_EQ(p.floating, 1);
  // Moving into a frame changes the window that the panel draws to, and it is told so exactly
  // once.
  EXPECT_EQ(p.recreated, 1);
}

TEST(TitleBar, PressingAFloatingTitleMovesTheFrameAndOnlyAStillPressClicks)
{
  Services s(800, 600);
  {
    // Floating the first panel leaves that state in the settings under its key. The second panel
    // has the same key and so starts in a frame of its own.
    TitledPanel docked(L"色", "Window.float.titled", {0, 0, 1, 1, 4, true});
    docked.setFloating(true);
  }
  TitledPanel p(L"色", "Window.float.titled", {0, 0, 1, 1, 4, true});
  ASSERT_TRUE(p.frame);
  s.layout();
  Window::ProgramWindow* frame = p.frame->frameWindow;
  EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint); // carries its own title bar
  int clicks = 0;
  p.bar.onClick = [&](Component::WindowTitleControl*) { ++clicks; };
  const QPoint start = frame->pos();
  // The panel now lives in the frame, so input goes to that window and not to the main one.
  press(frame, 60, 10);
  release(frame, 60, 10);
  EXPECT_EQ(clicks, 1);
  press(frame, 60, 10);
  // The pointer travels 40 across and 20 down with the button held, which makes it a move of the
  // frame, so the release adds no click.
  move(frame, 100, 30, Qt::LeftButton);
  release(frame, 100, 30);
  EXPECT_EQ(clicks, 1);
  EXPECT_NE(frame->pos(), start);
}
