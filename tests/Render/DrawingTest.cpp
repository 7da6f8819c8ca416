// Objects drawn into a 1920x1080 frame by "標準描画" and "基本出力": placement, perspective,
// rotation, aspect, opacity, blend modes, clipping at the frame's edges and the layer order.
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Effect/Filter/BasicFilters.h"
#include "Effect/Output/OutputShaderEffect.h"
#include "Event/EventService.h"
#include "GpuTestSupport.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Image/HalfFloatPixels.h"
#include "Media/Image/ImageBuffer.h"
#include "Render/RenderSection.h"
#include "Render/RenderVideoWorker.h"
#include "Render/ResourceCache.h"
#include "RenderTestSupport.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

using RenderTest::kBlack;
using RenderTest::kGreen;
using RenderTest::kRed;
using RenderTest::near;
using RenderTest::Pixel;
using RenderTest::RenderFixture;

TEST_F(RenderFixture, PlacementCoversExactlyThePixelSize)
{
  auto object = solid(0, 100, 100, kRed);
  set(output(*object).x, 200);
  set(output(*object).y, -100);
  const auto frame = render();
  ASSERT_EQ(frame.width, 1920);
  ASSERT_EQ(frame.height, 1080);
  // Centre (960 + 200, 540 - 100): pixels 1110..1209 x 390..489.
  EXPECT_TRUE(near(frame.at(1110, 390), kRed));
  EXPECT_TRUE(near(frame.at(1209, 489), kRed));
  EXPECT_TRUE(near(frame.at(1109, 400), kBlack));
  EXPECT_TRUE(near(frame.at(1210, 400), kBlack));
  EXPECT_TRUE(near(frame.at(1150, 389), kBlack));
  EXPECT_TRUE(near(frame.at(1150, 490), kBlack));
}

TEST_F(RenderFixture, TheMoveFilterShiftsTheObject)
{
  auto object = solid(0, 100, 100, kRed);
  set(output(*object).x, 100);
  auto move = std::make_shared<Effect::BasicMove>();
  set(move->x, 200);
  set(move->y, -100);
  object->chain.push_back(move);
  const auto frame = render();
  EXPECT_TRUE(near(frame.at(1260, 440), kRed));
  EXPECT_TRUE(near(frame.at(1209, 440), kBlack));
  EXPECT_TRUE(near(frame.at(1060, 540), kBlack));
}

TEST_F(RenderFixture, DepthHalvesTheSizeAndVanishesTowardsTheObjectsOwnPosition)
{
  auto centre = solid(0, 200, 200, kRed);
  set(output(*centre).z, 1024);
  auto moved = solid(1, 200, 200, kGreen);
  set(output(*moved).x, 500);
  set(output(*moved).z, 1024);
  const auto frame = render();
  // 100 x 100 around (960, 540) and around (1460, 540).
  EXPECT_TRUE(near(frame.at(911, 491), kRed));
  EXPECT_TRUE(near(frame.at(1008, 588), kRed));
  EXPECT_TRUE(near(frame.at(905, 540), kBlack));
  EXPECT_TRUE(near(frame.at(1015, 540), kBlack));
  EXPECT_TRUE(near(frame.at(1411, 540), kGreen));
  EXPECT_TRUE(near(frame.at(1508, 540), kGreen));
  EXPECT_TRUE(near(frame.at(1405, 540), kBlack));
  EXPECT_TRUE(near(frame.at(1515, 540), kBlack));
}

TEST_F(RenderFixture, RotationTurnsAboutTheMovedCentre)
{
  // 200 x 100 turned by 90 degrees about the point 100 pixels right of its centre: the image
  // centre goes to (0, -100) and the image stands 100 wide and 200 high.
  auto object = solid(0, 200, 100, kRed);
  set(output(*object).centerX, 100);
  set(output(*object).rotationZ, 90);
  const auto frame = render();
  EXPECT_TRUE(near(frame.at(960, 345), kRed));
  EXPECT_TRUE(near(frame.at(960, 535), kRed));
  EXPECT_TRUE(near(frame.at(912, 440), kRed));
  EXPECT_TRUE(near(frame.at(1007, 440), kRed));
  EXPECT_TRUE(near(frame.at(960, 545), kBlack));
  EXPECT_TRUE(near(frame.at(960, 335), kBlack));
  EXPECT_TRUE(near(frame.at(905, 440), kBlack));
  EXPECT_TRUE(near(frame.at(1015, 440), kBlack));
}

