// The built-in controls at work: time control mappings, group placement, the camera's projection,
// depth order and translucency, its target, and the camera option.
#include <cmath>
#include <cstring>

#include "Anchor/AnchorDrag.h"
#include "Anchor/AnchorList.h"
#include "Anchor/AnchorView.h"
#include "AudioTestSupport.h"
#include "Edit/EditService.h"
#include "Effect/Control/ControlEffects.h"
#include "Effect/Control/PartEffect.h"
#include "Effect/EffectService.h"
#include "Effect/Filter/BasicFilters.h"
#include "Effect/Movement/MovementDefine.h"
#include "Effect/Output/OutputShaderEffect.h"
#include "Event/EventService.h"
#include "Media/Image/ImageBuffer.h"
#include "RenderTestSupport.h"

using RenderTest::journal;
using RenderTest::kBlack;
using RenderTest::kBlue;
using RenderTest::kGreen;
using RenderTest::kRed;
using RenderTest::near;
using RenderTest::Pixel;
using Lines = std::vector<std::string>;

namespace {

// The render fixture with the built-in controls in place of its recording ones.
class ControlFixture : public RenderTest::RenderFixture {
protected:
  void SetUp() override
  {
    RenderFixture::SetUp();
    useBuiltinControls(*registry);
  }

public:
  static void useBuiltinControls(Effect::EffectService& registry)
  {
    for (const wchar_t* name : {L"グループ制御", L"カメラ制御", L"時間制御(オブジェクト)"})
      registry.unregisterEffect(name);
    registry.registerEffect<Effect::GroupControl>();
    registry.registerEffect<Effect::CameraControl>();
    registry.registerEffect<Effect::TimeControl>();
  }

protected:
  Effect::GroupControl& group(int layer, int range = 0)
  {
    auto& g = dynamic_cast<Effect::GroupControl&>(*place(L"グループ制御", layer)->chain[0]);
    g.layers.value = range;
    return g;
  }
  Effect::CameraControl& camera(int layer = 0)
  {
    return dynamic_cast<Effect::CameraControl&>(*place(L"カメラ制御", layer)->chain[0]);
  }
  // A solid placed by its output at (x, y, z).
  std::shared_ptr<Edit::Object> solidAt(int layer, std::uint32_t side, Pixel color, float x, float y, float z)
  {
    auto object = solid(layer, side, side, color);
    set(output(*object).x, x);
    set(output(*object).y, y);
    set(output(*object).z, z);
    return object;
  }
  // Solids under the camera, one a layer from layer 1, each placed, translucent, turned about y and
  // blended as given.
  struct Placed {
    std::uint32_t side;
    Pixel color;
    float x, y, z, alpha, turn;
    int blend = 0;
  };
  void placeAll(const std::vector<Placed>& placed)
  {
    int layer = 1;
    for (const Placed& p : placed) {
      auto object = solidAt(layer++, p.side, p.color, p.x, p.y, p.z);
      set(output(*object).alpha, p.alpha);
      set(output(*object).rotationY, p.turn);
      output(*object).blend.value = p.blend;
    }
  }
  template <class Frame>
  static void expectSameBits(const Frame& a, const Frame& b)
  {
    ASSERT_EQ(a.image->pitch(), b.image->pitch());
    ASSERT_EQ(a.height, b.height);
    EXPECT_EQ(std::memcmp(a.image->data(), b.image->data(), std::size_t(a.image->pitch()) * std::size_t(a.height)), 0);
  }
  static void setMovement(Effect::EffectItemNumber& item, const wchar_t* movement, std::vector<double> values)
  {
    item.setMovement(Effect::EffectService::findMovementDefine(movement)->movement.get());
    item.setPointCount(int(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
      item.setValue(values[i], int(i));
  }
};

// The time control's object over frames 0..L, its context at frame F.
struct TimeCase {
  const char* what;
  int repeat, hold;
  std::vector<double> position; // values of "位置" under 直線移動(時間制御); one value: constant
  int frame;
  double time;      // mapped for video
  double audioTime; // mapped for sound (no hold)
};

} // namespace

TEST_F(ControlFixture, TimeControlMapsFramesForPictureAndSound)
{
  auto object = place(L"時間制御(オブジェクト)", 0, 0, 22);
  auto& time = dynamic_cast<Effect::TimeControl&>(*object->chain[0]);
  const auto mapped = [&](int frame, int hold) {
    Render::ObjectContext c;
    c.scene = scene.get();
    c.frame = frame;
    c.time = frame;
    c.setCurrent(object);
    return time.mapTime(c, frame, hold);
  };
  const TimeCase cases[] = {
      {"identity", 1, 1, {0, 100}, 15, 15, 15},
      {"twice as fast", 2, 1, {0, 100}, 11, 22, 22},
      {"twice as fast wraps", 2, 1, {0, 100}, 12, 1, 1},
      {"twice as fast, last frame", 2, 1, {0, 100}, 22, 21, 21},
      {"held in threes", 1, 3, {0, 100}, 5, 3, 5},
      {"reverse", 1, 1, {100, 0}, 5, 17, 17},
      {"slow", 1, 1, {0, 50}, 8, 4, 4},
      {"frozen in the middle", 1, 1, {50}, 3, 11, 11},
  };
  for (const TimeCase& c : cases) {
    time.repeat.value = c.repeat;
    time.hold.value = c.hold;
    setMovement(time.position, c.position.size() == 1 ? L"移動無し" : L"直線移動(時間制御)", c.position);
    EXPECT_NEAR(mapped(c.frame, c.hold), c.time, 1e-9) << c.what;
    EXPECT_NEAR(mapped(c.frame, 1), c.audioTime, 1e-9) << c.what;
  }

  // With the default movement every frame maps to itself, for objects of every length; the
  // arithmetic puts some of these times just below their integer.
  time.setItemData(*registry->findEffect(L"時間制御(オブジェクト)").getPrototype());
  for (int length = 1; length <= 120; ++length) {
    object->endFrame = length;
    for (int frame = 0; frame <= length; ++frame)
      ASSERT_EQ(Effect::TimeControl::frameOfTime(mapped(frame, 1)), frame) << "length " << length;
  }
}

TEST_F(ControlFixture, TimeControlRetimesTheVideoLayersItGoverns)
{
  auto time = place(L"時間制御(オブジェクト)", 0, 0, 22);
  // Starts at the very frame the default mapping must keep.
  input(*solid(1, 10, 10, kRed, 15, 30)).tag = "late";
  render(15);
  EXPECT_EQ(journal().take(), (Lines{"late L1 frame f15"}));

  auto& control = dynamic_cast<Effect::TimeControl&>(*time->chain[0]);
  setMovement(control.position, L"直線移動(時間制御)", {100, 0});
  input(*solid(2, 10, 10, kRed)).tag = "reversed";
  render(5);
  EXPECT_EQ(journal().take(), (Lines{"late L1 frame f17", "reversed L2 frame f17"}));
}

namespace {

class ControlAudioTest : public AudioTest::AudioFixture {
protected:
  void SetUp() override
  {
    AudioFixture::SetUp();
    ControlFixture::useBuiltinControls(*registry);
    registry->unregisterEffect(L"グループ制御(音声)");
    registry->registerEffect<Effect::GroupAudioControl>();
  }
};

} // namespace

TEST_F(ControlAudioTest, TimeControlMovesTheSoundToTheMappedSample)
{
  auto time = place(L"時間制御(オブジェクト)", 0);
  auto& control = dynamic_cast<Effect::TimeControl&>(*time->chain[0]);
  control.position.setValue(50, 1); // half speed over 0..99
  control.hold.value = 3;           // holds only the picture
  toneInput(*tone(1, 0.5f)).tag = "t";
  mix(7);
  EXPECT_EQ(journal().take(), (Lines{"t L1 f3 s5600 o5600"}));
}

TEST_F(ControlAudioTest, GroupAudioControlScalesAndBalancesTheSoundBelow)
{
  struct Case {
    double volume, balance;
    float left, right;
  } cases[] = {
      {100, 0, 0.5f, 0.5f},    {50, 0, 0.25f, 0.25f}, {100, 100, 0.0f, 0.5f},
      {100, -100, 0.5f, 0.0f}, {200, 50, 0.5f, 1.0f}, {0, -30, 0.0f, 0.0f},
  };
  auto object = place(L"グループ制御(音声)", 0);
  auto& group = dynamic_cast<Effect::GroupAudioControl&>(*object->chain[0]);
  tone(1, 0.5f);
  for (const Case& c : cases) {
    set(group.volume, c.volume);
    set(group.balance, c.balance);
    const auto buffer = mix(3);
    ASSERT_TRUE(buffer);
    EXPECT_NEAR(buffer->channel(0)[10], c.left, 1e-5) << c.volume << " " << c.balance;
    EXPECT_NEAR(buffer->channel(1)[10], c.right, 1e-5) << c.volume << " " << c.balance;
  }
  const Effect::AudioGain outer{0.5f, 0.25f};
  const Effect::AudioGain nested = Effect::GroupAudioControl::calcGain(50, 50, &outer);
  EXPECT_FLOAT_EQ(nested.left, 0.125f);
  EXPECT_FLOAT_EQ(nested.right, 0.125f);
}

TEST_F(ControlFixture, GroupControlMovesItsLayersAndNestedGroupsFollowTheOuterOne)
{
  auto& outer = group(0);
  set(outer.x, 300);
  auto& inner = group(1, 1);
  set(inner.y, 100);
  set(inner.scale, 50);
  solid(2, 100, 100, kRed);                       // both groups: at (300, 100), half size
  solid(3, 100, 100, kBlue);                      // the outer group only: at (300, 0)
  set(output(*solid(4, 20, 20, kGreen)).x, -300); // the outer group's X adds to its own
  const auto frame = render();
  EXPECT_TRUE(near(frame.at(1260 + 20, 640), kRed));
  EXPECT_TRUE(near(frame.at(1260 + 30, 640), kBlack));
  EXPECT_TRUE(near(frame.at(1260, 540 - 40), kBlue));
  EXPECT_TRUE(near(frame.at(960, 540), kGreen));
  EXPECT_TRUE(near(frame.at(660, 540), kBlack));

  Render::ObjectContext c;
  c.scene = scene.get();
  c.setCurrent(scene->getLayerEntry(0).findObjectAt(0));
  EXPECT_TRUE(outer.isFlat(c));
  set(outer.scale, 100.001);
  EXPECT_FALSE(outer.isFlat(c));
}

TEST_F(ControlFixture, CameraProjectsAPointWhereTheFormulasPutIt)
{
  // The default camera shows an object at z 0 as it is shown without one.
  camera();
  solidAt(1, 100, kRed, 200, 0, 0);
  auto frame = render();
  EXPECT_TRUE(near(frame.at(1160 + 45, 540), kRed));
  EXPECT_TRUE(near(frame.at(1160 + 55, 540), kBlack));

  // "傾き" 90 rolls the picture: x on the screen becomes y.
  scene = std::make_shared<Edit::Scene>(1, 0);
  scene->width = 1920;
  scene->height = 1080;
  set(camera().tilt, 90);
  solidAt(1, 40, kBlue, 200, 0, 0);
  frame = render();
  EXPECT_TRUE(near(frame.at(960, 740), kBlue));
  EXPECT_TRUE(near(frame.at(1160, 540), kBlack));

  // A moved camera with a field of view, aimed at the origin: the pixel of (300, -200, 500) from
  // the look-to basis and the focal length (H / 2) / tan(fov / 2).
  scene = std::make_shared<Edit::Scene>(1, 0);
  scene->width = 1920;
  scene->height = 1080;
  auto& cam = camera();
  set(cam.x, 100);
  set(cam.y, 50);
  set(cam.z, -800);
  set(cam.fieldOfView, 60);
  solidAt(1, 8, kGreen, 300, -200, 500);
  const double eye[3] = {100, 50, -800}, point[3] = {300, -200, 500};
  double zAxis[3] = {-eye[0], -eye[1], -eye[2]};
  const auto normalise = [](double v[3]) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i)
      v[i] /= n;
  };
  normalise(zAxis);
  double xAxis[3] = {zAxis[2], 0, -zAxis[0]}; // up (0, 1, 0) x z
  normalise(xAxis);
  const double yAxis[3] = {zAxis[1] * xAxis[2] - zAxis[2] * xAxis[1], zAxis[2] * xAxis[0] - zAxis[0] * xAxis[2],
                           zAxis[0] * xAxis[1] - zAxis[1] * xAxis[0]};
  const double d[3] = {point[0] - eye[0], point[1] - eye[1], point[2] - eye[2]};
  const auto dot = [&](const double a[3]) { return a[0] * d[0] + a[1] * d[1] + a[2] * d[2]; };
  const double focal = 540.0 / std::tan(30.0 * M_PI / 180.0);
  const int px = int(std::floor(960 + focal * dot(xAxis) / dot(zAxis)));
  const int py = int(std::floor(540 + focal * dot(yAxis) / dot(zAxis)));
  frame = render();
  EXPECT_TRUE(near(frame.at(px, py), kGreen)) << px << ", " << py;
  EXPECT_TRUE(near(frame.at(px + 10, py), kBlack));
  EXPECT_TRUE(near(frame.at(px, py - 10), kBlack));
}

