// The object list on the offscreen main window.
#include <gtest/gtest.h>

#include <QPainter>

#include "Component/ObjectList/ObjectListComponent.h"
#include "Control/CheckButtonControl.h"
#include "Edit/Object.h"
#include "Effect/EffectBase.h"
#include "Resource/TextFormat.h"
#include "TimelineSupport.h"
#include "Undo/UndoService.h"
#include "Window/Style.h"
#include "Window/StyleBrushList.h"

namespace {

// Puts objects on a timeline scene, moves the cursor over them and reads back the rows the object
// list builds. Tests place objects first, then move the cursor, then compare the shown objects or
// send mouse events to a row's controls. The panel is a single shared instance, made in the
// constructor and destroyed in the destructor, so each test gets its own. Rows are looked up by
// index at each use, since a cursor move can give a row another object.
struct ListFixture : TimelineTest::MediaFixture {
  ListFixture()
  {
    panel = &Component::ObjectListComponent::createInstance();
    panel->procShow(true);
    s.layout();
  }
  ~ListFixture() { Component::ObjectListComponent::destroyInstance(); }
  std::shared_ptr<Edit::Object> place(int layer, int start, int end, const wchar_t* effect)
  {
    auto o = add(layer, start, end);
    // The effect goes in at index 0, ahead of whatever add() left in the chain; the tests later
    // read chain[0] for its disabled and locked flags.
    o->chain.insert(o->chain.begin(), Effect::EffectService::Get()->createEffect(effect));
    return o;
  }
  void cursorTo(int frame)
  {
    // The frame is written straight into the scene, so the list is refreshed by hand here. Tests
    // that call the edit's setCursorFrame() instead rely on its notice to do this.
    scene().cursorFrame = frame;
    panel->updateList();
  }
  Component::ObjectButtonControl& row(size_t i)
  {
    // at() throws when there is no row i, but the cast is unchecked: it needs each item of the
    // list to be an ObjectButtonControl.
    return *static_cast<Component::ObjectButtonControl*>(panel->list->items.at(i));
  }
  std::vector<std::shared_ptr<Edit::Object>> shown()
  {
    std::vector<std::shared_ptr<Edit::Object>> out;
    for (size_t i = 0; i < panel->list->items.size(); ++i)
      out.push_back(row(i).object);
    return out;
  }
  void click(const Window::WindowControl& c, Qt::KeyboardModifiers m = Qt::NoModifier)
  {
    later();
    // The events go to the window at the middle of the control, not to the control itself, so the
    // click takes the same route as a real one.
    const int x = c.full.x + c.full.width / 2, y = c.full.y + c.full.height / 2;
    WindowTest::move(win(), x, y, Qt::NoButton, m);
    WindowTest::press(win(), x, y, Qt::LeftButton, m);
    WindowTest::release(win(), x, y, Qt::LeftButton, m);
  }
  Component::ObjectListComponent* panel = nullptr;
};

} // namespace

