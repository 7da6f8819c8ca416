// The handles effects offer on the preview and what their drags change: the size handles of the
// object shown in the setting window and the size drag, the axis handles under a camera, the
// group's marker and the camera's target, and "座標".
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "Anchor/AnchorList.h"
#include "Anchor/AnchorView.h"
#include "Dialog/AnswerSeam.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Control/AnchorEffects.h"
#include "Effect/EffectClass.h"
#include "Effect/Filter/BasicFilters.h"
#include "Effect/Filter/ClipFilter.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Effect/Movement/Movements.h"
#include "Effect/Output/OutputEffects.h"
#include "Event/EventService.h"
#include "MovementTable.h"
#include "Render/ControlMatrices.h"
#include "Render/ObjectContext.h"
#include "Setting/SettingService.h"
#include "Undo/UndoService.h"

namespace {

constexpr int kPosition = 100000000;

// A camera control as far as the objects it governs see it.
class TestCamera : public Effect::EffectClass<TestCamera>, public Effect::CameraTargetMark {
public:
  TestCamera() : EffectClass(L"カメラ制御", Effect::EffectType::Control, Effect::MediaType::Video) {}
};

// A filter placed by X and Y on the object's own image.
class PlaneFilter : public Effect::EffectClass<PlaneFilter, Effect::MoveXYAnchorEffect> {
public:
  PlaneFilter() : EffectClass(L"平面", Effect::EffectType::Filter, Effect::MediaType::Video)
  {
    positionGroup = &position;
  }
  Effect::EffectItemNumber x{&items, L"X", 0, -100000, 100000, 0.01};
  Effect::EffectItemNumber y{&items, L"Y", 0, -100000, 100000, 0.01};
  Effect::EffectItemNumberGroup position{&items, L"Group", {&x, &y}};
};

class AnchorEffects : public ::testing::Test {
protected:
  void SetUp() override
  {
    Setting::SettingService::acquire();
    Event::EventService::acquire();
    undo = &Undo::UndoService::acquire();
    edit = &Edit::EditService::acquire();
    // Without a frame buffer the screen matrix takes the frame as one pixel; a view of one pixel
    // around 0 then makes a mouse pixel one frame pixel, centred on the frame.
    view = std::make_unique<Anchor::AnchorView>(edit, undo);
    view->view = {-0.5f, -0.5f, 0.5f, 0.5f};
  }
  void TearDown() override
  {
    Effect::AnchorEffectBase::settingObject() = nullptr;
    view.reset();
    Edit::EditService::release();
    Undo::UndoService::release();
    Event::EventService::release();
    Setting::SettingService::release();
  }

  Edit::Scene& scene() { return *edit->getCurrentScene(); }

  // A focused object drawn by "標準描画" behind the given input (the output itself stands in for
  // an input without a size item).
  std::shared_ptr<Edit::Object> object(std::shared_ptr<Effect::EffectBase> input = nullptr, bool shown = true)
  {
    auto o = scene().addObject(1, 0, 99);
    auto out = std::make_shared<Effect::VideoOutput>();
    o->chain.push_back(input ? input : out);
    o->chain.push_back(out);
    scene().updateLayers();
    edit->setFocusObject(o);
    if (shown)
      Effect::AnchorEffectBase::settingObject() = o.get();
    return o;
  }
  static Effect::VideoOutput& output(const Edit::Object& o) { return static_cast<Effect::VideoOutput&>(*o.chain[1]); }