TEST_F(ControlFixture, CameraDrawsNearerOverFartherAndTranslucentOverOpaqueOnly)
{
  struct Case {
    const char* what;
    float backZ, frontZ;
    double frontAlpha; // "透明度" of the front object (0 opaque)
    bool frontFirst;   // placed on the layer before the back object
    Pixel centre;
  } cases[] = {
      {"opaque, near one placed last", 100, -100, 0, false, kRed},
      {"opaque, near one placed first", 100, -100, 0, true, kRed},
      {"translucent in front", 100, -100, 50, false, {0.5f, 0, 0.5f, 1}},
      {"translucent in front, placed first", 100, -100, 50, true, {0.5f, 0, 0.5f, 1}},
      {"translucent behind", 100, 300, 50, false, kBlue},
  };
  for (const Case& c : cases) {
    scene = std::make_shared<Edit::Scene>(1, 0);
    scene->width = 1920;
    scene->height = 1080;
    camera();
    auto back = solidAt(c.frontFirst ? 2 : 1, 400, kBlue, 0, 0, c.backZ);
    auto front = solidAt(c.frontFirst ? 1 : 2, 200, kRed, 0, 0, c.frontZ);
    set(output(*front).alpha, c.frontAlpha);
    const auto frame = render();
    EXPECT_TRUE(near(frame.at(960, 540), c.centre)) << c.what;
    EXPECT_TRUE(near(frame.at(960 + 150, 540), kBlue)) << c.what;
  }
}