TEST(ObjectList, RowsAreTheObjectsUnderTheCursorByLayerKindAndMedia)
{
  ListFixture f;
  const auto image = f.place(0, 0, 100, L"画像ファイル");
  const auto sound = f.place(1, 0, 100, L"音声ファイル");
  const auto filter = f.place(2, 0, 100, L"透明度");
  f.place(3, 0, 100, L"基本出力"); // an output first: never listed
  // Starts at 200, so it is absent at frame 10 and is the one object under the cursor at 250.
  const auto later = f.place(4, 200, 300, L"画像ファイル");
  f.cursorTo(10);
  ASSERT_EQ(f.shown(), (std::vector<std::shared_ptr<Edit::Object>>{image, sound, filter}));
  EXPECT_EQ(Component::ObjectButtonControl::iconResource(*image), 151);
  EXPECT_EQ(Component::ObjectButtonControl::iconResource(*sound), 142);
  EXPECT_EQ(Component::ObjectButtonControl::iconResource(*filter), 155);
  image->clipping = true;
  EXPECT_EQ(Component::ObjectButtonControl::iconResource(*image), 147);
  // Sound has no lock; a filter's switch is its effect's.
  EXPECT_TRUE(f.row(0).lockButton->hitTestable);
  EXPECT_FALSE(f.row(1).lockButton->hitTestable);
  EXPECT_EQ(f.row(1).enableButton->toolTip, L"オブジェクトの表示・非表示");
  EXPECT_EQ(f.row(2).enableButton->toolTip, L"フィルタ効果の有効・無効");

  {
    // The chooser picks this entry from the menu opened in the same block; the rows must then
    // change with no cursorTo() call.
    TimelineTest::Chooser choose("音声系のオブジェクトを表示する");
    f.panel->procContextMenu(0, 0);
    ASSERT_TRUE(choose.enabled);
  }
  EXPECT_EQ(f.panel->DisplayAudioObject, 0);
  EXPECT_EQ(f.shown(), (std::vector<std::shared_ptr<Edit::Object>>{image, filter}));
  // Written past the menu, so cursorTo() has to rebuild the rows.
  f.panel->DisplayFilterObject = 0;
  f.cursorTo(10);
  EXPECT_EQ(f.shown(), (std::vector<std::shared_ptr<Edit::Object>>{image}));
  f.cursorTo(250);
  EXPECT_EQ(f.shown(), (std::vector<std::shared_ptr<Edit::Object>>{later}));
  // Frame 150 lies in the gap between the objects ending at 100 and the one starting at 200.
  f.cursorTo(150);
  EXPECT_TRUE(f.shown().empty());

  // Through the cursor's own notice: other objects under it give other rows, the same ones keep them.
  f.edit->setCursorFrame(250);
  EXPECT_EQ(f.shown(), (std::vector<std::shared_ptr<Edit::Object>>{later}));
  f.edit->setCursorFrame(260);
  EXPECT_EQ(f.shown(), (std::vector<std::shared_ptr<Edit::Object>>{later}));
  f.edit->setCursorFrame(10);
  // Sound and filter display are still off from above, so frame 10 gives the image alone.
  EXPECT_EQ(f.shown(), (std::vector<std::shared_ptr<Edit::Object>>{image}));
  f.edit->setCursorFrame(150);
  EXPECT_TRUE(f.shown().empty());
}

TEST(ObjectList, ClicksFocusAndSelectAndTheSwitchesAreUndoableEdits)
{
  ListFixture f;
  const auto a = f.place(0, 0, 100, L"画像ファイル");
  const auto b = f.place(1, 0, 100, L"画像ファイル");
  const auto c = f.place(2, 0, 100, L"画像ファイル");
  f.cursorTo(10);
  ASSERT_EQ(f.shown().size(), 3u);
  f.click(f.row(0));
  EXPECT_EQ(f.scene().focusObject, a);
  EXPECT_TRUE(f.scene().selection.empty()); // a plain click leaves only the focus
  // Ctrl-clicks select the focused object first, then each row's.
  f.click(f.row(1), Qt::ControlModifier);
  f.click(f.row(2), Qt::ControlModifier);
  EXPECT_TRUE(a->selected);
  EXPECT_TRUE(b->selected);
  EXPECT_TRUE(c->selected);
  EXPECT_EQ(f.scene().selection.objects.size(), 3u);

  // The enable switch with Ctrl held switches the whole selection off, as one undo step.
  f.click(*f.row(1).enableButton, Qt::ControlModifier);
  // The click was on b's row; a and c can change only through the selection.
  EXPECT_EQ(a->chain[0]->disabled, 1);
  EXPECT_EQ(c->chain[0]->disabled, 1);
  EXPECT_FALSE(f.row(0).enableButton->checked); // the rows follow the edit
  // One undo has to bring back both objects, which shows that the edit was a single step.
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(a->chain[0]->disabled, 0);
  EXPECT_EQ(c->chain[0]->disabled, 0);
  // With the selection empty, the lock click reaches only the clicked row's object, so b stays
  // unlocked.
  f.scene().selection.clear();
  f.click(*f.row(2).lockButton);
  EXPECT_EQ(c->chain[0]->locked, 1);
  EXPECT_EQ(b->chain[0]->locked, 0);
  EXPECT_TRUE(f.row(2).lockButton->checked);
}