TEST_F(RenderFixture, ScaleAspectAndOpacity)
{
  struct Case {
    const char* what;
    double scale, aspect, transparency;
    int halfWidth, halfHeight; // of the drawn 100 x 100 object; 0: nothing drawn
    float alpha;
  } cases[] = {
      {"plain", 100, 0, 0, 50, 50, 1},
      {"scale 200", 200, 0, 0, 100, 100, 1},
      {"aspect 50", 100, 50, 0, 25, 50, 1},
      {"aspect -50", 100, -50, 0, 50, 25, 1},
      {"aspect 100", 100, 100, 0, 0, 0, 0},
      {"scale 0", 0, 0, 0, 0, 0, 0},
      {"half transparent", 100, 0, 50, 50, 50, 0.5f},
      {"transparent", 100, 0, 100, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene->clearLayers();
    auto object = solid(0, 100, 100, kRed);
    set(output(*object).scale, c.scale);
    set(output(*object).aspect, c.aspect);
    set(output(*object).alpha, c.transparency);
    const auto frame = render();
    if (c.halfWidth == 0) {
      EXPECT_TRUE(near(frame.at(960, 540), kBlack));
      continue;
    }
    // Edges are filtered against the transparent border; two pixels in they are solid.
    const Pixel inside{c.alpha, 0, 0, c.alpha};
    EXPECT_TRUE(near(frame.at(960 - c.halfWidth + 2, 540 - c.halfHeight + 2), inside));
    EXPECT_TRUE(near(frame.at(960 + c.halfWidth - 3, 540 + c.halfHeight - 3), inside));
    EXPECT_TRUE(near(frame.at(960 - c.halfWidth - 1, 540), kBlack));
    EXPECT_TRUE(near(frame.at(960 + c.halfWidth, 540), kBlack));
    EXPECT_TRUE(near(frame.at(960, 540 - c.halfHeight - 1), kBlack));
    EXPECT_TRUE(near(frame.at(960, 540 + c.halfHeight), kBlack));
  }
}

TEST_F(RenderFixture, BlendModesOnBlackAndOnWhite)
{
  const Pixel s{0.25f, 0.5f, 0.75f, 1};
  const Pixel black{0, 0, 0, 1}, white{1, 1, 1, 1};
  struct Case {
    int mode;
    bool onWhite;
    Pixel expected;
  } cases[] = {
      {0, true, s},     {1, false, s},
      {1, true, white}, {2, true, {0.75f, 0.5f, 0.25f, 1}},
      {3, true, s},     {3, false, black},
      {4, false, s},    {4, true, white},
      {6, false, s},    {6, true, white},
      {7, true, s},     {7, false, black},
      {12, false, s},   {12, true, {0.75f, 0.5f, 0.25f, 1}},
  };
  // The left half of the frame black, the right half white, one 40 x 40 object per case.
  auto left = solid(0, 960, 1080, black);
  set(output(*left).x, -480);
  auto right = solid(1, 960, 1080, white);
  set(output(*right).x, 480);
  int layer = 2;
  for (const Case& c : cases) {
    auto object = solid(layer, 40, 40, s);
    set(output(*object).x, (c.onWhite ? 100 : -900) + 60 * (layer - 2));
    output(*object).blend.value = c.mode;
    ++layer;
  }
  const auto frame = render();
  layer = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.onWhite ? " on white" : " on black"));
    const int x = 960 + (c.onWhite ? 100 : -900) + 60 * (layer - 2);
    Pixel p = frame.at(x, 540);
    for (float& v : p)
      v = std::min(v, 1.0f); // additive modes go past white in float
    EXPECT_TRUE(near(p, c.expected));
    EXPECT_TRUE(near(frame.at(x - 25, 540), c.onWhite ? white : black));
    ++layer;
  }
}

