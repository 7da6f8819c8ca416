// The object context: the transforms from an output view to clip space, the filter chain of a
// media object, the filter pass and the previous-object image, and the audio range of a frame.
#include "RenderTestSupport.h"

#include "Media/Gpu/LayerMatrix.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Setting/SettingService.h"
#include "TestSupport.h"

using Render::ObjectContext;
using RenderTest::journal;
using RenderTest::Pixel;
using RenderTest::RenderFixture;
using Lines = std::vector<std::string>;

namespace {

// The result is homogeneous and w is not divided out, so a caller that checks a projected position
// must divide by w itself.
Media::Float4 apply(const Media::Float4x4& m, float x, float y, float z) { return Media::transformPoint(x, y, z, m); }

void expectPoint(const Media::Float4& p, float x, float y, float z, float w, float tolerance = 1e-4f)
{
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
  EXPECT_NEAR(p.z, z, tolerance);
  EXPECT_NEAR(p.w, w, tolerance);
}

// "記録フィルタ": records the filter object it runs for; gives no image when `drop` is set.
class RecordingFilter : public Effect::EffectClass<RecordingFilter> {
public:
  RecordingFilter() : EffectClass(L"記録フィルタ", Effect::EffectType::Filter, Effect::MediaType::Video) {}
  // The journal entry is written before `drop` is looked at, so a filter that gives no image still
  // shows up in the expected lines.
  Effect::VideoImage filterVideo(Effect::VideoImage image, Render::ObjectContext& context) override
  {
    journal().add("filter L" + std::to_string(context.object->layerIndex));
    if (drop)
      return {};
    return image;
  }
  // Set per placed instance: a test can make one filter of a chain fail while the next one keeps
  // passing its image on.
  bool drop = false;
};

// "直前テスト": records whether the previous-object image is there when its job runs.
class PreviousProbe : public Effect::EffectClass<PreviousProbe> {
public:
  PreviousProbe() : EffectClass(L"直前テスト", Effect::EffectType::Input, Effect::MediaType::Video) {}
  // Logs the width, so a test can tell which object's image is held. The empty return means the
  // probe draws nothing itself.
  Effect::VideoImage inputVideo(Render::ObjectContext& context) override
  {
    const auto& previous = context.worker->previousObjectImage;
    journal().add(previous ? "previous " + std::to_string(previous->width()) : "previous none");
    return {};
  }
};

} // namespace

TEST(ObjectContextMatrices, PlacementScreenProjectionAndLayerOffset)
{
  Effect::OutputView view;
  const Media::Float4x4 identity;
  const Media::Float4x4 placement = ObjectContext::calcPlacementMatrix(view);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_FLOAT_EQ(placement.m[i][j], identity.m[i][j]);

  view.centerX = 10;
  view.rotationZ = 90;
  view.x = 5;
  view.y = 7;
  const Media::Float4x4 turned = ObjectContext::calcPlacementMatrix(view);
  // The centre moves to the origin first, then comes the turn, then the move to (x, y). So (10, 0)
  // becomes (0, 0) and lands on (5, 7), while (11, 0) becomes (1, 0), turns to (0, 1) and lands on
  // (5, 8).
  expectPoint(apply(turned, 10, 0, 0), 5, 7, 0, 1);
  expectPoint(apply(turned, 11, 0, 0), 5, 8, 0, 1);

  Effect::OutputView origin;
  const Media::Float4x4 screen = ObjectContext::calcScreenMatrix(origin, 1920, 1080);
  const Media::Float4 corner = apply(screen, 960, 540, 0);
  EXPECT_NEAR(corner.x / corner.w, 1, 1e-6);
  // The scene's y runs downwards and clip space's upwards, so the bottom edge at 540 maps to -1.
  EXPECT_NEAR(corner.y / corner.w, -1, 1e-6);
  // Depth is reversed, larger being nearer. The three depths checked here fit 51.2 / (z + 1024):
  // 0.05 at z 0, 1 at z -972.8 and 0.025 at z 1024.
  EXPECT_NEAR(corner.z / corner.w, 0.05, 1e-6);
  const Media::Float4 nearPlane = apply(screen, 0, 0, -972.8f);
  EXPECT_NEAR(nearPlane.z / nearPlane.w, 1, 1e-4);
  const Media::Float4 far = apply(screen, 0, 0, 1024);
  EXPECT_NEAR(far.z / far.w, 0.025, 1e-6);
  // A moved viewer only moves the vanishing point: the screen plane keeps its place.
  Effect::OutputView moved;
  moved.x = 300;
  moved.y = -200;
  const Media::Float4 plane = apply(ObjectContext::calcScreenMatrix(moved, 1920, 1080), 480, 270, 0);
  EXPECT_NEAR(plane.x / plane.w, 0.5, 1e-6);
  EXPECT_NEAR(plane.y / plane.w, -0.5, 1e-6);

  // A layer offset of 100 pixels in a 1920-wide scene, applied after the projection.
  Effect::OutputView offset;
  offset.layerMatrix = std::make_shared<Media::LayerMatrix>(100, 0, 1920, 1080);
  const Media::Float4 without = apply(ObjectContext::calcScreenMatrix(offset, 1920, 1080), 30, 40, 50);
  const Media::Float4x4 camera = ObjectContext::calcScreenMatrix(offset, 1920, 1080) * offset.layerMatrix->matrix;
  const Media::Float4 with = apply(camera, 30, 40, 50);
  // 100 pixels of 1920 are 2 * 100 / 1920 = 0.1041667 in clip space, which is 2 wide. The shift
  // happens before the division by w, so in these undivided coordinates it is scaled by w.
  EXPECT_NEAR(with.x - without.x, 0.1041667f * without.w, 1e-3);
  EXPECT_FLOAT_EQ(with.y, without.y);
}

