// Dragging handles: the offsets the effect sees (Shift lock, arrow keys), how the drawing output
// turns them into its X and Y, one update section per step and one undo step per drag, several
// selected objects at once, snapping, and drags that must change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <shared_mutex>

#include "Anchor/AnchorView.h"
#include "Dialog/AnswerSeam.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Output/OutputEffects.h"
#include "Event/EventService.h"
#include "Setting/SettingService.h"
#include "Undo/UndoService.h"

namespace {

constexpr int kPosition = 100000000;

class AnchorDrag : public ::testing::Test {
protected:
  void SetUp() override
  {
    Setting::SettingService::acquire();
    events = &Event::EventService::acquire();
    undo = &Undo::UndoService::acquire();
    edit = &Edit::EditService::acquire();
    events->objectEdited.add(this, [this](const std::shared_ptr<Edit::Object>&) { ++edits; });
    // The frame shown at half size: one mouse pixel is two frame pixels.
    view = std::make_unique<Anchor::AnchorView>(edit, undo);
    view->view = {0, 0, 960, 540};
    view->items.reserve(16); // the tests keep references to the handles they add
  }
  void TearDown() override
  {
    view.reset();
    events->removeListener(this);
    Edit::EditService::release();
    Undo::UndoService::release();
    Event::EventService::release();
    Setting::SettingService::release();
  }

  Edit::Scene& scene() { return *edit->getCurrentScene(); }

  // An object drawn by "標準描画" at (x, y), with the position handle its output offers on a
  // 1920 x 1080 frame: the drag matrix maps frame pixels (centre 0) to clip space.
  std::shared_ptr<Edit::Object> object(int layer, double x, double y)
  {
    auto o = scene().addObject(layer, 0, 99);
    auto output = std::make_shared<Effect::VideoOutput>();
    output->x.setValue(x, 0);
    output->y.setValue(y, 0);
    o->chain.push_back(output); // stands in for the input
    o->chain.push_back(output);
    scene().updateLayers();
    return o;
  }
  static Effect::VideoOutput& output(const Edit::Object& o)
  {
    return static_cast<Effect::VideoOutput&>(*o.chain.back());
  }
  Anchor::AnchorItem& handle(const std::shared_ptr<Edit::Object>& o, std::uint32_t flags = 0x18000)
  {
    Anchor::AnchorItem& item = view->items.emplace_back();
    const Effect::VideoOutput& out = output(*o);
    item.kind = 8;
    item.id = kPosition;
    item.flags = flags;
    item.object = o;
    item.effect = o->chain.back();
    item.owner = item.effect.get();
    const float x = float(out.x.valueAt(0)), y = float(out.y.valueAt(0));
    item.points = {{x / 960, -y / 540}};
    item.snapPoints = item.points;
    item.dragMatrix = Media::scaling(1 / 960.0f, -1 / 540.0f, 1);
    item.pointA = item.pointB = {x, y, 0, 1};
    return item;
  }
  void show() { view->updateAnchors(); }
  // Press at the handle's centre and drag through the offsets.
  void dragHandle(Anchor::AnchorItem& item, std::initializer_list<std::pair<int, int>> steps, bool shift = false,
                  Anchor::AnchorView::Keys keys = {})
  {
    view->setHoverAnchor(&item);
    view->pressLeft(int(item.center.first), int(item.center.second), keys);
    for (const auto& s : steps)
      view->dragAnchors(s.first, s.second, shift);
    view->releasePress();
  }

  Dialog::AnswerSeam boxes;
  Event::EventService* events = nullptr;
  Undo::UndoService* undo = nullptr;
  Edit::EditService* edit = nullptr;
  std::unique_ptr<Anchor::AnchorView> view;
  int edits = 0;
};

} // namespace