TEST_F(RenderFixture, SimpleOutputPlacesPixelExactlyAndClipsAtTheFrameEdges)
{
  auto half = solid(0, 101, 101, kRed);
  half->chain[1] = registry->createEffect(L"基本出力");
  auto& simple = dynamic_cast<Effect::SimpleOutput&>(*half->chain[1]);
  set(simple.x, 10.5); // lands at 11
  set(simple.y, -10.5);
  auto edge = solid(1, 100, 100, kGreen);
  edge->chain[1] = registry->createEffect(L"基本出力");
  set(dynamic_cast<Effect::SimpleOutput&>(*edge->chain[1]).x, -1000);
  auto right = solid(2, 100, 100, kRed);
  set(output(*right).x, 950);
  const auto frame = render();
  // The 101-pixel image centred on 960 + 11 covers 921..1021; vertically 540 - 11: 479..579.
  EXPECT_TRUE(near(frame.at(921, 479), kRed, 0.001f));
  EXPECT_TRUE(near(frame.at(1021, 579), kRed, 0.001f));
  EXPECT_TRUE(near(frame.at(920, 500), kBlack, 0.001f));
  EXPECT_TRUE(near(frame.at(1022, 500), kBlack, 0.001f));
  EXPECT_TRUE(near(frame.at(950, 478), kBlack, 0.001f));
  EXPECT_TRUE(near(frame.at(950, 580), kBlack, 0.001f));
  // Half outside on the left: 960 - 1000 - 50 .. 9 drawn, nothing wraps round.
  EXPECT_TRUE(near(frame.at(0, 540), kGreen));
  EXPECT_TRUE(near(frame.at(9, 540), kGreen));
  EXPECT_TRUE(near(frame.at(10, 540), kBlack));
  // Half outside on the right, drawn by "標準描画".
  EXPECT_TRUE(near(frame.at(1919, 540), kRed));
  EXPECT_TRUE(near(frame.at(1860, 540), kRed));
  EXPECT_TRUE(near(frame.at(1859, 540), kBlack));
  EXPECT_TRUE(near(frame.at(1900, 489), kBlack));
}

TEST_F(RenderFixture, LayerOrderHiddenLayersAndTheBackground)
{
  scene->background = {0, 0, 1, 0.5f};
  solid(0, 400, 400, kRed);
  solid(1, 100, 100, kGreen);
  auto frame = render();
  EXPECT_TRUE(near(frame.at(960, 540), kGreen));
  EXPECT_TRUE(near(frame.at(800, 540), kRed));
  EXPECT_TRUE(near(frame.at(100, 100), {0, 0, 0.5f, 0.5f}));
  scene->ensureLayer(1).settings()->hide = true;
  frame = render();
  EXPECT_TRUE(near(frame.at(960, 540), kRed));
}

// A background is held as its nearest halves (336699: 0.6 as 0x38CD, not a step below), whatever
// draws the frame: nothing, the CPU or the shaders. The pixels outside the drawn image show it.
TEST_F(RenderFixture, TheBackgroundHoldsItsNearestHalvesOnEveryPath)
{
  const struct {
    std::array<float, 4> background;
    std::array<std::uint16_t, 4> halves;
  } cases[] = {
      {{0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1}, {0x3266, 0x3666, 0x38CD, 0x3C00}},
      {{0x99 / 255.0f, 0, 1, 0.5f}, {0x34CD, 0, 0x3800, 0x3800}}, // premultiplied: 0.3, 0, 0.5
      {{0.99999994f, 0.500732421875f, 0.500244140625f, 1}, {0x3C00, 0x3802, 0x3800, 0x3C00}},
  };
  auto image = solid(0, 40, 30, kRed);
  for (const auto& c : cases)
    for (const int path : {0, 1, 2}) {
      scene->background = c.background;
      scene->ensureLayer(0).settings()->hide = path == 0; // nothing drawn, or an image drawn
      Effect::OutputShaderEffect::setCpuDraws(path == 1);
      const auto frame = render();
      Effect::OutputShaderEffect::setCpuDraws(true);
      for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{900u, 540u}, std::pair{1919u, 1079u}}) {
        std::array<std::uint16_t, 4> got;
        std::memcpy(got.data(), frame.image->row(y) + x * 8, 8);
        EXPECT_EQ(got, c.halves) << "background " << c.background[2] << ", path " << path << " at " << x << ", " << y;
      }
      EXPECT_TRUE(path == 0 || near(frame.at(960, 540), kRed)) << path;
    }
}

