// Scene changes over movies: the before image shows the pictures of the frame before the change,
// held while the change runs, whether the movie goes on through the change or ends at the cut.
#include <memory>

#include "Effect/Control/SceneChange.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Script/ScriptEffects.h"
#include "MediaTestSupport.h"
#include "Plugin/Script/ScriptService.h"
#include "RenderTestSupport.h"

using RenderTest::near;

namespace {

// Frame n of the movie is grey 16 + 4 n (limited range, read back to it).
constexpr int kWidth = 64, kHeight = 48;
float greyOf(int picture) { return float(16 + 4 * picture) / 255.0f; }

class SceneChangeMovie : public RenderTest::RenderFixture {
protected:
  void SetUp() override
  {
    Plugin::ScriptService::acquire();
    RenderFixture::SetUp();
    services = std::make_unique<MediaTest::Services>();
    scene->width = kWidth;
    scene->height = kHeight;
    movie = MediaTest::wide(
        MediaTest::ffmpegFiles("-f lavfi -i nullsrc=s=64x48:r=30:d=2,format=gray,geq=lum='16+N*4',format=yuv420p",
                               {{"ramp-h264.mp4", "-c:v libx264 -g 10 -bf 3 -crf 4"}})[0]);
  }
  void TearDown() override
  {
    services.reset();
    RenderFixture::TearDown();
    Plugin::ScriptService::release();
  }
  void placeMovie(int layer, int start, int end)
  {
    dynamic_cast<Effect::MovieLoad&>(*place(L"動画ファイル", layer, start, end)->chain.at(0)).file.path = movie;
  }

  std::unique_ptr<MediaTest::Services> services;
  std::wstring movie;
};

} // namespace

// The change runs over frames 20..30: the before image is the movie's picture 19 at every frame.
TEST_F(SceneChangeMovie, TheBeforeImageHoldsThePicturesOfTheFrameBeforeTheChange)
{
  auto script = std::make_shared<Effect::SceneChangeScript>(L"fade");
  script->loadScript({L"fade", "obj.draw(0, 0, 0, 1, 1 - obj.getvalue(\"scenechange\"))\n"}, L"/tmp", nullptr, nullptr);
  const struct {
    const char* what;
    bool cut; // movie A over 0..19, then movie B from 20 (its picture 0 at frame 20); else one movie on
    int kind; // -1: the script
    int frame;
    float expected; // the grey of the frame from before (picture 19) and after
  } cases[] = {
      {"cross-fade through a movie", false, 0, 25, 0.5f * greyOf(19) + 0.5f * greyOf(25)},
      {"cross-fade through a movie, later", false, 0, 28, 0.2f * greyOf(19) + 0.8f * greyOf(28)},
      {"cross-fade at a cut", true, 0, 25, 0.5f * greyOf(19) + 0.5f * greyOf(5)},
      {"fade to black through a movie", false, 1, 22, 0.6f * greyOf(19)},
      {"fade to black at a cut", true, 1, 23, 0.4f * greyOf(19)},
      {"scripted fade through a movie", false, -1, 27, 0.3f * greyOf(19) + 0.7f * greyOf(27)},
      {"scripted fade at a cut", true, -1, 24, 0.6f * greyOf(19) + 0.4f * greyOf(4)},
  };
  for (const auto& c : cases) {
    scene = std::make_shared<Edit::Scene>(1, 0);
    scene->width = kWidth;
    scene->height = kHeight;
    if (c.cut) {
      placeMovie(0, 0, 19);
      placeMovie(1, 20, 59);
    } else {
      placeMovie(0, 0, 59);
    }
    auto change = place(L"シーンチェンジ", 2, 20, 30);
    if (c.kind < 0)
      change->chain[0] = script->create();
    else
      dynamic_cast<Effect::SceneChange&>(*change->chain[0]).kind.value = c.kind;
    const auto frame = render(c.frame);
    for (const auto& [x, y] : {std::pair{32, 24}, std::pair{3, 3}})
      EXPECT_TRUE(near(frame.at(x, y), {c.expected, c.expected, c.expected, 1}, 0.012f))
          << c.what << " at frame " << c.frame << ": " << x << ", " << y;
  }
}
