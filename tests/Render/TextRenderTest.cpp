// Text objects in a rendered frame: placement by alignment, display timing from the frame, the
// automatic scroll, one object per character through the object's filters, and a text too large
// for an image (dropped with a warning, the frame still delivered).
#include "Effect/Filter/BasicFilters.h"
#include "Effect/Input/TextInput.h"
#include "LogCapture.h"
#include "Media/Text/FontManager.h"
#include "RenderTestSupport.h"

using RenderTest::near;
using RenderTest::Pixel;

namespace {

const Pixel kEmpty{0, 0, 0, 0};

class TextRender : public RenderTest::RenderFixture {
protected:
  void SetUp() override
  {
    RenderFixture::SetUp();
    if (!Media::FontManager::Get().findFont(L"IPAGothic"))
      GTEST_SKIP() << "IPAGothic is not installed";
  }
  // A text object at the frame's centre, white ■ in IPAGothic 40 unless the text says otherwise.
  Effect::TextInput& text(const wchar_t* content, int alignment = 0, int layer = 0)
  {
    auto object = place(L"テキスト", layer);
    auto& t = dynamic_cast<Effect::TextInput&>(*object->chain.at(0));
    t.text.text = content;
    t.alignmentItem.value = alignment;
    t.font.value = t.font.options->getValue(L"IPAGothic");
    objects.push_back(object);
    return t;
  }
  std::vector<std::shared_ptr<Edit::Object>> objects;
};

} // namespace

TEST_F(TextRender, TheAlignmentPointSitsAtTheObjectPosition)
{
  // ■'s ink spans 5.16..34.84 of its 40 px box; the image is 40 x 44 (line height 43.03)
  text(L"<#ff0000>■", 4);
  auto frame = render(0);
  EXPECT_TRUE(near(frame.at(960, 540), {1, 0, 0, 1}));
  EXPECT_TRUE(near(frame.at(960 - 13, 540 - 15), {1, 0, 0, 1}));
  EXPECT_TRUE(near(frame.at(960 + 16, 540), kEmpty));
  // 左寄せ[上]: the image's top-left corner is at the position
  auto& left = dynamic_cast<Effect::TextInput&>(*objects[0]->chain.at(0));
  left.alignmentItem.value = 0;
  frame = render(0);
  EXPECT_TRUE(near(frame.at(960 + 20, 540 + 20), {1, 0, 0, 1}));
  EXPECT_TRUE(near(frame.at(960 + 3, 540 + 20), kEmpty));
  EXPECT_TRUE(near(frame.at(960 - 10, 540 - 10), kEmpty));
  // 右寄せ[下] of two lines: the bottom-right corner is there
  left.text.text = L"■■\n<#ff0000>■";
  left.alignmentItem.value = 8;
  frame = render(0);
  EXPECT_TRUE(near(frame.at(960 - 20, 540 - 24), {1, 0, 0, 1}));
  EXPECT_TRUE(near(frame.at(960 - 60, 540 - 24), kEmpty));
  EXPECT_TRUE(near(frame.at(960 - 60, 540 - 64), {1, 1, 1, 1}));
}