TEST_F(AnchorDrag, StepsAddUpToTheWholeDragAndUndoAtOnce)
{
  view->view = {0, 0, 700, 393.75f}; // a zoom at which a mouse pixel is a fraction of frame pixels
  auto a = object(1, 0, 0), b = object(2, 0, 0);
  handle(a);
  handle(b);
  show();
  dragHandle(view->items[0], {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}});
  EXPECT_EQ(edits, 10); // one update section per step
  dragHandle(view->items[1], {{10, 10}});
  EXPECT_NEAR(output(*a).x.valueAt(0), 10 * 1920 / 700.0, 0.006);
  EXPECT_DOUBLE_EQ(output(*a).x.valueAt(0), output(*b).x.valueAt(0));
  EXPECT_DOUBLE_EQ(output(*a).y.valueAt(0), output(*b).y.valueAt(0));
  undo->undo(); // b's drag
  undo->undo(); // the ten steps of a's
  EXPECT_EQ(output(*a).x.valueAt(0), 0);
  EXPECT_EQ(output(*a).y.valueAt(0), 0);
  EXPECT_EQ(output(*b).x.valueAt(0), 0);
}

TEST_F(AnchorDrag, ShiftLocksTheSmallerAxisAndArrowKeysNudge)
{
  struct Case {
    const char* what;
    std::uint32_t flags;
    int dx, dy;
    double x, y;
  } cases[] = {
      {"diagonal: only the larger component", 0x18000, 10, -4, 20, 0},
      {"45 degrees: along x", 0x18000, -5, 5, -10, 0},
      {"a handle that ignores the lock", 0x40018000, 10, -4, 20, -8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto o = object(1, 0, 0);
    view->items.clear();
    Anchor::AnchorItem& item = handle(o, c.flags);
    show();
    dragHandle(item, {{c.dx, c.dy}}, true);
    EXPECT_DOUBLE_EQ(output(*o).x.valueAt(0), c.x);
    EXPECT_DOUBLE_EQ(output(*o).y.valueAt(0), c.y);
  }
  auto o = object(3, 0, 0);
  view->items.clear();
  Anchor::AnchorItem& item = handle(o);
  show();
  view->setHoverAnchor(&item);
  view->pressLeft(480, 270, {});
  EXPECT_TRUE(view->nudge(0x27, false)); // right
  EXPECT_TRUE(view->nudge(0x28, false)); // down
  EXPECT_FALSE(view->nudge(0x41, false));
  view->endDrag();
  EXPECT_FALSE(view->nudge(0x27, false)); // no drag: not taken
  EXPECT_DOUBLE_EQ(output(*o).x.valueAt(0), 2);
  EXPECT_DOUBLE_EQ(output(*o).y.valueAt(0), 2);
}

TEST_F(AnchorDrag, ADragOfOneSelectedObjectMovesEverySelectedObject)
{
  edit->ClickAnchorObjectSelectGroup = 0;
  auto a = object(1, 0, 0), b = object(2, 100, 0), c = object(3, -100, 50), d = object(4, 0, 200);
  for (const auto& o : {a, b, c, d})
    handle(o);
  show();
  edit->selectObject(b, false);
  edit->selectObject(c, false);
  // Pressing a's handle adds it to the selection; the three selected move, d stays.
  dragHandle(view->items[0], {{5, 5}});
  EXPECT_TRUE(scene().selection.empty()); // a selection made by the click ends with it
  EXPECT_DOUBLE_EQ(output(*a).x.valueAt(0), 10);
  EXPECT_DOUBLE_EQ(output(*b).x.valueAt(0), 110);
  EXPECT_DOUBLE_EQ(output(*c).y.valueAt(0), 60);
  EXPECT_DOUBLE_EQ(output(*d).y.valueAt(0), 200);
  undo->undo();
  EXPECT_DOUBLE_EQ(output(*a).x.valueAt(0), 0);
  EXPECT_DOUBLE_EQ(output(*b).x.valueAt(0), 100);
  EXPECT_DOUBLE_EQ(output(*c).y.valueAt(0), 50);
}

TEST_F(AnchorDrag, SnapsWithinEightPixelsOfAnotherObject)
{
  // Another object's handle 100 frame pixels (50 mouse pixels) to the right.
  auto other = object(2, 100, 0);
  handle(other, 0x4018000);
  struct Step {
    int dx;
    double x;
  } steps[] = {{47, 100}, {43, 100}, {42, 84}, {57, 100}, {58, 116}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.dx);
    auto o = object(1, 0, 0);
    view->items.resize(1);
    Anchor::AnchorItem& item = handle(o, 0x2018000);
    show();
    dragHandle(item, {{s.dx, 0}});
    // The target is 50 screen pixels away: within 8 of it the drag snaps on, at 8 or more not.
    EXPECT_DOUBLE_EQ(output(*o).x.valueAt(0), s.x);
  }
}