TEST(ObjectList, ARowsTextIsTheTextAsDrawnPlainAndFollowsItsObject)
{
  ListFixture f;
  // Image and sound share layer 0 at different frames while the filter spans both, so going from
  // frame 10 to 250 swaps the object of row 0 and keeps two rows.
  const auto image = f.place(0, 0, 100, L"画像ファイル");
  const auto sound = f.place(0, 200, 300, L"音声ファイル");
  const auto filter = f.place(1, 0, 300, L"透明度");
  const int H = Window::Style::listItemHeight;
  // The text area of row i against the same text drawn by the painter's plain text call, on the
  // row's own background, cut and clipped as the row cuts and clips it.
  auto drawnAsPlainText = [&](size_t i, const std::wstring& name) {
    const Window::WindowControl& row = f.row(i);
    Resource::TextFormat& format = Resource::TextFormatList::shared()[Resource::TextFormatList::Control];
    const int th = int(std::ceil(format.getLineHeight()));
    // The text starts H from the row's left. With H at 20 and a row 300 wide, it gets 300 - 60 + 6
    // = 246 pixels, and trim() below cuts the name to that same width.
    const int w = row.full.width - 3 * H + 6;
    const QRect r(row.full.x + H, row.full.y + (H - th) / 2, w, th);
    const QImage shown = f.s.service->backBuffer().copy(r);
    // Takes the format of the copied image, because QImage's comparison also fails on differing
    // formats.
    QImage want(r.size(), shown.format());
    want.fill(f.s.pixel(row.full.x + 1, row.full.y + 1)); // the row's background
    QPainter p(&want);
    p.setFont(format.font());
    p.setPen(QPen(f.colour(Window::StyleBrushList::Text), 1));
    p.drawText(QRect(QPoint(0, 0), r.size()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               format.trim(QString::fromStdWString(name), w));
    p.end();
    return shown == want;
  };
  f.edit->setCursorFrame(10);
  ASSERT_EQ(f.shown(), (std::vector<std::shared_ptr<Edit::Object>>{image, filter}));
  EXPECT_TRUE(drawnAsPlainText(0, L"画像ファイル"));
  EXPECT_TRUE(drawnAsPlainText(1, L"透明度"));
  // the same rows take other objects: the text follows
  f.edit->setCursorFrame(250);
  ASSERT_EQ(f.shown(), (std::vector<std::shared_ptr<Edit::Object>>{sound, filter}));
  EXPECT_TRUE(drawnAsPlainText(0, L"音声ファイル"));
  // The old name must no longer match, which also shows that the comparison can tell two names
  // apart.
  EXPECT_FALSE(drawnAsPlainText(0, L"画像ファイル"));
}

TEST(ObjectList, TheSwitchesDrawnFromTheirKeptLooksAreTheSwitchesDrawn)
{
  ListFixture f;
  f.place(0, 0, 100, L"画像ファイル");
  f.edit->setCursorFrame(10);
  ASSERT_EQ(f.shown().size(), 1u);
  auto face = [&](const Window::WindowControl& b) {
    return f.s.service->backBuffer().copy(QRect(b.full.x, b.full.y, b.full.width, b.full.height));
  };
  for (Control::CheckButtonControl* b : {static_cast<Control::CheckButtonControl*>(f.row(0).enableButton.get()),
                                         static_cast<Control::CheckButtonControl*>(f.row(0).lockButton.get())}) {
    // face() copies the full rectangle, so a clipped button would bring in pixels that are not its
    // own, and empty copies would compare equal whatever was painted.
    ASSERT_TRUE(b->visible.width == b->full.width && b->visible.height == b->full.height && b->full.width > 0);
    // The second false comes back to a look already painted, after the other look has been in
    // between.
    for (bool checked : {false, true, false}) {
      b->checked = checked;
      // The qualified call bypasses virtual dispatch and runs the base class's painting as the
      // reference; the plain calls below go to the button's own type.
      b->Control::CheckButtonControl::procPaint(); // drawn
      const QImage drawn = face(*b);
      b->procPaint(); // kept (drawn the first time a look is seen)
      EXPECT_EQ(face(*b), drawn) << checked;
      b->procPaint();
      EXPECT_EQ(face(*b), drawn) << checked;
    }
    b->checked = true;
    b->procPaint();
    const QImage on = face(*b);
    b->checked = false;
    b->procPaint();
    // Without this, the comparisons above would also pass if checked and unchecked looked the
    // same.
    EXPECT_NE(face(*b), on); // each look its own picture
  }
}