// The translucent layer is composited over the draws' own rectangles, which overlap here, or over
// their bounding rectangle: the same bits, also where translucent objects overlap opaque ones and
// each other, and far from the objects.
TEST_F(ControlFixture, CameraCompositesTheSameOverItsDrawsOwnRectanglesAsOverTheirBounds)
{
  scene = std::make_shared<Edit::Scene>(1, 0);
  scene->width = 640;
  scene->height = 360;
  camera();
  placeAll({
      {120, kBlue, -150, -60, 200, 0, 0},
      {80, kRed, -110, -30, -50, 40, 20},
      {60, kGreen, -60, 10, 0, 60, 0},
      {90, kRed, 170, 90, 100, 0, 35},
      {70, kBlue, 140, 70, -100, 30, 0},
      {40, kGreen, 200, 120, 50, 50, 60},
      {50, kBlue, -230, 130, 300, 20, 10},
  });
  const auto overRects = render();
  Effect::OutputShaderEffect::setCompositeOverRects(false);
  const auto overBounds = render();
  Effect::OutputShaderEffect::setCompositeOverRects(true);
  expectSameBits(overRects, overBounds);
  // The translucent red one shows the blue one behind it.
  EXPECT_FALSE(near(overRects.at(320 - 110, 180 - 30), kRed));
}