// The worker draws every frame into the same buffer, cleared again only where the frame before
// drew: nothing of where the objects were (moved, turned, shrunk, added) stays in the next frame.
TEST_F(RenderFixture, AFrameAfterAnotherShowsNothingOfWhereItsObjectsWere)
{
  // A worker of the edit service's current scene, which renders frames as the preview does.
  Event::EventService* events = &Event::EventService::acquire();
  auto edit = std::make_unique<Edit::EditService>(nullptr, events);
  worker = std::make_unique<Render::RenderVideoWorker>(GpuTest::service(), edit.get());
  scene = edit->getCurrentScene();
  scene->width = 1920;
  scene->height = 1080;
  struct Release {
    std::unique_ptr<Render::RenderVideoWorker>& worker;
    std::unique_ptr<Edit::EditService>& edit;
    ~Release()
    {
      worker.reset();
      edit.reset();
      Event::EventService::release();
    }
  } release{worker, edit};
  const auto renderInWorker = [&] {
    std::shared_ptr<Media::ImageBuffer> image;
    worker->requestRenderingFrame(
        Render::RenderTaskType::OneOff, 0,
        [&](std::int32_t, Media::RenderBuffer& buffer, Anchor::AnchorList&) { image = buffer.copyToImage(); });
    worker->taskThread().waitTasks();
    if (!image)
      ADD_FAILURE() << "no frame";
    return image ? RenderTest::decode(image) : RenderTest::Frame{};
  };
  auto moved = solid(0, 200, 100, kRed);
  set(output(*moved).x, -600);
  auto turned = solid(1, 300, 300, kGreen);
  set(output(*turned).rotationZ, 45);
  auto shrunk = solid(2, 300, 300, kRed);
  set(output(*shrunk).x, 600);
  set(output(*shrunk).scale, 50);
  auto added = solid(3, 100, 100, kGreen);
  set(output(*added).y, 400);
  output(*added).blend.value = 1;
  const auto first = renderInWorker();
  ASSERT_TRUE(near(first.at(360, 540), kRed));
  ASSERT_TRUE(near(first.at(960, 340), kGreen)); // a corner of the turned square
  ASSERT_TRUE(near(first.at(1560, 540), kRed));
  ASSERT_TRUE(near(first.at(960, 940), kGreen));

  for (const auto& object : {moved, turned, shrunk, added})
    set(output(*object).y, -400);
  set(output(*turned).rotationZ, 0);
  const auto second = renderInWorker();
  for (const auto& [x, y] : {std::pair{360, 540}, {960, 340}, {1560, 540}, {960, 940}})
    EXPECT_TRUE(near(second.at(x, y), kBlack)) << x << ", " << y;
  EXPECT_TRUE(near(second.at(360, 140), kRed));
  EXPECT_TRUE(near(second.at(1560, 140), kRed));
}

// An image that lands texel on pixel on pixels still holding the transparent clear is copied into
// the frame instead of drawn: its texels as they are, and the frame the draw gives (the draw's
// interpolated texture coordinates only miss the texel centres by rounding) where the copy
// applies (aligned, clipped at the edges) and where it must not (over another object, over an
// earlier copy, half transparent, odd sizes, over a background colour).
TEST_F(RenderFixture, ImagesCopiedTexelOnPixelGiveTheFrameTheDrawGives)
{
  std::vector<Pixel> pattern;
  std::uint32_t seed = 7;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);
  };
  for (int i = 0; i < 36 * 24; ++i) {
    const float a = i % 5 == 0 ? 0.0f : i % 5 == 1 ? 0.5f : i % 5 == 2 ? 1.0f : next();
    pattern.push_back({next() * a, next() * a, next() * a, a});
  }
  const auto patterned = [&](int layer, double x, double y, std::uint32_t w = 36, std::uint32_t h = 24) {
    auto object = solid(layer, w, h, kRed);
    input(*object).pixels = std::vector<Pixel>(pattern.begin(), pattern.begin() + w * h);
    set(output(*object).x, x);
    set(output(*object).y, y);
    return object;
  };
  patterned(0, -600, -300); // pixels 342..377 x 228..251
  patterned(1, -960, -540); // top-left corner outside
  patterned(2, 960, 540);   // bottom-right corner outside
  auto under = solid(3, 60, 60, kRed);
  set(output(*under).x, 300);
  patterned(4, 300, 0);
  patterned(5, -300, 200);
  patterned(6, -290, 205); // over the one before
  set(output(*patterned(7, 600, -300)).alpha, 50);
  patterned(8, 600, 300, 35, 23);
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "over a background" : "over the transparent clear");
    if (background)
      scene->background = {0, 0, 1, 0.5f};
    const auto copied = render();
    Effect::OutputShaderEffect::setPlainCopy(false);
    const auto drawn = render();
    Effect::OutputShaderEffect::setPlainCopy(true);
    ASSERT_EQ(copied.image->format(), 10u);
    int differing = 0;
    for (int y = 0; y < copied.height; ++y)
      for (int x = 0; x < copied.width; ++x)
        differing += near(copied.at(x, y), drawn.at(x, y), 2e-3f) ? 0 : 1;
    EXPECT_EQ(differing, 0);
    if (background)
      continue;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 36; ++x)
        ASSERT_TRUE(near(copied.at(342 + x, 228 + y), pattern[std::size_t(y * 36 + x)], 5e-4f)) << x << ", " << y;
    EXPECT_TRUE(near(copied.at(341, 240), kBlack, 0) && near(copied.at(378, 240), kBlack, 0));
  }
}

