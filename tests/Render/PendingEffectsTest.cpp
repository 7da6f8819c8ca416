// Registered effects that have no drawing yet: an object that carries one still renders, the
// effect is skipped, and the log names it once, not once a frame.
#include <map>

#include "LogCapture.h"
#include "RenderTestSupport.h"

using RenderTest::kBlack;
using RenderTest::kRed;
using RenderTest::near;
using RenderTest::RenderFixture;

TEST_F(RenderFixture, EffectsWithoutADrawingAreSkippedWithOneWarningEach)
{
  TestSupport::LogCapture log;
  solid(0, 100, 100, kRed);
  const std::vector<std::string> inputs = {"モデルファイル"};
  int layer = 1;
  for (const wchar_t* name : {L"モデルファイル"})
    place(name, layer++);

  for (int frame : {0, 1, 2}) {
    const auto image = render(frame);
    ASSERT_EQ(image.width, 1920);
    // The solid as it is: 100 x 100 around the centre, opaque.
    EXPECT_TRUE(near(image.at(911, 491), kRed)) << frame;
    EXPECT_TRUE(near(image.at(1008, 588), kRed)) << frame;
    EXPECT_TRUE(near(image.at(905, 540), kBlack)) << frame;
    EXPECT_TRUE(near(image.at(960, 595), kBlack)) << frame;
  }
  std::map<std::string, int> warned;
  for (const auto& line : log.at("WARN")) {
    const std::string prefix = "effect not rendered yet, skipped [";
    if (line.text.rfind(prefix, 0) == 0)
      ++warned[line.text.substr(prefix.size(), line.text.size() - prefix.size() - 1)];
  }
  for (const std::string& name : inputs)
    EXPECT_EQ(warned[name], 1) << name;
  EXPECT_TRUE(boxes.calls().empty());
}