// Camera draws apart from each other keep their bindings and skip the barrier between them; one
// that meets pixels written since the last barrier has it first; an added object (drawn unbatched,
// over a copy of the frame) and the next frame end the batch. The bits are those of draws that each
// bind, unbind and end with the barrier.
TEST_F(ControlFixture, BatchedCameraDrawsGiveTheBitsOfDrawsThatEachEndWithTheBarrier)
{
  scene = std::make_shared<Edit::Scene>(1, 0);
  scene->width = 640;
  scene->height = 360;
  camera();
  placeAll({
      // Apart, side by side.
      {60, kRed, -250, -120, 0, 0, 0, 0},
      {60, kGreen, -150, -120, 0, 0, 0, 0},
      {60, kBlue, -50, -120, 0, 0, 0, 0},
      // Overlapping at one depth, where the later one is blended in by its nearness.
      {80, kRed, 100, -100, 0, 0, 0, 0},
      {80, kBlue, 130, -80, 0, 0, 0, 0},
      // Translucent ones over an opaque one and over each other.
      {100, kGreen, -150, 80, 100, 0, 25, 0},
      {70, kRed, -120, 100, -80, 40, 0, 0},
      {50, kBlue, -100, 90, -150, 60, 0, 0},
      // Near and magnified (one sample), far and turned (several), an added one over them.
      {30, kGreen, 200, 100, -800, 0, 0, 0},
      {200, kBlue, 220, 60, 1500, 0, 40, 0},
      {60, kRed, 210, 80, 50, 0, 0, 1},
  });
  const auto twice = [&] {
    render();
    return render();
  };
  const auto batched = twice();
  Effect::OutputShaderEffect::setSceneBatches(false);
  const auto unbatched = twice();
  Effect::OutputShaderEffect::setSceneBatches(true);
  expectSameBits(batched, unbatched);
  int drawn = 0;
  for (int y = 0; y < batched.height; y += 4)
    for (int x = 0; x < 640; x += 4)
      drawn += near(batched.at(x, y), kBlack) ? 0 : 1;
  EXPECT_GT(drawn, 500);
}

TEST_F(ControlFixture, CameraStartsOnEmptyDepthAfterEarlierFramesAndCameras)
{
  const Pixel purple{0.5f, 0, 0.5f, 1};
  // A translucent square in front of an opaque one, drawn into one frame buffer twice, moved by half
  // its side in between: where it was, only the opaque one shows.
  const Media::Direct3DService& d3d = worker->direct3D();
  auto buffer = std::make_shared<Media::RenderBuffer>(d3d.pixelFormat, d3d.defaultSampleDesc);
  camera();
  auto back = solidAt(1, 400, kBlue, -300, 0, 100);
  auto front = solidAt(2, 100, kRed, -300, 0, -100);
  set(output(*front).alpha, 50);
  auto frame = renderInto(buffer);
  EXPECT_TRUE(near(frame.at(960 - 300, 540), purple));
  set(output(*front).x, -250);
  frame = renderInto(buffer);
  EXPECT_TRUE(near(frame.at(960 - 290, 540), purple));
  for (int x : {960 - 360, 960 - 345})
    EXPECT_TRUE(near(frame.at(x, 540), kBlue)) << x;

  // A second camera over the first one's objects: its opaque square covers their translucency.
  scene = std::make_shared<Edit::Scene>(1, 0);
  scene->width = 1920;
  scene->height = 1080;
  camera(0).layers.value = 2;
  solidAt(1, 400, kBlue, 0, 0, 100);
  set(output(*solidAt(2, 100, kRed, 0, 0, -100)).alpha, 50);
  camera(3);
  solidAt(4, 200, kGreen, 0, 0, 0);
  frame = render();
  EXPECT_TRUE(near(frame.at(960, 540), kGreen));
  EXPECT_TRUE(near(frame.at(960 + 150, 540), kBlue));
}

TEST_F(ControlFixture, CameraAimsAtItsTargetLayerOrRelativeToItself)
{
  // Aimed at the object of layer 3, which lies off to the right: it comes to the centre.
  auto& aimed = camera(0);
  set(aimed.targetLayer, 3);
  solidAt(2, 50, kRed, 400, 0, 0);
  auto frame = render();
  EXPECT_TRUE(near(frame.at(960, 540), kRed));

  // The camera's own layer as a constant target: the target items are relative to its eye.
  scene = std::make_shared<Edit::Scene>(1, 0);
  scene->width = 1920;
  scene->height = 1080;
  auto& relative = camera(0);
  set(relative.targetLayer, 1);
  set(relative.x, 500);
  set(relative.targetZ, 1);
  solidAt(1, 50, kGreen, 500, 0, 0);
  frame = render();
  EXPECT_TRUE(near(frame.at(960, 540), kGreen));
}

TEST_F(ControlFixture, CameraStraightAboveItsTargetStillShowsTheScene)
{
  auto& above = camera();
  set(above.y, -1024);
  set(above.z, 0);
  auto floor = solidAt(1, 200, kRed, 0, 0, 0);
  set(output(*floor).rotationX, 90); // lying flat, seen from above
  const auto frame = render();
  EXPECT_TRUE(near(frame.at(960, 540), kRed));
  for (int y = 0; y < frame.height; y += 7)
    for (int x = 0; x < frame.width; x += 7)
      for (float v : frame.at(x, y))
        ASSERT_FALSE(std::isnan(v)) << x << ", " << y;
}

TEST_F(ControlFixture, CameraOptionHidesTheBackFace)
{
  for (bool hide : {false, true}) {
    scene = std::make_shared<Edit::Scene>(1, 0);
    scene->width = 1920;
    scene->height = 1080;
    camera();
    auto turned = solidAt(1, 200, kRed, 0, 0, 0);
    set(output(*turned).rotationY, 180);
    auto option = registry->createEffect(L"カメラ制御オプション");
    dynamic_cast<Effect::CameraOption&>(*option).hideBackFace.value = hide;
    turned->chain.push_back(option);
    const auto frame = render();
    EXPECT_TRUE(near(frame.at(960, 540), hide ? kBlack : kRed)) << hide;
  }
}