namespace {

// Objects of a pattern of pseudo-random texels (the first w x h of `pattern`), for draws compared
// bit by bit or near it.
class PatternedImages : public RenderFixture {
protected:
  float next()
  {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);
  }
  std::shared_ptr<Edit::Object> patterned(int layer, double x, double y, std::uint32_t w = 48, std::uint32_t h = 32)
  {
    auto object = solid(layer, w, h, kRed);
    input(*object).pixels = std::vector<Pixel>(pattern.begin(), pattern.begin() + w * h);
    set(output(*object).x, x);
    set(output(*object).y, y);
    return object;
  }
  // Three added images of 200 x 160 from the layer on, from x 400 on: over the clear, in pieces over
  // another, shrunk (the grid) over both.
  void addAdded(int firstLayer)
  {
    for (const auto& [layer, x, turn, scale] : {std::tuple{firstLayer, 400.0, 15.0, 100.0},
                                                {firstLayer + 1, 520.5, -25.0, 100.0},
                                                {firstLayer + 2, 455.5, 5.0, 55.0}}) {
      auto added = patterned(layer, x, 250, 200, 160);
      set(output(*added).rotationZ, turn);
      set(output(*added).scale, scale);
      output(*added).blend.value = 1;
    }
  }
  std::uint32_t seed = 11;
  std::vector<Pixel> pattern;
};

} // namespace

// Images of blend mode 0 whose bounds still hold the transparent clear are drawn without blending
// by a shader that works the blend out itself: the frame has the bits of the blended draw, zeros of
// either sign, over-range alphas and infinities included, for one sample (a fractional place, a
// turn) and the grid (shrunk, shrunk and turned), half opaque, clipped at the frame's edge, partly
// over earlier objects (drawn in pieces), added (mode 1), and where the blend must stay (over
// another object, over a background colour); added images read the frame's pixels from the frame
// itself and give what reading its copy gives.
TEST_F(PatternedImages, ImagesDrawnOverTheClearWithoutBlendingGiveTheBlendedBits)
{
  const float inf = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 200 * 160; ++i) {
    const float a = std::array<float, 7>{0.0f, 1.0f, 0.5f, 2.0f, next(), 1.0f, next()}[std::size_t(i % 7)];
    Pixel p{next() * a, -next() * a, -0.0f, a};
    if (i % 11 == 0)
      p = {-0.0f, -0.0f, -0.0f, -0.0f};
    if (i % 13 == 0)
      p[0] = i % 2 ? inf : -inf;
    if (i == 97)
      p[3] = inf;
    pattern.push_back(p);
  }
  patterned(0, -600.3, -300.6);
  set(output(*patterned(1, -300, -300)).rotationZ, 30);
  set(output(*patterned(2, 0, -300)).scale, 45);
  auto shrunkTurned = patterned(3, 300, -300);
  set(output(*shrunkTurned).scale, 40);
  set(output(*shrunkTurned).rotationZ, -50);
  set(output(*patterned(4, 600.5, -300)).alpha, 50);
  patterned(5, -955.25, -535.5);
  patterned(6, -300, 200);
  set(output(*patterned(7, -280.5, 210.25)).rotationZ, 10); // over the one before
  // Partly over the ones before: drawn in pieces, blended where they lie.
  set(output(*patterned(8, -250, 250, 200, 160)).rotationZ, 20);
  auto overBoth = patterned(9, -130.5, 300, 200, 160);
  set(output(*overBoth).scale, 60);
  set(output(*overBoth).rotationZ, -35);
  // Added: over the clear without the frame's copy.
  addAdded(10);
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "over a background" : "over the transparent clear");
    if (background)
      scene->background = {0, 0, 1, 0.5f};
    const auto unblended = render();
    Effect::OutputShaderEffect::setDrawOverClear(false);
    Effect::OutputShaderEffect::setAddReadsTarget(false);
    const auto blended = render();
    Effect::OutputShaderEffect::setDrawOverClear(true);
    Effect::OutputShaderEffect::setAddReadsTarget(true);
    ASSERT_EQ(unblended.image->format(), 10u);
    int differing = 0;
    for (int y = 0; y < unblended.height; ++y)
      for (int x = 0; x < unblended.width; ++x)
        differing += std::memcmp(unblended.image->row(std::uint32_t(y)) + x * 8,
                                 blended.image->row(std::uint32_t(y)) + x * 8, 8) != 0;
    EXPECT_EQ(differing, 0);
  }
}

