// The partial filter at work: the filter objects after it run on a copy of the frame drawn so far,
// which goes back inside the mask (or outside it, inverted), over the whole frame for "背景";
// a picture file as the mask.
#include "Effect/Control/PartEffect.h"

#include <QImage>

#include "Effect/Filter/BasicFilters.h"
#include "Effect/Filter/BlurFilters.h"
#include "MediaTestSupport.h"
#include "RenderTestSupport.h"
#include "TestSupport.h"

using RenderTest::kBlue;
using RenderTest::kRed;
using RenderTest::near;
using RenderTest::Pixel;

namespace {

// Red on the left half of a 200 x 100 frame, blue on the right, the partial filter on layer 2.
class PartFixture : public RenderTest::RenderFixture {
protected:
  void SetUp() override
  {
    RenderFixture::SetUp();
    scene->width = 200;
    scene->height = 100;
    set(output(*solid(0, 100, 100, kRed)).x, -50);
    set(output(*solid(1, 100, 100, kBlue)).x, 50);
    part = &dynamic_cast<Effect::PartEffect&>(*place(L"部分フィルタ", 2)->chain[0]);
  }
  Effect::PartEffect* part = nullptr;
};

struct MaskCase {
  const char* what;
  int figure; // 0 "背景", 1 "円"
  double size, aspect, blur;
  bool invert;
  Pixel at10, at50, at150; // on row 50
};

} // namespace

// Flipped left to right by the filter object after it: where the mask lets it through, the left
// shows blue and the right red.
TEST_F(PartFixture, TheFilteredFrameGoesBackThroughTheMask)
{
  auto flip = place(L"反転", 3);
  dynamic_cast<Effect::BasicInvert&>(*flip->chain[0]).flipHorizontal.value = true;
  // A circle of 60 around pixel (50, 50).
  const MaskCase cases[] = {
      {"the whole frame", 0, 100, 0, 0, false, kBlue, kBlue, kRed},
      {"the whole frame, inverted: nothing", 0, 100, 0, 0, true, kRed, kRed, kBlue},
      {"a circle", 1, 60, 0, 0, false, kRed, kBlue, kBlue},
      {"a circle, inverted", 1, 60, 0, 0, true, kBlue, kRed, kRed},
      {"a blurred circle", 1, 60, 0, 4, false, kRed, kBlue, kBlue},
      {"size 0: no shape", 1, 0, 0, 0, false, kRed, kRed, kBlue},
      {"size 0, inverted: all of it", 1, 0, 0, 0, true, kBlue, kBlue, kRed},
      {"aspect 100: no shape", 1, 60, 100, 0, false, kRed, kRed, kBlue},
      {"aspect -100, inverted: all of it", 1, 60, -100, 0, true, kBlue, kBlue, kRed},
  };
  set(part->x, -50);
  for (const MaskCase& c : cases) {
    part->maskKind.figure = c.figure;
    set(part->size, c.size);
    set(part->aspect, c.aspect);
    set(part->blur, c.blur);
    part->invert.value = c.invert;
    const auto frame = render();
    EXPECT_TRUE(near(frame.at(10, 50), c.at10)) << c.what;
    EXPECT_TRUE(near(frame.at(50, 50), c.at50)) << c.what;
    EXPECT_TRUE(near(frame.at(150, 50), c.at150)) << c.what;
  }
}

// A blur grows the copy by its range on every side: it is put back centred, so the red and blue
// meet in the middle of the frame again, and the frame's edges fade.
TEST_F(PartFixture, AFilterThatGrowsTheCopyIsPutBackCentred)
{
  part->maskKind.figure = 0;
  auto blur = place(L"ぼかし", 3);
  set(dynamic_cast<Effect::BokashiFilter&>(*blur->chain[0]).range, 10);
  const auto frame = render();
  EXPECT_TRUE(near(frame.at(80, 50), kRed, 0.02f));
  EXPECT_TRUE(near(frame.at(120, 50), kBlue, 0.02f));
  const Pixel middle = frame.at(100, 50);
  EXPECT_NEAR(middle[0], middle[2], 0.1f);
  EXPECT_GT(middle[0], 0.3f);
  EXPECT_LT(frame.at(0, 50)[3], 0.9f);
}

// An image file as the mask (what a dropped picture becomes): its luminance lets the flipped copy
// through. White on the left half of a 4 x 2 picture placed as a 60 x 30 mask around (50, 50).
TEST_F(PartFixture, AnImageFileMasksByItsLuminance)
{
  MediaTest::Services services;
  TestSupport::TempDir dir;
  QImage picture(4, 2, QImage::Format_RGBA8888);
  picture.fill(QColor(0, 0, 0));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      picture.setPixelColor(x, y, QColor(255, 255, 255));
  ASSERT_TRUE(picture.save(QString::fromStdString((dir / "mask.png").string())));
  auto flip = place(L"反転", 3);
  dynamic_cast<Effect::BasicInvert&>(*flip->chain[0]).flipHorizontal.value = true;
  EXPECT_TRUE(part->acceptsDroppedFile(MediaTest::wide(dir / "mask.png")));
  EXPECT_FALSE(part->acceptsDroppedFile(MediaTest::wide(dir / "mask.txt")));
  part->maskKind.setFilePath(MediaTest::wide(dir / "mask.png"));
  set(part->x, -50);
  set(part->size, 60);
  const auto frame = render();
  EXPECT_TRUE(near(frame.at(30, 50), kBlue)) << "white: the flipped copy";
  EXPECT_TRUE(near(frame.at(70, 50), kRed)) << "black: the frame";
  EXPECT_TRUE(near(frame.at(30, 20), kRed)) << "outside the picture";
  EXPECT_TRUE(near(frame.at(150, 50), kBlue));
  part->invert.value = true;
  const auto inverted = render();
  EXPECT_TRUE(near(inverted.at(30, 50), kRed));
  EXPECT_TRUE(near(inverted.at(70, 50), kBlue));
  // A picture that cannot be read: nothing is drawn.
  part->invert.value = false;
  part->maskKind.setFilePath(MediaTest::wide(dir / "missing.png"));
  const auto missing = render();
  EXPECT_TRUE(near(missing.at(30, 50), kRed));
  EXPECT_TRUE(near(missing.at(150, 50), kBlue));
}