TEST_F(ControlFixture, CameraHandleOrbitsTheCameraAboutItsTarget)
{
  auto object = place(L"カメラ制御", 0);
  auto& cam = dynamic_cast<Effect::CameraControl&>(*object->chain[0]);
  Anchor::AnchorList list;
  Render::ObjectContext c;
  c.scene = scene.get();
  c.anchors = &list;
  c.setCurrent(object);
  // The opening job adds nothing; the closing one, with the camera's matrices, its handles.
  cam.collectAnchors(c, 0, 0);
  EXPECT_TRUE(list.items.empty());
  cam.preInputVideo(c);
  c.view.camera = object;
  c.view.cameraMatrices = c.madeCamera;
  cam.collectAnchors(c, 0, 0);
  const Anchor::AnchorItem* handle = nullptr;
  int icons = 0;
  for (const auto& item : list.items) {
    if (item.kind == Anchor::AnchorList::CameraView)
      handle = &item;
    icons += item.id == Effect::CameraControl::kViewModeIconId;
  }
  ASSERT_TRUE(handle);
  EXPECT_EQ(icons, 1);
  EXPECT_NEAR(handle->vectorC.x, M_PI / 2, 1e-5); // pitch: level
  EXPECT_NEAR(handle->vectorC.y, M_PI, 1e-5);     // yaw: in front of the target
  EXPECT_NEAR(handle->vectorC.z, 1024, 1e-3);     // distance

  // 500 pixels to the right turn it a quarter round, to the left of the target.
  Anchor::AnchorDrag drag = Anchor::AnchorDrag::fromItem(nullptr, *handle, Anchor::AnchorDrag::DragRight, true);
  drag.offsetX = drag.stepX = 500;
  EXPECT_TRUE(cam.anchorEvent(drag));
  EXPECT_NEAR(cam.x.valueAt(0), -1024, 0.01);
  EXPECT_NEAR(cam.y.valueAt(0), 0, 0.01);
  EXPECT_NEAR(cam.z.valueAt(0), 0, 0.01);

  // With Shift the same drag pans: the target moves 100 against the mouse at the target's depth
  // (1024 away, focal length 1024: one unit a pixel) and the camera keeps its angles to it.
  Anchor::AnchorView view(nullptr, nullptr);
  view.view.right = 1920;
  view.view.bottom = 1080;
  Anchor::AnchorDrag pan = Anchor::AnchorDrag::fromItem(&view, *handle, Anchor::AnchorDrag::DragRight, true);
  pan.offsetX = pan.stepX = 100;
  pan.shift = true;
  EXPECT_TRUE(cam.anchorEvent(pan));
  EXPECT_NEAR(cam.targetX.valueAt(0), -100, 0.05);
  EXPECT_NEAR(cam.targetZ.valueAt(0), 0, 0.05);
  EXPECT_NEAR(cam.x.valueAt(0), -100, 0.05);
  EXPECT_NEAR(cam.y.valueAt(0), 0, 0.05);
  EXPECT_NEAR(cam.z.valueAt(0), -1024, 0.05);
}

namespace {

// What a light straight from the viewer gives a face turned to the camera at the frame's centre
// (N = L = V): D G F + (1 - F) with F = 0.04, G = 1/4 and D = 1/alpha^2 (0 for a mirror, where
// the highlight's 0/0 counts as nothing).
double frontLight(double shine)
{
  const double a = (1 - shine) * (1 - shine), a2 = a * a;
  const double d = a2 > 0 ? 1 / a2 : 0;
  return d * 0.25 * 0.04 + 0.96;
}

} // namespace

TEST_F(ControlFixture, CameraLightsLightOnlyTheirOwnCamerasObjects)
{
  struct Case {
    const char* what;
    double gloss;    // "光沢度" of the lit object (none: the default 0.7)
    double ambient;  // "明るさ" of an ambient light (none when negative)
    double expected; // the lit object's centre, white times this
  } cases[] = {
      {"directional 50, default gloss", -1, -1, 0.5 + 0.5 * frontLight(0.7)},
      {"gloss 100", 100, -1, 0.5 + 0.5 * frontLight(1.0)},
      {"gloss 0", 0, -1, 0.5 + 0.5 * frontLight(0.0)},
      {"with ambient 30", -1, 30, 0.3 + 0.5 * frontLight(0.7)},
  };
  for (const Case& c : cases) {
    scene = std::make_shared<Edit::Scene>(1, 0);
    scene->width = 1920;
    scene->height = 1080;
    auto first = place(L"カメラ制御", 0);
    dynamic_cast<Effect::CameraControl&>(*first->chain[0]).layers.value = 1;
    first->chain.push_back(registry->createEffect(L"並行光源(カメラ制御)"));
    if (c.ambient >= 0) {
      auto ambient = registry->createEffect(L"環境光(カメラ制御)");
      set(dynamic_cast<Effect::CameraLightAmbient&>(*ambient).brightness, c.ambient);
      first->chain.push_back(ambient);
    }
    auto lit = solidAt(1, 100, {1, 1, 1, 1}, 0, 0, 0);
    if (c.gloss >= 0) {
      auto material = registry->createEffect(L"材質設定(カメラ制御)");
      set(dynamic_cast<Effect::MaterialSetting&>(*material).gloss, c.gloss);
      lit->chain.push_back(material);
    }
    camera(2); // a second camera without lights
    solidAt(3, 100, {1, 1, 1, 1}, 400, 0, 0);
    const auto frame = render();
    const float e = float(c.expected);
    EXPECT_TRUE(near(frame.at(960, 540), {e, e, e, 1}, 0.02f * e)) << c.what;
    EXPECT_TRUE(near(frame.at(960 + 400, 540), {1, 1, 1, 1})) << c.what << ": the second camera is not lit";
    EXPECT_TRUE(near(frame.at(960 - 400, 540), kBlack)) << c.what;
  }
}