// A turned image announces the rows it lies on band by band: the preview's read-back of only those
// gives what reading every pixel gives, at any turn, shrunk, tilted in perspective, clipped at the
// frame's edges, one over another.
TEST_F(RenderFixture, TurnedImagesReadBackWhereTheyLieGiveWhatReadingEveryPixelGives)
{
  const struct {
    double x, y, turn, scale, tilt;
  } placements[] = {{-700, -350, 10, 100, 0}, {-300, -350, 45, 100, 0},  {100, -350, 80, 100, 0},
                    {500, -350, 135, 60, 0},  {-700, 150, -30, 100, 50}, {-960, 540, 30, 100, 0},
                    {900, -500, 60, 100, 0},  {-200, 200, 20, 100, 0},   {-150, 250, -40, 100, 0}};
  for (std::size_t i = 0; i < std::size(placements); ++i) {
    const auto& p = placements[i];
    auto object = solid(int(i), 300, 160, {0.25f + 0.05f * float(i), 0.5f, 1, 1});
    set(output(*object).x, p.x);
    set(output(*object).y, p.y);
    set(output(*object).rotationZ, p.turn);
    set(output(*object).scale, p.scale);
    set(output(*object).rotationX, p.tilt);
  }
  const Media::Direct3DService& d3d = worker->direct3D();
  auto buffer = std::make_shared<Media::RenderBuffer>(d3d.pixelFormat, d3d.defaultSampleDesc);
  renderInto(buffer);
  std::shared_ptr<Media::ImageBuffer> got[2];
  worker->pushJob([&] {
    for (int every = 0; every < 2; ++every) {
      Media::RenderBuffer::setReadOnlyWritten(every == 0);
      Media::FrameCaptureHolder holder;
      holder.display = true;
      Media::captureFrameImage(holder, *buffer);
      got[every] = holder.image;
    }
    Media::RenderBuffer::setReadOnlyWritten(true);
  });
  worker->objectThread().waitTasks();
  ASSERT_TRUE(got[0] && got[1]);
  ASSERT_TRUE(buffer->writtenSinceClear());
  for (std::uint32_t y = 0; y < 1080; ++y)
    ASSERT_EQ(std::memcmp(got[0]->row(y), got[1]->row(y), 1920 * 4), 0) << "row " << y;
}