  // The handles the effect at chain position `effect` adds for a 200 x 100 image at a frame.
  void collect(const std::shared_ptr<Edit::Object>& o, std::size_t effect, int frame, Effect::OutputView base = {},
               int noRectangle = 0)
  {
    list.clear();
    Render::ObjectContext c;
    c.scene = &scene();
    c.focusObject = scene().readFocus(); // as a render section takes it
    c.frame = frame;
    c.time = frame;
    c.anchors = &list;
    c.view = std::move(base);
    c.flags[Render::ObjectContext::NoRectangle] = std::uint8_t(noRectangle);
    c.setCurrent(o);
    o->chain[effect]->collectAnchors(c, 200, 100);
  }
  std::vector<const Anchor::AnchorItem*> ofKind(int kind) const
  {
    std::vector<const Anchor::AnchorItem*> found;
    for (const auto& item : list.items)
      if (item.kind == kind)
        found.push_back(&item);
    return found;
  }
  // Shows the collected handles and drags the first one that has all the flags.
  void drag(std::uint32_t flags, int dx, int dy, bool shift = false, bool singular = false)
  {
    view->takeItems(list.items);
    Anchor::AnchorItem* item = nullptr;
    for (Anchor::AnchorItem* i : view->interactive)
      if ((i->flags & flags) == flags && !item)
        item = i;
    ASSERT_NE(item, nullptr);
    if (singular)
      item->dragMatrix = Media::scaling(0, 0, 0);
    view->setHoverAnchor(item);
    view->pressLeft(int(item->center.first), int(item->center.second), {});
    view->dragAnchors(dx, dy, shift);
    view->releasePress();
  }

  // A camera at (0, 0, -1024) looking along +z with the default focal length, on a 1920 x 1080
  // frame shown at full size.
  Effect::OutputView underCamera(const Media::Float4& eye = {0, 0, -1024, 1})
  {
    camera = scene().addObject(0, 0, 99);
    camera->chain.push_back(std::make_shared<TestCamera>());
    auto matrices = std::make_shared<Render::CameraMatrices>();
    Media::Float4x4 p;
    p.m[0][0] = 2048.0f / 1920;
    p.m[1][1] = -2048.0f / 1080;
    p.m[2][2] = 0;
    p.m[2][3] = 1;
    p.m[3][2] = 1024.0f / 20;
    p.m[3][3] = 0;
    const Media::Float4 direction{-eye.x, -eye.y, -eye.z, 0};
    matrices->viewProjection = Media::lookTo(eye, direction, {0, 1, 0, 0}) * p;
    Effect::OutputView base;
    base.camera = camera;
    base.cameraMatrices = matrices;
    view->view = {0, 0, 1920, 1080};
    return base;
  }

  TestSupport::MovementTable movements;
  Dialog::AnswerSeam boxes;
  Undo::UndoService* undo = nullptr;
  Edit::EditService* edit = nullptr;
  std::unique_ptr<Anchor::AnchorView> view;
  Anchor::AnchorList list;
  std::shared_ptr<Edit::Object> camera;
};

} // namespace