TEST_F(ControlFixture, ShadowingLightDarkensThePlaneBehindAnObjectOnlyWhileItIsThere)
{
  // The light comes from the right front (経度 30): the shadow of an object 400 pixels in front of
  // a plane falls 400 tan 30 to its left, seen through the default camera at 1024 / 1224. The
  // shadow volume is the smallest, so that the tests' small maps still resolve it.
  const int offset = int(std::lround(400 * std::tan(30 * M_PI / 180) * 1024 / 1224));
  const Pixel white{1, 1, 1, 1};
  Pixel unshadowed{};
  for (bool casting : {false, true}) {
    scene = std::make_shared<Edit::Scene>(1, 0);
    scene->width = 1920;
    scene->height = 1080;
    auto cam = place(L"カメラ制御", 0);
    auto light = registry->createEffect(L"並行光源(カメラ制御)");
    auto& directional = dynamic_cast<Effect::CameraLight&>(*light);
    set(directional.longitude, 30);
    directional.shadow.value = casting;
    directional.shadowRange.value = 1000;
    cam->chain.push_back(light);
    solidAt(1, 800, white, 0, 0, 200);
    solidAt(2, 200, white, 0, 0, -200);
    auto frame = render();
    const Pixel behind = frame.at(960 - offset, 540);
    if (!casting) {
      unshadowed = behind;
      EXPECT_GT(behind[0], 0.75f);
      continue;
    }
    EXPECT_TRUE(near(behind, {0.5f, 0.5f, 0.5f, 1}, 0.03f)) << "the ambient half only";
    EXPECT_TRUE(near(frame.at(960 + offset, 540), white, 0.1f)) << "lit beside it";
    for (int y = 0; y < frame.height; y += 9)
      for (int x = 0; x < frame.width; x += 9)
        for (float v : frame.at(x, y))
          ASSERT_FALSE(std::isnan(v)) << x << ", " << y;

    // A second camera of the frame with the same light over the same plane, without the
    // blocker: its plane covers the first one's and keeps nothing of the first one's shadow.
    dynamic_cast<Effect::CameraControl&>(*cam->chain[0]).layers.value = 2;
    auto second = place(L"カメラ制御", 3);
    second->chain.push_back(light->create());
    second->chain.back()->setItemData(*light);
    solidAt(4, 800, white, 0, 0, 200);
    frame = render();
    EXPECT_TRUE(near(frame.at(960 - offset, 540), unshadowed, 0.01f));
  }
}

namespace {

// A row or column of the bright part after the bloom's box passes: the mean of 2r + 1 values,
// nothing outside.
std::vector<double> boxPass(const std::vector<double>& in, int r)
{
  if (r <= 0)
    return in;
  std::vector<double> out(in.size(), 0);
  for (std::size_t i = 0; i < in.size(); ++i) {
    for (int j = -r; j <= r; ++j) {
      const long k = long(i) + j;
      if (k >= 0 && k < long(in.size()))
        out[i] += in[std::size_t(k)];
    }
    out[i] /= 2 * r + 1;
  }
  return out;
}

} // namespace

TEST_F(ControlFixture, LightBloomAddsGrowingGlowsOfTheOverBrightParts)
{
  // A square of luminance 3 (its bright part is 1 inside, 0 outside) on black; the glow at a
  // pixel is the sum, over the four additions, of k times the blurred part there. The part is a
  // product of a row and a column, and so is every box pass over it.
  const struct {
    double strength, spread;
  } cases[] = {{500, 32}, {500, 1}, {0, 32}, {120, 64}};
  for (const auto& c : cases) {
    scene = std::make_shared<Edit::Scene>(1, 0);
    scene->width = 1920;
    scene->height = 1080;
    auto cam = place(L"カメラ制御", 0);
    auto bloom = registry->createEffect(L"ライトブルーム(カメラ制御)");
    set(dynamic_cast<Effect::CameraLightBloom&>(*bloom).strength, c.strength);
    set(dynamic_cast<Effect::CameraLightBloom&>(*bloom).spread, c.spread);
    cam->chain.push_back(bloom);
    solidAt(1, 100, {3, 3, 3, 1}, 0, 0, 0);
    const auto frame = render();

    const int r = int(c.spread);
    const double k = r * c.strength * 0.01 / 800;
    std::vector<double> row(1920, 0), column(1080, 0);
    for (int i = 910; i < 1010; ++i)
      row[std::size_t(i)] = 1;
    for (int i = 490; i < 590; ++i)
      column[std::size_t(i)] = 1;
    std::vector<std::vector<double>> rows, columns;
    for (int radius : {r / 16, r / 16, -1, r / 8, -1, r / 4, -1, r / 2, -1}) {
      if (radius < 0) {
        rows.push_back(row);
        columns.push_back(column);
        continue;
      }
      row = boxPass(row, radius);
      column = boxPass(column, radius);
    }
    for (int x : {960, 1009, 1010, 1013, 1020, 1040, 1100}) {
      const bool inside = x < 1010;
      double colour = inside ? 3 : 0, alpha = inside ? 1 : 0;
      for (std::size_t i = 0; i < rows.size() && c.strength > 0; ++i) {
        const double b = rows[i][std::size_t(x)] * columns[i][540];
        colour += k * b;
        alpha = k * b + alpha * (1 - b);
      }
      const float e = float(colour), a = float(alpha);
      EXPECT_TRUE(near(frame.at(x, 540), {e, e, e, a}, 0.01f + 0.004f * e))
          << c.strength << " " << c.spread << " at " << x;
    }
  }
}