// A frame that one frame-sized image fills owes the image's copy: the preview's read-back takes the
// image, a later use the copy, the next frame's clear drops it. Frame by frame in one buffer the
// read-backs and the frame's bits are those of the copy made at once: the image alone, under a
// smaller object, followed by a frame without it, and by a frame of another such image.
TEST_F(RenderFixture, AFrameSizedImageOwedToTheFrameReadsAsItsCopy)
{
  std::vector<Pixel> pattern;
  pattern.reserve(1920 * 1080);
  for (int i = 0; i < 1920 * 1080; ++i) {
    const float a = i % 7 == 0 ? 0.0f : i % 7 == 1 ? 0.5f : 1.0f;
    pattern.push_back({float(i % 251) / 250 * a, float(i % 13) / 12 * a, float(i % 1021) / 1020 * a, a});
  }
  const auto filling = [&](int layer, int start, int end) {
    auto object = solid(layer, 1920, 1080, kRed, start, end);
    input(*object).pixels = pattern;
    return object;
  };
  filling(0, 0, 0);
  auto small = solid(1, 40, 30, kGreen, 1, 1);
  set(output(*small).x, -300);
  input(*filling(2, 3, 3)).pixels.assign(pattern.rbegin(), pattern.rend());
  const Media::Direct3DService& d3d = worker->direct3D();
  for (const bool under : {false, true}) {
    SCOPED_TRACE(under ? "under a smaller object" : "alone");
    if (under)
      set(output(*solid(3, 40, 30, kGreen, 0, 0)).y, 200);
    std::vector<std::shared_ptr<Media::ImageBuffer>> shown[2], frames[2];
    for (const bool owed : {true, false}) {
      Media::RenderBuffer::setOwedCopies(owed);
      auto buffer = std::make_shared<Media::RenderBuffer>(d3d.pixelFormat, d3d.defaultSampleDesc);
      for (int frame = 0; frame < 4; ++frame) {
        auto resources = std::make_shared<Render::ResourceCache>(worker->getTemporaryImageCacheSize());
        {
          Render::RenderWorkerBase::RenderSection section(*worker, *scene, frame, *buffer, *resources, nullptr, INT_MAX,
                                                          false, 0);
        }
        worker->pushJob([&, buffer, resources] {
          buffer->handOver();
          buffer->waitHandOverToRead();
          Media::FrameCaptureHolder holder;
          Media::captureFrameImage(holder, *buffer);
          shown[owed].push_back(holder.image);
          // Every other frame goes on to the next clear with its copy still owed.
          if (frame % 2 == 1)
            frames[owed].push_back(buffer->copyToImage());
        });
        worker->objectThread().waitTasks();
      }
    }
    Media::RenderBuffer::setOwedCopies(true);
    ASSERT_EQ(shown[0].size(), 4u);
    ASSERT_EQ(shown[1].size(), 4u);
    for (std::size_t f = 0; f < 4; ++f)
      for (std::uint32_t y = 0; y < 1080; ++y)
        ASSERT_EQ(std::memcmp(shown[1][f]->row(y), shown[0][f]->row(y), 1920 * 4), 0) << "frame " << f << " row " << y;
    ASSERT_EQ(frames[1].size(), 2u);
    for (std::size_t f = 0; f < 2; ++f)
      for (std::uint32_t y = 0; y < 1080; ++y)
        ASSERT_EQ(std::memcmp(frames[1][f]->row(y), frames[0][f]->row(y), 1920 * 8), 0)
            << "frame " << f << " row " << y;
  }
}

// A frame's clear after a frame that wrote a large part of it (about half) clears only the
// rectangles written: frame by frame in one buffer (moved, turned, shrunk, added and
// half-transparent images, a frame that draws nothing, one small image, and the large part again)
// the frames have the bits of whole clears, over the transparent clear and over a background colour.
TEST_F(RenderFixture, LargeWrittenPartsClearedAsTheirRectanglesGiveTheFramesOfWholeClears)
{
  auto moved = solid(0, 800, 400, kRed, 0, 1);
  auto turned = solid(1, 600, 400, kGreen, 0, 1);
  auto shrunk = solid(2, 900, 500, {0.25f, 0.5f, 1, 1}, 0, 1);
  set(output(*shrunk).scale, 40);
  auto added = solid(3, 500, 300, {0.5f, 0.25f, 0, 1}, 0, 1);
  output(*added).blend.value = 1;
  auto faint = solid(4, 300, 200, kGreen, 0, 1);
  set(output(*faint).alpha, 50);
  auto small = solid(5, 40, 30, kRed, 3, 3);
  const auto place = [&](int frame) {
    set(output(*moved).x, -500 + 13.37 * frame);
    set(output(*moved).y, -200.5 + 7.25 * frame);
    set(output(*turned).x, 400.25 - 11.5 * frame);
    set(output(*turned).rotationZ, 20 + 9 * frame);
    set(output(*shrunk).x, 100.5 * frame);
    set(output(*added).y, 250.75 - 30 * frame);
    set(output(*faint).x, -700.5 + 20 * frame);
    set(output(*small).y, 300.5);
  };
  const Media::Direct3DService& d3d = worker->direct3D();
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "over a background" : "over the transparent clear");
    if (background)
      scene->background = {0, 0, 1, 0.5f};
    std::vector<RenderTest::Frame> frames[2];
    for (const bool rectangles : {true, false}) {
      Media::RenderBuffer::setLargePartialClears(rectangles);
      auto buffer = std::make_shared<Media::RenderBuffer>(d3d.pixelFormat, d3d.defaultSampleDesc);
      // Frame 2 draws nothing, frame 3 the small image alone; then frames 0 and 1 again.
      for (const int frame : {0, 1, 2, 3, 0, 1}) {
        place(frame);
        frames[rectangles].push_back(renderInto(buffer, frame));
      }
    }
    Media::RenderBuffer::setLargePartialClears(true);
    ASSERT_EQ(frames[0].size(), frames[1].size());
    for (std::size_t f = 0; f < frames[0].size(); ++f) {
      ASSERT_EQ(frames[1][f].image->format(), 10u);
      for (std::uint32_t y = 0; y < 1080; ++y)
        ASSERT_EQ(std::memcmp(frames[1][f].image->row(y), frames[0][f].image->row(y), 1920 * 8), 0)
            << "frame " << f << " row " << y;
    }
    EXPECT_TRUE(near(frames[1][0].at(460, 340), kRed));
  }
}