TEST_F(AnchorDrag, DragsThatCannotMoveChangeNothing)
{
  // A drag matrix without inverse.
  auto o = object(1, 0, 0);
  Anchor::AnchorItem& item = handle(o);
  item.dragMatrix = Media::scaling(0, 0, 0);
  show();
  dragHandle(item, {{10, 10}});
  EXPECT_EQ(output(*o).x.valueAt(0), 0);
  EXPECT_EQ(output(*o).y.valueAt(0), 0);
  EXPECT_FALSE(undo->canUndo());
  // A double click on a section point is handled by the effect (the cursor moves to the point):
  // no drag, nothing recorded.
  view->items.clear();
  Anchor::AnchorItem& point = handle(o, 0x88000);
  point.id = 1;
  o->sections = {30};
  show();
  Anchor::AnchorView::Keys keys;
  keys.doubleClick = true;
  view->setHoverAnchor(&point);
  view->pressLeft(480, 270, keys);
  EXPECT_FALSE(view->isDragging());
  EXPECT_EQ(scene().cursorFrame, 30);
  EXPECT_FALSE(undo->isStepOpen());
}

TEST_F(AnchorDrag, AStepWhileARenderReadsIsPutOffNotWaitedFor)
{
  auto o = object(1, 0, 0);
  Anchor::AnchorItem& item = handle(o);
  show();
  view->setHoverAnchor(&item);
  view->pressLeft(480, 270, {});
  {
    std::shared_lock reading(edit->getProjectLock()); // a render holds the document
    view->dragAnchors(5, 0, false);
    view->dragAnchors(10, 0, false); // replaces the step that waits
    EXPECT_EQ(output(*o).x.valueAt(0), 0);
    EXPECT_EQ(edits, 0);
  }
  EXPECT_TRUE(view->applyDrag(false));
  EXPECT_DOUBLE_EQ(output(*o).x.valueAt(0), 20);
  EXPECT_EQ(edits, 1);
  {
    std::shared_lock reading(edit->getProjectLock());
    view->dragAnchors(15, 0, false);
  }
  view->releasePress(); // what was put off is applied before the drag ends
  EXPECT_DOUBLE_EQ(output(*o).x.valueAt(0), 30);
  undo->undo();
  EXPECT_EQ(output(*o).x.valueAt(0), 0);
}

TEST_F(AnchorDrag, SelectedObjectsSnapWithTheirPositionsTogether)
{
  // a and b are selected and move together; b comes within 3 mouse pixels of c, so both snap
  // by those 3 pixels (6 frame pixels), though a itself is far from every other handle.
  edit->ClickAnchorObjectSelectGroup = 0;
  auto a = object(1, 0, 0), b = object(2, 200, 0), c = object(3, 300, 0);
  handle(a, 0x6018000);
  handle(b, 0x6018000);
  handle(c, 0x4018000);
  show();
  edit->selectObject(b, false);
  dragHandle(view->items[0], {{47, 0}});
  EXPECT_DOUBLE_EQ(output(*a).x.valueAt(0), 100);
  EXPECT_DOUBLE_EQ(output(*b).x.valueAt(0), 300);
  EXPECT_DOUBLE_EQ(output(*c).x.valueAt(0), 300);
}