// A scene change inside a camera's range hands over what the camera shows so far: the camera's
// objects before it are drawn (and closed) first, so the cross-fade runs from the red of frame 9
// to the blue of now; an object of the camera after the change is drawn over the mix.
TEST_F(ControlFixture, SceneChangeInsideACamerasRangeSeesTheCamerasObjects)
{
  scene->width = 200;
  scene->height = 100;
  camera(0);
  solid(1, 200, 100, kRed, 0, 9);
  solid(2, 200, 100, kBlue, 10, 30);
  place(L"シーンチェンジ", 3, 10, 20);
  auto after = solid(4, 20, 20, kGreen, 0, 30);
  set(output(*after).x, -80);
  set(output(*after).z, -10); // in front of the red (at the same depth the two would blend)

  for (const auto& [frameNumber, centre] :
       std::vector<std::pair<int, Pixel>>{{10, kRed}, {13, {0.7f, 0, 0.3f, 1}}, {20, kBlue}}) {
    const auto frame = render(frameNumber);
    EXPECT_TRUE(near(frame.at(100, 50), centre)) << "frame " << frameNumber;
    EXPECT_TRUE(near(frame.at(190, 90), centre)) << "frame " << frameNumber;
    EXPECT_TRUE(near(frame.at(20, 50), kGreen)) << "frame " << frameNumber;
  }
  // Before the change the frame is the camera's as ever.
  const auto frame = render(5);
  EXPECT_TRUE(near(frame.at(100, 50), kRed));
  EXPECT_TRUE(near(frame.at(20, 50), kGreen));
}

// So does a partial filter: it flips the camera's red and blue drawn before it; the camera's
// object after it is drawn unflipped over that.
TEST_F(ControlFixture, PartialFilterInsideACamerasRangeSeesTheCamerasObjects)
{
  scene->width = 200;
  scene->height = 100;
  camera(0);
  set(output(*solid(1, 100, 100, kRed)).x, -50);
  set(output(*solid(2, 100, 100, kBlue)).x, 50);
  dynamic_cast<Effect::PartEffect&>(*place(L"部分フィルタ", 3)->chain[0]).maskKind.figure = 0;
  dynamic_cast<Effect::BasicInvert&>(*place(L"反転", 4)->chain[0]).flipHorizontal.value = true;
  set(output(*solid(5, 20, 20, kGreen)).x, -80);

  const auto frame = render();
  EXPECT_TRUE(near(frame.at(60, 50), kBlue));
  EXPECT_TRUE(near(frame.at(150, 50), kRed));
  EXPECT_TRUE(near(frame.at(20, 50), kGreen));
}

// A camera's objects closed for a scene change have their bloom then; the closing at the end of
// the range blooms only what was drawn after the change. At the change's last frame (progress 1,
// the frame as it is) the glows are those of the same frame without the change.
TEST_F(ControlFixture, EachCameraObjectBloomsOnceAcrossASceneChange)
{
  scene->width = 200;
  scene->height = 100;
  auto cam = place(L"カメラ制御", 0, 0, 30);
  auto bloom = registry->createEffect(L"ライトブルーム(カメラ制御)");
  set(dynamic_cast<Effect::CameraLightBloom&>(*bloom).spread, 64);
  cam->chain.push_back(bloom);
  const Pixel bright{3, 3, 3, 1};
  set(output(*solid(1, 20, 20, bright, 0, 30)).x, -50);
  place(L"シーンチェンジ", 2, 10, 20);
  set(output(*solid(3, 20, 20, bright, 0, 30)).x, 50);

  const auto withChange = render(20);
  const auto without = render(25);
  for (int x : {30, 35, 65, 70, 90, 100, 110, 130, 135, 165, 170})
    for (int y : {50, 35})
      EXPECT_TRUE(near(withChange.at(x, y), without.at(x, y), 0.01f)) << x << ", " << y;
}

namespace {

// Whether one of the pixels around (x, y) holds the colour (the guides are lines a pixel or two
// wide, centred on pixel boundaries).
bool around(const RenderTest::Frame& frame, int x, int y, const Pixel& color, float tolerance = 0.03f)
{
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (near(frame.at(x + dx, y + dy), color, tolerance))
        return true;
  return false;
}

} // namespace

