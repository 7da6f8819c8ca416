// The figure input in a rendered frame: a built-in figure at its size, aspect and colour at the
// object's place; an SVG file dropped on it; a file that does not open falls back to the circle.
#include <QCoreApplication>

#include "Dialog/AnswerSeam.h"
#include "Effect/Filter/ColorFilters.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Item/EffectEvent.h"
#include "Event/EventService.h"
#include "RenderTestSupport.h"
#include "TestSupport.h"

using RenderTest::kBlack;
using RenderTest::kBlue;
using RenderTest::kRed;
using RenderTest::near;
using RenderTest::Pixel;

namespace {
class FigureInput : public RenderTest::RenderFixture {
protected:
  Effect::FigureLoad& figure(const Edit::Object& object)
  {
    return dynamic_cast<Effect::FigureLoad&>(*object.chain.at(0));
  }
  std::shared_ptr<Edit::Object> red(int layer, int index)
  {
    auto object = place(L"図形", layer);
    auto& f = figure(*object);
    f.figure.choice = index;
    f.color.red = 255;
    f.color.green = f.color.blue = 0;
    return object;
  }
};
} // namespace

TEST_F(FigureInput, AFigureIsDrawnAtItsSizeAndAspectAroundThePosition)
{
  auto circle = red(0, 1); // "円", size 100, line width 4000: filled
  auto frame = render(0);
  EXPECT_TRUE(near(frame.at(960, 540), kRed));
  EXPECT_TRUE(near(frame.at(960 + 44, 540), kRed));
  EXPECT_TRUE(near(frame.at(960 + 52, 540), kBlack));
  EXPECT_TRUE(near(frame.at(960 + 40, 540 - 40), kBlack)); // outside the circle, inside its box

  // A square of size 100 at aspect 50 is 50 wide and 100 high; at -50, 100 wide and 50 high.
  auto& f = figure(*circle);
  f.figure.choice = 2;
  set(f.aspect, 50);
  frame = render(0);
  EXPECT_TRUE(near(frame.at(960 - 24, 540 + 48), kRed));
  EXPECT_TRUE(near(frame.at(960 - 27, 540), kBlack));
  EXPECT_TRUE(near(frame.at(960, 540 - 52), kBlack));
  set(f.aspect, -50);
  frame = render(0);
  EXPECT_TRUE(near(frame.at(960 + 48, 540 - 24), kRed));
  EXPECT_TRUE(near(frame.at(960, 540 - 27), kBlack));
  // An outline of width 10 leaves the middle empty.
  set(f.aspect, 0);
  set(f.lineWidth, 10);
  frame = render(0);
  EXPECT_TRUE(near(frame.at(960 - 45, 540), kRed));
  EXPECT_TRUE(near(frame.at(960, 540), kBlack));
  // Size 0 gives no image, and the frame is still delivered.
  set(f.size, 0);
  EXPECT_TRUE(near(render(0).at(960 - 45, 540), kBlack));

  const auto [w, h] = Effect::FigureLoad::imageSize(100.5f, 50);
  EXPECT_EQ(w, 51u); // 50.25 rounded up
  EXPECT_EQ(h, 101u);
  EXPECT_EQ(Effect::FigureLoad::imageSize(100, 99.5f).first, 0u); // 0.5 wide: nothing
}

TEST_F(FigureInput, AnExtendedColourAfterTheFigureGivesItsColour)
{
  auto circle = red(0, 1);
  circle->chain.insert(circle->chain.begin() + 2, registry->createEffect(L"拡張色設定"));
  auto& extended = dynamic_cast<Effect::ExpandedColorFilter&>(*circle->chain[2]);
  set(extended.r, 0);
  set(extended.g, 0);
  set(extended.b, 255);
  EXPECT_TRUE(near(render(0).at(960, 540), kBlue));
  extended.disabled = true;
  EXPECT_TRUE(near(render(0).at(960, 540), kRed));
}

TEST_F(FigureInput, DroppedSvgFilesAreDrawnAndUnreadableOnesFallBackToTheCircle)
{
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "box.svg", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
                                          "<rect width='10' height='10' fill='#00ff00'/></svg>");
  TestSupport::writeFile(dir / "broken.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect");
  auto object = red(0, 1);
  auto& f = figure(*object);
  EXPECT_TRUE(f.acceptsDroppedFile(L"a/B.SVG"));
  EXPECT_FALSE(f.acceptsDroppedFile(L"a/b.svgz"));

  Effect::EffectEvent drop;
  drop.code = Effect::kFileDropped;
  const std::wstring box = TestSupport::widePath(dir / "box.svg");
  drop.argument.pointer = const_cast<wchar_t*>(box.c_str());
  EXPECT_TRUE(f.itemEvent(drop));
  EXPECT_EQ(f.figure.choice, -1);
  EXPECT_EQ(f.getDisplayName(), L"box.svg");
  // One fill: the document takes the figure's colour, over the whole 100 x 100 viewport.
  const auto frame = render(0);
  EXPECT_TRUE(near(frame.at(960 - 48, 540 - 48), kRed));
  EXPECT_TRUE(near(frame.at(960 + 52, 540), kBlack));

  Event::EventService::acquire();
  f.figure.path = TestSupport::widePath(dir / "broken.svg");
  Effect::EffectEvent changed;
  changed.code = Effect::kItemChanged;
  changed.argument.pointer = &f.figure;
  EXPECT_FALSE(f.itemEvent(changed));
  EXPECT_EQ(f.figure.choice, 1);
  EXPECT_TRUE(f.figure.path.empty());
  EXPECT_EQ(f.getDisplayName(), L"円");
  QCoreApplication::processEvents();
  Event::EventService::release();
  const auto calls = boxes.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, L"このファイルには対応していません");
}