TEST(ObjectContextMatrices, GroupsWrapTheObjectAndGiveTheirProjection)
{
  Effect::OutputView view;
  view.x = 10;
  auto group = std::make_shared<Render::GroupMatrices>();
  group->matrix = Media::translation(100, 0, 0);
  group->projection = Media::scaling(2, 2, 2);
  view.group = std::make_shared<Edit::Object>(0, 0, 10);
  view.groupMatrices = group;
  // The object's own 10 is applied inside the group's 100.
  expectPoint(apply(ObjectContext::getObjectMatrix(view), 0, 0, 0), 110, 0, 0, 1);
  expectPoint(apply(ObjectContext::getCameraMatrix(view), 1, 2, 3), 2, 4, 6, 1);
  // The full matrix is object, group, then projection: (10 + 100) * 2 = 220. The view matrix below
  // leaves out the object's own x, giving 100 * 2 = 200.
  expectPoint(apply(view.getMatrix(), 0, 0, 0), 220, 0, 0, 1);
  expectPoint(apply(ObjectContext::getViewMatrix(view), 0, 0, 0), 200, 0, 0, 1);
}

TEST_F(RenderFixture, FilterChainTakesTheFilterObjectsOfTheFollowingLayers)
{
  registry->registerEffect<RecordingFilter>();
  solid(0, 10, 10, {1, 0, 0, 1});
  place(L"記録フィルタ", 1);
  place(L"音量調整", 2); // audio only: not in the video chain, and it does not end it
  place(L"記録フィルタ", 4);
  place(L"記録フィルタ", 5);
  scene->ensureLayer(5).settings()->hide = true;
  place(L"記録フィルタ", 6);
  solid(7, 10, 10, {1, 0, 0, 1}); // ends the chain
  place(L"記録フィルタ", 8);
  render();
  // The empty layer 3 does not break the chain, and hidden layer 5 is skipped without ending it.
  // L8 appears once because it filters the solid of layer 7; had the chain of layer 0 run past
  // that solid, it would be logged twice.
  EXPECT_EQ(journal().take(), (Lines{"filter L1", "filter L4", "filter L6", "filter L8"}));
}

TEST_F(RenderFixture, EmptyFilterResultStopsTheChainAndReleasesThePreviousImage)
{
  registry->registerEffect<RecordingFilter>();
  registry->registerEffect<PreviousProbe>();
  set(output(*solid(0, 30, 30, {1, 0, 0, 1})).x, -300);
  place(L"直前テスト", 1);
  solid(2, 20, 20, {1, 0, 0, 1});
  // Only this filter drops its image; the one on layer 4 would pass it on, so its absence from the
  // journal shows that the chain stopped.
  dynamic_cast<RecordingFilter&>(*place(L"記録フィルタ", 3)->chain[0]).drop = true;
  place(L"記録フィルタ", 4);
  place(L"直前テスト", 5);
  const auto frame = render();
  // The first probe sees the 30 wide solid of layer 0. The second must see nothing: a stale
  // "previous 30" would mean the dropped object had left the earlier image in place.
  EXPECT_EQ(journal().take(), (Lines{"previous 30", "filter L3", "previous none"}));
  // The first solid, moved 300 left of the centre at 960, is still drawn; the dropped one leaves
  // the centre empty.
  EXPECT_TRUE(RenderTest::near(frame.at(660, 540), {1, 0, 0, 1}));
  EXPECT_TRUE(RenderTest::near(frame.at(960, 540), {0, 0, 0, 0}));
  EXPECT_FALSE(worker->previousObjectImage);
}

TEST(ObjectContextAudio, SampleRangeOfAFrame)
{
  Edit::Scene scene(1, 0);
  scene.videoRate = 30;
  scene.audioRate = 44100;
  ObjectContext context;
  // The context holds a plain pointer, so the scene is declared first and outlives it.
  context.scene = &scene;
  context.object = std::make_shared<Edit::Object>(0, 10, 100);
  context.frame = 13;
  const auto range = context.getAudioSampleRange();
  EXPECT_EQ(range.rate, 44100);
  // One frame is 44100 / 30 = 1470 samples. `firstSample` counts from the start of the scene
  // (frame 13), `sampleOffset` from the object's start at frame 10, hence 3 frames.
  EXPECT_EQ(range.firstSample, 13 * 1470);
  EXPECT_EQ(range.sampleOffset, 3 * 1470);
  EXPECT_EQ(range.sampleCount, 1470);
}

TEST(RenderVideoWorkerSettings, MissingCacheSizeOrMaskColourFailsConstruction)
{
  // Without the settings files neither value is there: the worker cannot be made.
  ASSERT_EQ(Setting::SettingService::Get(), nullptr);
  // Reads the settings directly instead of building a worker, so the message checked is that of
  // the read itself.
  const std::string text = TestSupport::exceptionText([] { Render::RenderVideoWorker::Settings::read(); });
  EXPECT_NE(text.find("undefined"), std::string::npos) << text;
}