// Where the driver draws on the CPU, images of blend modes 0 and 1 drawn with one sample or the grid
// are drawn into the frame's CPU rows: the same pixels covered as the shaders cover (edges on pixel
// centres, clipped, turned), each within 2e-3 of what they draw (relative above 1: the sampling
// places come out of other float steps, which a pattern of random texels magnifies), and the
// 512-bit loop gives the plain loop's bits.
TEST_F(PatternedImages, ImagesDrawnOnTheCpuGiveWhatTheShadersDraw)
{
  seed = 5;
  for (int i = 0; i < 200 * 160; ++i) {
    const float a = std::array<float, 5>{0.0f, 1.0f, 0.5f, next(), 0.0005f}[std::size_t(i % 5)];
    pattern.push_back({next() * a, next() * a, next() * a, a});
  }
  // Edges on pixel centres and between them, turned, shrunk onto the grid, magnified, at half
  // opacity, clipped at the frame's edges, over one another, added.
  patterned(0, -600.5, -300.5);
  patterned(1, -500, -300, 47, 31);
  set(output(*patterned(2, -300, -300)).rotationZ, 30);
  set(output(*patterned(3, 0, -300)).scale, 45);
  auto shrunkTurned = patterned(4, 300, -300);
  set(output(*shrunkTurned).scale, 40);
  set(output(*shrunkTurned).rotationZ, -50);
  auto magnified = patterned(5, 600.25, -280);
  set(output(*magnified).scale, 330);
  set(output(*magnified).rotationZ, 7);
  set(output(*patterned(6, 600.5, 100)).alpha, 50);
  patterned(7, -955.25, -535.5);
  set(output(*patterned(8, 950.5, 530.25, 200, 160)).rotationZ, 90);
  set(output(*patterned(9, -280.5, 210.25)).rotationZ, 10);
  set(output(*patterned(10, -250, 250, 200, 160)).rotationZ, 20);
  auto overBoth = patterned(11, -130.5, 300, 200, 160);
  set(output(*overBoth).scale, 60);
  set(output(*overBoth).rotationZ, -35);
  addAdded(12);
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "over a background" : "over the transparent clear");
    if (background)
      scene->background = {0, 0, 1, 0.5f};
    Effect::OutputShaderEffect::setCpuDraws(false);
    const auto shaded = render();
    Effect::OutputShaderEffect::setCpuDraws(true);
    const auto drawn = render();
    Media::limitVectorWidth(Media::VectorWidth::Avx2);
    const auto plain = render();
    Media::limitVectorWidth(Media::VectorWidth::Avx512);
    int apart = 0, notPlain = 0, drawnPixels = 0;
    for (int y = 0; y < drawn.height; ++y)
      for (int x = 0; x < drawn.width; ++x) {
        notPlain +=
            std::memcmp(drawn.image->row(std::uint32_t(y)) + x * 8, plain.image->row(std::uint32_t(y)) + x * 8, 8) != 0;
        const Pixel a = shaded.at(x, y), b = drawn.at(x, y);
        drawnPixels += a[3] != (background ? 0.5f : 0.0f);
        for (int c = 0; c < 4; ++c)
          apart += !(std::fabs(a[std::size_t(c)] - b[std::size_t(c)]) <=
                     2e-3f * std::max(1.0f, std::fabs(a[std::size_t(c)])));
      }
    EXPECT_GT(drawnPixels, 100000);
    EXPECT_EQ(apart, 0);
    EXPECT_EQ(notPlain, 0);
  }
}