TEST_F(AnchorEffects, SizeHandlesOfTheObjectShownInTheSettingWindow)
{
  struct Case {
    const char* what;
    int frame;
    bool figure, figureMoves, shown, centerAnchor;
    int noRectangle;
    std::size_t handles;
    bool inputSize;
    int id;
  } cases[] = {
      {"at the start: the start point's handles", 0, false, false, true, false, 0, 4, false, 0},
      {"between points: every point", 50, false, false, true, false, 0, 4, false, kPosition},
      {"at the end: the end point", 99, false, false, true, false, 0, 4, false, 1},
      {"the input's size", 50, true, false, true, false, 0, 4, true, kPosition},
      {"the input's size moves: the output's scale", 50, true, true, true, false, 0, 4, false, kPosition},
      {"not shown in the setting window", 50, false, false, false, false, 0, 0, false, 0},
      {"centre anchor on", 50, false, false, true, true, 0, 0, false, 0},
      {"no rectangle", 50, false, false, true, false, 1, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    edit->DisplayObjectCenterAnchor = c.centerAnchor ? 1 : 0;
    std::shared_ptr<Effect::FigureLoad> figure;
    if (c.figure) {
      figure = std::make_shared<Effect::FigureLoad>();
      if (c.figureMoves)
        figure->size.setMovement(&Effect::Movements::find(L"直線移動"));
    }
    auto o = object(figure, c.shown);
    output(*o).x.setValue(300, 0);
    collect(o, 1, c.frame, {}, c.noRectangle);
    const auto corners = ofKind(Anchor::AnchorList::Size);
    ASSERT_EQ(corners.size(), c.handles);
    for (const auto* h : corners) {
      EXPECT_EQ(h->id, c.id);
      EXPECT_EQ((h->flags & 0x400000) != 0, c.inputSize);
    }
    if (c.handles == 0)
      continue;
    // Corner (+x, +y): at (400, 50) on the screen, its pivot the opposite corner.
    const auto* h = corners[2];
    EXPECT_EQ(h->flags & 0x7F81E0, 0x208120u | (c.inputSize ? 0x400000u : 0u));
    EXPECT_NEAR(h->points[0].first, 2 * 400, 1e-3);
    EXPECT_NEAR(h->vectorC.x, 200, 1e-3);
    EXPECT_NEAR(h->vectorC.y, -50, 1e-3);
    EXPECT_FLOAT_EQ(h->vectorD.w, 1.0f); // the size at the press, / 100
  }
}

TEST_F(AnchorEffects, SizeDragScalesAboutTheOppositeCornerInOneUndoStep)
{
  // The (+x, +y) corner of a 200 x 100 object at (0, 0): b = (200, 100) from the pivot.
  const double lengthB = std::hypot(200.0, 100.0);
  const double shifted = std::hypot(220.0, 100.0) / lengthB;
  struct Case {
    const char* what;
    float centerX;
    int dx, dy;
    bool shift, singular;
    double ratio, x, y;
  } cases[] = {
      {"outwards", 0, 20, 10, false, false, 1.1, 10, 5},
      {"Shift keeps only x", 0, 20, 8, true, false, shifted, 100 * (shifted - 1), 50 * (shifted - 1)},
      {"the pivot stays with a centre offset", 50, 20, 10, false, false, 1.1, 15, 5},
      {"past the pivot: 16 over the start length", 0, -300, -150, false, false, 16 / lengthB, -100 + 100 * 16 / lengthB,
       -50 + 50 * 16 / lengthB},
      {"a drag that cannot move changes nothing", 0, 20, 10, false, true, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto o = object();
    output(*o).centerX.setValue(c.centerX, 0);
    collect(o, 1, 50);
    drag(0x208120, c.dx, c.dy, c.shift, c.singular);
    EXPECT_NEAR(output(*o).scale.valueAt(0), 100 * c.ratio, 0.001);
    EXPECT_NEAR(output(*o).x.valueAt(0), c.x, 0.006);
    EXPECT_NEAR(output(*o).y.valueAt(0), c.y, 0.006);
    EXPECT_EQ(undo->canUndo(), !c.singular);
    if (!undo->canUndo())
      continue;
    undo->undo();
    EXPECT_EQ(output(*o).scale.valueAt(0), 100);
    EXPECT_EQ(output(*o).x.valueAt(0), 0);
    EXPECT_EQ(output(*o).y.valueAt(0), 0);
  }
  // A corner of the input's size changes the input, and undo restores it.
  auto figure = std::make_shared<Effect::FigureLoad>();
  auto o = object(figure);
  collect(o, 1, 50);
  drag(0x608120, 20, 10);
  EXPECT_EQ(figure->size.valueAt(0), 110);
  EXPECT_EQ(output(*o).scale.valueAt(0), 100);
  undo->undo();
  EXPECT_EQ(figure->size.valueAt(0), 100);
}

TEST_F(AnchorEffects, AxisHandlesUnderACamera)
{
  struct Case {
    const char* what;
    Media::Float4 eye;
    float z;
    std::size_t axes;
  } cases[] = {
      {"looking along z: the z axis has no length", {0, 0, -1024, 1}, 0, 2},
      {"from the side: all three", {1024, 0, -1024, 1}, 0, 3},
      {"the object behind the camera", {0, 0, -1024, 1}, -2000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto o = object();
    output(*o).x.setValue(100, 0);
    output(*o).z.setValue(c.z, 0);
    collect(o, 1, 50, underCamera(c.eye));
    const auto axes = ofKind(Anchor::AnchorList::Line);
    ASSERT_EQ(axes.size(), c.axes);
    for (const auto* a : axes)
      EXPECT_EQ(a->flags & 0x100000, 0x100000u);
  }
  // Dragging the x axis moves X alone, by the axis factor: the 40-unit axis is drawn
  // 40 x 1024 / 960 pixels long.
  struct Drag {
    std::uint32_t axis;
    int dx, dy;
    double x, y;
  } drags[] = {{0x100004, 10, 4, 10 * 960 / 1024.0, 0}, {0x100008, 10, 4, 0, 4 * 960 / 1024.0}};
  for (const Drag& d : drags) {
    SCOPED_TRACE(d.axis);
    auto o = object();
    collect(o, 1, 50, underCamera());
    drag(d.axis, d.dx, d.dy, false);
    EXPECT_NEAR(output(*o).x.valueAt(0), d.x, 0.006);
    EXPECT_NEAR(output(*o).y.valueAt(0), d.y, 0.006);
    EXPECT_EQ(output(*o).z.valueAt(0), 0);
  }
}

TEST_F(AnchorEffects, GroupMarkerAndCameraTargetOfTheFocusedObject)
{
  auto o = object();
  output(*o).x.setValue(100, 0);
  Effect::OutputView base = underCamera();
  auto group = scene().addObject(0, 0, 99);
  auto matrices = std::make_shared<Render::GroupMatrices>();
  matrices->matrix = Media::translation(50, 20, 0);
  base.group = group;
  base.groupMatrices = matrices;
  collect(o, 1, 50, base);
  // The group's origin in "CenterGroup" (40ff40), the camera marks the object's place in it.
  const auto markers = ofKind(Anchor::AnchorList::ColorMarker);
  ASSERT_EQ(markers.size(), 1u);
  const Media::Float4 origin = Media::transformPoint(50, 20, 0, base.cameraMatrices->viewProjection);
  EXPECT_NEAR(markers[0]->points[0].first, origin.x / origin.w, 1e-5);
  EXPECT_NEAR(markers[0]->points[0].second, origin.y / origin.w, 1e-5);
  EXPECT_FLOAT_EQ(markers[0]->color[0], 64 / 255.0f);
  EXPECT_FLOAT_EQ(markers[0]->color[1], 1);
  const Media::Float4& target = dynamic_cast<TestCamera&>(*camera->chain[0]).markedTarget;
  EXPECT_FLOAT_EQ(target.x, 150);
  EXPECT_FLOAT_EQ(target.y, 20);
  EXPECT_FLOAT_EQ(target.w, 1);
  // Another object than the focused one marks nothing.
  dynamic_cast<TestCamera&>(*camera->chain[0]).markedTarget = {};
  edit->setFocusObject(nullptr);
  collect(o, 1, 50, base);
  EXPECT_TRUE(ofKind(Anchor::AnchorList::ColorMarker).empty());
  EXPECT_FLOAT_EQ(dynamic_cast<TestCamera&>(*camera->chain[0]).markedTarget.w, 0);
}

TEST_F(AnchorEffects, BasicMoveMovesTheObjectAndItsHandleDragsXAndY)
{
  auto o = object();
  auto move = std::make_shared<Effect::BasicMove>();
  o->chain.push_back(move);
  output(*o).x.setValue(100, 0);
  move->x.setValue(50, 0);
  move->z.setValue(30, 0);
  // The filter adds its offset to the drawing position.
  Render::ObjectContext c;
  c.scene = &scene();
  c.setCurrent(o);
  EXPECT_EQ(move->filterVideo(nullptr, c), nullptr);
  EXPECT_FLOAT_EQ(c.view.x, 50);
  EXPECT_FLOAT_EQ(c.view.z, 30);
  // Its handle (36 pixels) sits where the object is drawn; a drag moves X and Y, not Z.
  Effect::OutputView moved;
  moved.x = 50;
  moved.z = 30;
  collect(o, 2, 50, moved);
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_EQ(list.items[0].kind, Anchor::AnchorList::Position);
  EXPECT_EQ(list.items[0].id, kPosition);
  EXPECT_EQ(list.items[0].flags & 0x20010000, 0u); // focused and standing still: drawn
  EXPECT_NEAR(list.items[0].points[0].first, 2 * 150, 1e-3);
  drag(0x8000, 10, -4);
  EXPECT_DOUBLE_EQ(move->x.valueAt(0), 60);
  EXPECT_DOUBLE_EQ(move->y.valueAt(0), -4);
  EXPECT_DOUBLE_EQ(move->z.valueAt(0), 30);
  EXPECT_DOUBLE_EQ(output(*o).x.valueAt(0), 100);
  // Moving: the current handle is hidden, a marker in "Anchor" shows it, the points and the path
  // are offered; on an object that is not focused a filter offers nothing.
  move->x.setMovement(&Effect::Movements::find(L"直線移動"));
  move->x.setPointCount(2);
  move->x.setValue(-50, 1);
  collect(o, 2, 50, moved);
  EXPECT_EQ(ofKind(Anchor::AnchorList::Position).size(), 3u);
  EXPECT_EQ(ofKind(Anchor::AnchorList::ColorMarker).size(), 1u);
  EXPECT_EQ(ofKind(Anchor::AnchorList::Strip).size(), 1u);
  edit->setFocusObject(nullptr);
  collect(o, 2, 50, moved);
  EXPECT_TRUE(list.items.empty());
}

TEST_F(AnchorEffects, AFilterPlacedByXAndYHasItsHandleOnTheObjectsImage)
{
  // The object at x 300 drawn at twice its size: the filter's point 50 lies 100 pixels right of it,
  // and a drag of 10 x 4 screen pixels moves it by 5 x 2 of the image's own pixels.
  auto o = object();
  output(*o).x.setValue(300, 0);
  output(*o).scale.setValue(200, 0);
  auto plane = std::make_shared<PlaneFilter>();
  plane->x.setValue(50, 0);
  o->chain.push_back(plane);
  collect(o, 2, 50);
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_EQ(list.items[0].kind, Anchor::AnchorList::PointHandle);
  EXPECT_EQ(list.items[0].flags & 0x20010000, 0u);
  EXPECT_NEAR(list.items[0].points[0].first, 2 * 400, 1e-3);
  drag(0x8000, 10, 4);
  EXPECT_DOUBLE_EQ(plane->x.valueAt(0), 55);
  EXPECT_DOUBLE_EQ(plane->y.valueAt(0), 2);
}

TEST_F(AnchorEffects, ClipEdgeHandlesDragTheirMargins)
{
  auto o = object();
  auto clip = std::make_shared<Effect::ClipFilter>();
  clip->right.setValue(20, 0);
  o->chain.push_back(clip);
  collect(o, 2, 50);
  ASSERT_EQ(list.items.size(), 4u);
  std::map<std::uint32_t, Anchor::AnchorItem::Point> at;
  for (const auto& item : list.items) {
    EXPECT_EQ(item.kind, Anchor::AnchorList::SmallPoint);
    at[item.flags & 0x1e0] = item.points.at(0);
  }
  using C = Effect::ClipFilter;
  ASSERT_EQ(at.size(), 4u);
  // At the middles of the 200 x 100 image's edges (two units a pixel here).
  EXPECT_NEAR(at[C::kRight].first - at[C::kLeft].first, 2 * 200, 1e-3);
  EXPECT_NEAR(at[C::kRight].second, at[C::kLeft].second, 1e-3);
  EXPECT_NEAR(std::fabs(at[C::kBottom].second - at[C::kTop].second), 2 * 100, 1e-3);

  drag(C::kRight, 5, 0); // outwards: less cut off
  EXPECT_DOUBLE_EQ(clip->right.valueAt(0), 15);
  collect(o, 2, 50);
  drag(C::kLeft, 3, 0);
  EXPECT_DOUBLE_EQ(clip->left.valueAt(0), 3);
  collect(o, 2, 50);
  drag(C::kTop, 0, 4);
  EXPECT_DOUBLE_EQ(clip->top.valueAt(0), 4);
  collect(o, 2, 50);
  drag(C::kBottom, 0, 6); // outwards, and 0 is its floor
  EXPECT_DOUBLE_EQ(clip->bottom.valueAt(0), 0);

  edit->setFocusObject(nullptr);
  collect(o, 2, 50);
  EXPECT_TRUE(list.items.empty());
}