// The camera's guides show in preview frames only: the grid on the ground (hidden behind an
// opaque object, off with "CameraGrid"), and in the editing view the camera itself.
TEST_F(ControlFixture, CameraGuidesShowInPreviewFramesAsTheSettingsAsk)
{
  // From above and in front, looking at the origin: the grid line x = 0 runs down the middle
  // column, the ray through row 800 meets the ground at z = -434.
  scene->gridRange = 1000;
  scene->gridStep = 1000;
  auto& cam = camera(0);
  set(cam.y, -500);
  const Pixel grey{0.32f, 0.32f, 0.32f, 0.8f};
  Anchor::AnchorList anchors;
  auto frame = renderPreview(0, anchors);
  EXPECT_TRUE(around(frame, 960, 800, grey));
  EXPECT_TRUE(near(render().at(960, 800), kBlack));
  worker->CameraGrid = 0;
  EXPECT_FALSE(around(renderPreview(0, anchors), 960, 800, grey));
  worker->CameraGrid = 1;

  // An opaque object standing between the camera and that part of the ground hides the line.
  solidAt(1, 300, kRed, 0, -150, -600);
  frame = renderPreview(0, anchors);
  EXPECT_TRUE(near(frame.at(960, 800), kRed));
  EXPECT_TRUE(near(frame.at(959, 800), kRed));
  scene->ensureLayer(1).settings()->hide = true;

  // The editing view from the left side: the line from the camera's eye to its target crosses
  // the middle of the frame (under the translucent side of its viewing pyramid).
  worker->CameraGrid = 0;
  worker->CameraFreeView = 1;
  scene->cameraView.positionX = -2048;
  scene->cameraView.positionY = -250;
  scene->cameraView.positionZ = -512;
  scene->cameraView.rotationX = 0;
  scene->cameraView.rotationY = -250;
  scene->cameraView.rotationZ = -512;
  frame = renderPreview(0, anchors);
  bool line = false;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const Pixel p = frame.at(960 + dx, 540 + dy);
      line = line || (p[0] > 0.3f && std::fabs(p[0] - p[1]) < 0.01f && std::fabs(p[0] - p[2]) < 0.01f);
    }
  EXPECT_TRUE(line);
  EXPECT_TRUE(near(frame.at(960, 300), kBlack));    // above the camera, nothing
  EXPECT_TRUE(near(render().at(960, 540), kBlack)); // a frame without handles shows none of it
  worker->CameraFreeView = 0;
}

// Ctrl and the wheel dolly the camera: towards or away from its target by 8 units a step (at
// least 4 away), or, aimed relative to itself, along its viewing direction.
TEST_F(ControlFixture, CtrlWheelDolliesTheCamera)
{
  struct Case {
    const char* what;
    bool relative;
    int wheel;
    double z;
  } cases[] = {
      {"towards the target", false, -50, -624},
      {"away from it", false, 50, -1424},
      {"not closer than 4", false, -1000, -4},
      {"relative: forward along its direction", true, -50, -624},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene = std::make_shared<Edit::Scene>(1, 0);
    auto object = place(L"カメラ制御", 0);
    auto& cam = dynamic_cast<Effect::CameraControl&>(*object->chain[0]);
    if (c.relative) {
      // Aimed at its own layer: the target is 1024 in front of it, whatever its position.
      set(cam.targetLayer, 1);
      set(cam.targetZ, 1024);
    }
    Anchor::AnchorList list;
    Render::ObjectContext context;
    context.scene = scene.get();
    context.anchors = &list;
    context.setCurrent(object);
    cam.preInputVideo(context);
    context.view.camera = object;
    context.view.cameraMatrices = context.madeCamera;
    cam.collectAnchors(context, 0, 0);
    const Anchor::AnchorItem* handle = nullptr;
    for (const auto& item : list.items)
      if (item.kind == Anchor::AnchorList::CameraView)
        handle = &item;
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->vectorC.w != 0, c.relative);
    Anchor::AnchorDrag wheel = Anchor::AnchorDrag::fromItem(nullptr, *handle, Anchor::AnchorDrag::DragRight, true);
    wheel.ctrl = true;
    wheel.offsetY = wheel.stepY = c.wheel;
    EXPECT_TRUE(cam.anchorEvent(wheel));
    EXPECT_NEAR(cam.x.valueAt(0), 0, 0.01);
    EXPECT_NEAR(cam.y.valueAt(0), 0, 0.01);
    EXPECT_NEAR(cam.z.valueAt(0), c.z, 0.01);
  }
}

// The preview's side of it: Ctrl and the wheel over a frame with a camera handle make one step of
// that handle in an update section; without Ctrl the wheel is not the handles'.
TEST_F(ControlFixture, TheWheelWithCtrlOverThePreviewReachesTheCameraHandle)
{
  Event::EventService* events = &Event::EventService::acquire();
  struct Release {
    ~Release() { Event::EventService::release(); }
  } release;
  auto edit = std::make_unique<Edit::EditService>(nullptr, events);
  scene = edit->getCurrentScene();
  auto object = place(L"カメラ制御", 0);
  auto& cam = dynamic_cast<Effect::CameraControl&>(*object->chain[0]);
  Anchor::AnchorList list;
  Render::ObjectContext context;
  context.scene = scene.get();
  context.anchors = &list;
  context.setCurrent(object);
  cam.preInputVideo(context);
  context.view.camera = object;
  context.view.cameraMatrices = context.madeCamera;
  cam.collectAnchors(context, 0, 0);

  Anchor::AnchorView view(edit.get(), nullptr);
  view.view.right = 1920;
  view.view.bottom = 1080;
  view.takeItems(list.items);
  view.updateAnchors();
  Anchor::AnchorView::Keys keys;
  EXPECT_FALSE(view.wheelView(-50, keys));
  EXPECT_NEAR(cam.z.valueAt(0), -1024, 0.01);
  keys.ctrl = true;
  EXPECT_TRUE(view.wheelView(-50, keys));
  EXPECT_NEAR(cam.z.valueAt(0), -624, 0.01);
  scene.reset();
}
