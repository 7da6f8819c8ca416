// The particle output at work: which particles live at a frame, where they fly, how they fade,
// the limit of the newest ten thousand, and the spread drawn from each particle's own sequence.
#include <cmath>

#include "Effect/Output/OutputEffects.h"
#include "RenderTestSupport.h"

using RenderTest::kBlack;
using RenderTest::kRed;
using RenderTest::near;
using RenderTest::Pixel;

namespace {

// A small red square on layer 1 from frame 0, drawn by the particle output (30 frames a second).
class ParticleFixture : public RenderTest::RenderFixture {
protected:
  Effect::ParticleOutput& emitter(std::uint32_t side = 6, int end = 2000)
  {
    auto object = solid(1, side, side, kRed, 0, end);
    object->chain[1] = registry->createEffect(L"パーティクル出力");
    auto& particles = dynamic_cast<Effect::ParticleOutput&>(*object->chain[1]);
    set(particles.spread, 0);
    return particles;
  }
};

struct Spot {
  int x, y;
  Pixel expected;
};

} // namespace

TEST_F(ParticleFixture, ParticlesFlyFadeAndDieAsTheirAgeSays)
{
  struct Case {
    const char* what;
    double rate, speed, direction, lifetime, transparency, transparencySpeed;
    int frame;
    std::vector<Spot> spots;
  } cases[] = {
      // 1 s after the start: k = 0..20, 20 pixels apart, flying down; the newest at the emitter.
      {"down",
       20,
       400,
       0,
       0,
       0,
       0,
       30,
       {{960, 540, kRed},
        {960, 560, kRed},
        {960, 940, kRed},
        {960, 550, kBlack},
        {960, 960, kBlack},
        {960, 520, kBlack}}},
      {"up", 20, 400, 180, 0, 0, 0, 30, {{960, 540, kRed}, {960, 140, kRed}, {960, 560, kBlack}}},
      {"to the left", 20, 400, 90, 0, 0, 0, 30, {{560, 540, kRed}, {1360, 540, kBlack}}},
      {"living half a second", 20, 400, 0, 0.5, 0, 0, 30, {{960, 740, kRed}, {960, 760, kBlack}, {960, 940, kBlack}}},
      // Transparency 50 + 100 per second: alpha 0.25 at 0.25 s, gone from 0.5 s.
      {"fading",
       20,
       400,
       0,
       0,
       50,
       100,
       30,
       {{960, 540, {0.5f, 0, 0, 0.5f}}, {960, 640, {0.25f, 0, 0, 0.25f}}, {960, 740, kBlack}}},
      {"nothing at rate 0", 0, 400, 0, 0, 0, 0, 30, {{960, 540, kBlack}}},
      {"the first at the start", 20, 400, 0, 0, 0, 0, 0, {{960, 540, kRed}, {960, 560, kBlack}}},
  };
  for (const Case& c : cases) {
    scene = std::make_shared<Edit::Scene>(1, 0);
    scene->width = 1920;
    scene->height = 1080;
    auto& particles = emitter();
    set(particles.rate, c.rate);
    set(particles.speed, c.speed);
    set(particles.direction, c.direction);
    set(particles.lifetime, c.lifetime);
    set(particles.transparency, c.transparency);
    set(particles.transparencySpeed, c.transparencySpeed);
    const auto frame = render(c.frame);
    for (const Spot& s : c.spots)
      EXPECT_TRUE(near(frame.at(s.x, s.y), s.expected, 0.02f)) << c.what << " at " << s.x << ", " << s.y;
  }
}

TEST_F(ParticleFixture, TheSpreadComesFromEachParticlesOwnSequence)
{
  // One particle a second over a full turn: at 2 s particle 1 is 1 s and particle 0 is 2 s old.
  // Their first random numbers for layer 1 and start 0 (worked out apart from the program) are
  // 0.73268622 and 0.40428448: directions 83.767 and -34.458 degrees.
  auto& particles = emitter();
  set(particles.rate, 1);
  set(particles.speed, 200);
  set(particles.spread, 360);
  const auto frame = render(60);
  const auto spot = [](double distance, double degrees) {
    const double a = degrees * M_PI / 180;
    return std::pair{int(std::lround(960 - distance * std::sin(a))), int(std::lround(540 + distance * std::cos(a)))};
  };
  for (const auto& [x, y] : {std::pair{960, 540}, spot(200, 83.767), spot(400, -34.458)})
    EXPECT_TRUE(near(frame.at(x, y), kRed)) << x << ", " << y;
  for (const auto& [x, y] : {spot(200, -83.767), spot(400, 34.458)})
    EXPECT_TRUE(near(frame.at(x, y), kBlack)) << x << ", " << y;
  // The same frame again draws the same particles.
  const auto again = render(60);
  for (int y = 0; y < frame.height; y += 5)
    for (int x = 0; x < frame.width; x += 5)
      ASSERT_EQ(frame.at(x, y), again.at(x, y)) << x << ", " << y;
}

TEST_F(ParticleFixture, OnlyTheNewestTenThousandAreDrawn)
{
  // 500 a second for 60 s, 20 pixels a second downwards: the newest 10000 are 20 s of them, a
  // line 400 pixels long; without the limit it would reach the bottom of the frame.
  auto& particles = emitter(4, 1900);
  set(particles.rate, 500);
  set(particles.speed, 20);
  const auto frame = render(1800);
  EXPECT_TRUE(near(frame.at(960, 545), kRed));
  EXPECT_TRUE(near(frame.at(960, 935), kRed));
  EXPECT_TRUE(near(frame.at(960, 950), kBlack));
  EXPECT_TRUE(near(frame.at(960, 1050), kBlack));
}

TEST_F(ParticleFixture, AnEmitterStandingStillAlongItsPathOnlyLetsThemFall)
{
  // Along a path of no movement the particles keep to the emitter and fall 0.5 g t^2.
  auto& particles = emitter();
  set(particles.rate, 2);
  set(particles.gravity, 800);
  particles.directionAlongPath.value = true;
  particles.angleAlongPath.value = true;
  const auto frame = render(30);
  for (int y : {540, 640, 940})
    EXPECT_TRUE(near(frame.at(960, y), kRed)) << y;
  EXPECT_TRUE(near(frame.at(960, 740), kBlack));
  for (int y = 0; y < frame.height; y += 7)
    for (int x = 0; x < frame.width; x += 7)
      for (float v : frame.at(x, y))
        ASSERT_FALSE(std::isnan(v)) << x << ", " << y;
}