TEST_F(TextRender, DisplaySpeedCountsFromTheObjectsStart)
{
  // speed 2 at 30 fps: frame 15 is 0.5 s, exactly when the second character is due
  auto& t = text(L"■■■");
  set(t.displaySpeed, 2);
  const auto shown = [&](int frame) {
    const auto f = render(frame);
    return std::vector<bool>{!near(f.at(980, 560), kEmpty), !near(f.at(1020, 560), kEmpty),
                             !near(f.at(1060, 560), kEmpty)};
  };
  EXPECT_EQ(shown(0), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(shown(15), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(shown(30), (std::vector<bool>{true, true, true}));
}

TEST_F(TextRender, AutomaticScrollCutsTheTopAway)
{
  // three lines of 43.03 px: the image is 130 high; at half of the 100 frames 65 rows are gone
  auto& t = text(L"<#ff0000>■\n<#00ff00>■\n<#0000ff>■");
  t.autoScroll.value = 1;
  auto frame = render(0);
  EXPECT_TRUE(near(frame.at(980, 560), {1, 0, 0, 1}));
  frame = render(50);
  EXPECT_TRUE(near(frame.at(980, 545), {0, 1, 0, 1})) << "the rest of the second line at the top";
  EXPECT_TRUE(near(frame.at(980, 580), {0, 0, 1, 1}));
  EXPECT_TRUE(near(frame.at(980, 600), kEmpty));
  EXPECT_TRUE(near(frame.at(980, 530), kEmpty));
  // nothing is left at the last frame but the bottom rows
  frame = render(99);
  EXPECT_TRUE(near(frame.at(980, 545), kEmpty));
}

TEST_F(TextRender, OneObjectPerCharacterGoesThroughTheFilters)
{
  auto& t = text(L"■■<#ff0000>■");
  t.perCharacter.value = 1;
  auto frame = render(0);
  // placed as the whole text would be
  EXPECT_TRUE(near(frame.at(980, 560), {1, 1, 1, 1}));
  EXPECT_TRUE(near(frame.at(1020, 560), {1, 1, 1, 1}));
  EXPECT_TRUE(near(frame.at(1060, 560), {1, 0, 0, 1}));
  EXPECT_TRUE(near(frame.at(1003, 560), kEmpty)) << "between two characters";
  // a move filter moves every character
  auto move = registry->createEffect(L"座標");
  set(dynamic_cast<Effect::BasicMove&>(*move).y, 100);
  objects[0]->chain.push_back(move);
  frame = render(0);
  EXPECT_TRUE(near(frame.at(980, 560), kEmpty));
  EXPECT_TRUE(near(frame.at(980, 660), {1, 1, 1, 1}));
  EXPECT_TRUE(near(frame.at(1060, 660), {1, 0, 0, 1}));
}

TEST_F(TextRender, CharactersAsObjectsLandWhereTheWholeTextDrawsThem)
{
  // horizontal and vertical, with a size change inside a line (its glyphs share the tall baseline)
  auto& t = text(L"");
  for (const int alignment : {0, 4, 8, 9, 13, 17}) {
    for (const wchar_t* content : {L"■<s20>■<s>■\n<#ff0000>■■", L"■■\n<s60>■"}) {
      t.text.text = content;
      t.alignmentItem.value = alignment;
      t.perCharacter.value = 0;
      const auto whole = render(0);
      t.perCharacter.value = 1;
      const auto pieces = render(0);
      int differing = 0, inked = 0;
      for (int y = 540 - 160; y < 540 + 160; y += 2)
        for (int x = 960 - 160; x < 960 + 160; x += 2) {
          inked += !near(whole.at(x, y), kEmpty);
          differing += !near(whole.at(x, y), pieces.at(x, y), 0.15f); // a shift of a pixel differs by far more
        }
      EXPECT_GT(inked, 100) << alignment;
      EXPECT_LE(differing, inked / 50) << "alignment " << alignment << " text " << std::wstring(content).size();
    }
  }
}

TEST_F(TextRender, CharactersFollowTheMovementPath)
{
  // the path runs 600 px over the object's 100 frames; the characters' centres (20, 60, 100 of a
  // 120-px text) sit where the path is at those fractions of its length: 100, 300, 500
  auto& t = text(L"■■■", 4);
  t.perCharacter.value = 1;
  t.onPath.value = 1;
  auto& drawing = dynamic_cast<Effect::BasicOutput&>(*objects[0]->chain.at(1));
  const auto linear = Effect::EffectService::findMovementDefine(L"直線移動")->movement.get();
  for (Effect::EffectItemNumber* along : {&drawing.x, &drawing.y}) {
    along->setMovement(linear);
    along->points = {0, 60000};
    const auto frame = render(40);
    const bool byX = along == &drawing.x;
    for (const int d : {100, 300, 500})
      EXPECT_TRUE(near(byX ? frame.at(960 + d, 540) : frame.at(960, 540 + d), {1, 1, 1, 1})) << byX << " " << d;
    EXPECT_TRUE(near(byX ? frame.at(960 + 200, 540) : frame.at(960, 540 + 200), kEmpty)) << "between characters";
    along->points = {0, 0};
  }
}

TEST_F(TextRender, ATextTooLargeForAnImageIsDroppedWithOneWarning)
{
  solid(1, 10, 10, RenderTest::kBlue);
  text(L"<p100000,0>■");
  TestSupport::LogCapture log;
  const auto frame = render(0);
  EXPECT_TRUE(near(frame.at(960, 540), RenderTest::kBlue)) << "the frame is delivered";
  const auto warnings = log.at("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].place, "Effect::TextInput::inputVideo");
}

TEST_F(TextRender, AHugeTextIsRefusedWithoutBeingLaidOutWhole)
{
  solid(1, 10, 10, RenderTest::kBlue);
  text(std::wstring(2000000, L'■').c_str());
  TestSupport::LogCapture log;
  const auto frame = render(0);
  EXPECT_TRUE(near(frame.at(960, 540), RenderTest::kBlue)) << "the frame is delivered";
  const auto warnings = log.at("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].text.rfind("text image too large, not drawn (text past 16384 pixels after ", 0), 0u)
      << warnings[0].text;
  EXPECT_NE(warnings[0].text.find(" characters, the rest not laid out)"), std::string::npos) << warnings[0].text;
}
