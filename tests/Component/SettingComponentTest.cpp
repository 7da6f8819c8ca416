// The object setting window: sections at the cursor, blocks of an object's chain, values changed
// by sliders, typing and checks on every selected object in one undo step, and the block layout.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "Anchor/AnchorControl.h"
#include "Anchor/AnchorDrag.h"
#include "Component/Setting/EffectItemCheckControl.h"
#include "Component/Setting/EffectItemColorControl.h"
#include "Component/Setting/EffectItemFileControls.h"
#include "Component/Setting/EffectItemSelectControl.h"
#include "Component/Setting/EffectItemTextControls.h"
#include "Component/Setting/SettingHeader.h"
#include "Dialog/AnswerSeam.h"
#include "Dialog/ToolTip.h"
#include "Effect/Control/AnchorEffects.h"
#include "Effect/EffectService.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemFile.h"
#include "Effect/Item/EffectItemMediaFile.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemText.h"
#include "Effect/Script/ScriptEffects.h"
#include "EventLoop.h"
#include "MediaTestSupport.h"
#include "SettingTestSupport.h"
#include "System/Text.h"
#include "TestSupport.h"
#include "Window/Message.h"
#include "Window/ProgramWindow.h"

using namespace SettingTest;

namespace {

double numberAt(const Edit::Object& o, size_t effect, const wchar_t* name, int point = 0)
{
  auto* item = dynamic_cast<Effect::EffectItemNumber*>(o.chain.at(effect)->findItem(name));
  return item ? item->valueAt(point) : -1;
}

// Pixels where two pictures of one size differ, and pixels of one colour.
int differing(const QImage& a, const QImage& b)
{
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

int pixelsOf(const QImage& image, QColor colour)
{
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      n += image.pixelColor(x, y) == colour;
  return n;
}

} // namespace

TEST(SettingSection, CurrentSectionAndPointFollowTheCursor)
{
  // an object 0..99 with mid-points at 30 and 60: sections 0..29, 30..59, 60..99
  Edit::Object o(0, 0, 99);
  o.sections = {30, 60};
  struct Case {
    int frame, mode, section, point;
  };
  const Case cases[] = {
      {0, 2, 0, 0},  {15, 2, 0, 0}, {16, 2, 0, 1}, // past the middle of section 0: point 1, section stays in mode 2
      {16, 0, 1, 1}, {16, 1, 1, 1},                // modes 0 and 1 take the nearest point as the section
      {30, 2, 1, 1},                               // on a mid-point: the section that starts there
      {45, 2, 1, 1}, {46, 2, 1, 2}, {99, 2, 2, 3}, {99, 0, 3, 3},
  };
  for (const Case& c : cases) {
    const auto s = Component::SettingComponent::computeSection(o, c.frame, c.mode);
    EXPECT_EQ(s.count, 3);
    EXPECT_EQ(s.section, c.section) << c.frame << " mode " << c.mode;
    EXPECT_EQ(s.point, c.point) << c.frame << " mode " << c.mode;
  }
  // without mid-points: the second half is point 1 in every mode, section 1 only in modes 0 and 1
  Edit::Object plain(0, 0, 99);
  EXPECT_EQ(Component::SettingComponent::computeSection(plain, 80, 2).section, 0);
  EXPECT_EQ(Component::SettingComponent::computeSection(plain, 80, 2).point, 1);
  EXPECT_EQ(Component::SettingComponent::computeSection(plain, 80, 0).section, 1);
}

TEST(SettingSection, ScrollSlackIsAnEighthWithinOneToFourRows)
{
  EXPECT_EQ(Component::SettingComponent::scrollSlack(100, 24), 24);
  EXPECT_EQ(Component::SettingComponent::scrollSlack(400, 24), 50);
  EXPECT_EQ(Component::SettingComponent::scrollSlack(2000, 24), 96);
}

// What the window shows after a switch is what it paints over a cleared panel: no row of an
// earlier object stays below the new ones, and the panel covers all of its rectangle.
TEST(SettingWindow, SwitchingObjectsLeavesNoRowsOfTheEarlierOne)
{
  Fixture f;
  auto image = f.add(L"画像ファイル", 0);
  auto movie = f.add(L"動画ファイル", 1);
  auto audio = f.add(L"音声ファイル", 2);
  QImage& buffer = f.s.service->backBuffer();
  auto shown = [&] {
    const Window::Rect& r = f.window->clientRect;
    return buffer.copy(r.x, r.y, r.width, r.height);
  };
  auto repainted = [&] {
    const Window::Rect& r = f.window->clientRect;
    {
      QPainter painter(&buffer);
      painter.fillRect(r.x, r.y, r.width, r.height, Qt::magenta);
    }
    f.window->procPaint();
    return shown();
  };
  const std::pair<const char*, std::shared_ptr<Edit::Object>> steps[] = {
      {"image", image}, {"movie", movie}, {"audio", audio}, {"image again", image}, {"none", nullptr}};
  for (const auto& [name, object] : steps) {
    f.edit->setFocusObject(object);
    f.window->setTarget(object);
    ASSERT_EQ(f.window->blocks.empty(), object == nullptr) << name;
    const QImage before = shown();
    const QImage after = repainted();
    EXPECT_EQ(pixelsOf(after, Qt::magenta), 0) << name;
    EXPECT_EQ(differing(before, after), 0) << name;
  }
}

TEST(SettingWindow, BlocksOfTheChainAndNoBlockWithoutTarget)
{
  Fixture f;
  EXPECT_TRUE(f.window->blocks.empty());
  EXPECT_FALSE(f.window->header->presetButton->enabled);
  auto image = f.add(L"画像ファイル", 0);
  image->initializeEffect(L"座標", nullptr);
  f.focus(image);
  // the input and its output share one block, the filter has its own
  ASSERT_EQ(f.window->blocks.size(), 2u);
  EXPECT_EQ(f.window->blocks[0]->effect, image->chain[0]);
  EXPECT_EQ(f.window->blocks[0]->secondEffect, image->chain[1]);
  EXPECT_EQ(f.window->blocks[1]->effect, image->chain[2]);
  EXPECT_TRUE(f.window->header->presetButton->enabled);
  // the output's rows come first: its X is a number row with the item's range and the filter
  auto* x = f.row<Component::EffectItemNumberControl>(L"X");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->startSlider->minimum, -10000000);
  EXPECT_EQ(x->startSlider->maximum, 10000000);
  EXPECT_EQ(x->startSlider->scale, 100);
  EXPECT_EQ(x->startSlider->edit->filter, Control::SliderInputControl::kArithmeticFilter);
  // blocks are stacked one under the other
  EXPECT_EQ(f.window->blocks[1]->anchorY, f.window->blocks[0]->anchorH);
  EXPECT_EQ(f.window->contentHeight, f.window->blocks[0]->anchorH + f.window->blocks[1]->anchorH);
  f.focus(nullptr);
  EXPECT_TRUE(f.window->blocks.empty());
}

TEST(SettingWindow, SliderDragChangesEverySelectedObjectInOneStep)
{
  Fixture f;
  f.window->settings.SliderMoveMode = 0; // one unit of 1.0 per pixel
  auto a = f.add(L"画像ファイル", 0), b = f.add(L"画像ファイル", 1), c = f.add(L"画像ファイル", 2);
  // a figure has the same output at the same position; a movie's output is another effect
  auto figure = f.add(L"図形", 3), movie = f.add(L"動画ファイル", 4);
  for (const auto& o : {a, b, c, figure, movie})
    f.select(o);
  f.focus(a);
  auto* x = f.row<Component::EffectItemNumberControl>(L"X");
  ASSERT_NE(x, nullptr);
  const size_t before = f.undoSteps();
  auto& body = *x->startSlider->button;
  const int px = body.full.x + body.full.width / 2, py = body.full.y + body.full.height / 2;
  f.s.now += 1000;
  WindowTest::drag(f.win(), px, py, px + 20, py);
  const double moved = numberAt(*a, 1, L"X");
  EXPECT_GT(moved, 0.0);
  EXPECT_EQ(numberAt(*b, 1, L"X"), moved);
  EXPECT_EQ(numberAt(*c, 1, L"X"), moved);
  EXPECT_EQ(numberAt(*figure, 1, L"X"), moved);
  EXPECT_EQ(numberAt(*movie, 1, L"X"), 0.0);
  ASSERT_EQ(f.undoSteps(), before + 1);
  Undo::UndoService::Get()->undo();
  for (const auto& o : {a, b, c})
    EXPECT_EQ(numberAt(*o, 1, L"X"), 0.0);
}

TEST(SettingWindow, TypedValueIsOneStepAndExpressionsAreEvaluatedOrRefused)
{
  Fixture f;
  auto a = f.add(L"画像ファイル", 0);
  f.focus(a);
  auto* x = f.row<Component::EffectItemNumberControl>(L"X");
  ASSERT_NE(x, nullptr);
  const size_t before = f.undoSteps();
  auto& body = *x->startSlider->button;
  f.s.now += 1000;
  WindowTest::press(f.win(), body.full.x + 10, body.full.y + 5);
  WindowTest::release(f.win(), body.full.x + 10, body.full.y + 5);
  ASSERT_TRUE(x->startSlider->edit->focused);
  WindowTest::key(f.win(), Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
  for (QChar ch : QStringLiteral("12,5"))
    WindowTest::key(f.win(), Qt::Key_unknown, Qt::NoModifier, QString(ch));
  WindowTest::key(f.win(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  EXPECT_DOUBLE_EQ(numberAt(*a, 1, L"X"), 12.0); // the comma is typed and ends the number
  EXPECT_EQ(f.undoSteps(), before + 1);
  Undo::UndoService::Get()->undo();
  EXPECT_DOUBLE_EQ(numberAt(*a, 1, L"X"), 0.0);
}

TEST(SettingWindow, CheckWritesTheSameItemOfOtherSelectedObjects)
{
  Fixture f;
  auto a = f.add(L"画像ファイル", 0), b = f.add(L"画像ファイル", 1);
  for (const auto& o : {a, b})
    o->initializeEffect(L"反転", nullptr);
  for (const auto& o : {a, b})
    f.select(o);
  f.focus(a);
  ASSERT_EQ(f.window->blocks.size(), 2u);
  Component::EffectItemCheckControl* check = nullptr;
  for (const auto& control : f.window->blocks[1]->itemControls)
    if (!check)
      check = dynamic_cast<Component::EffectItemCheckControl*>(control.get());
  ASSERT_NE(check, nullptr);
  const std::wstring name = check->item->name;
  const size_t before = f.undoSteps();
  check->applyCheck(true);
  auto value = [&](const Edit::Object& o) {
    return dynamic_cast<Effect::EffectItemCheck*>(o.chain[2]->findItem(name))->value;
  };
  EXPECT_EQ(value(*a), 1);
  EXPECT_EQ(value(*b), 1);
  EXPECT_EQ(f.undoSteps(), before + 1);
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(value(*a), 0);
  EXPECT_EQ(value(*b), 0);
}

// Items an effect switches off have no row, and the window is built again when a choice switches
// them: each kind of scene change shows its own items, text its per-character pair.
TEST(SettingWindow, SwitchedOffItemsHaveNoRowUntilAChoiceSwitchesThemOn)
{
  Fixture f;
  const auto rows = [&](std::initializer_list<const wchar_t*> names) {
    std::wstring shown;
    for (const wchar_t* name : names)
      if (f.row(name))
        shown += std::wstring(shown.empty() ? L"" : L" ") + name;
    return System::wideToUtf8(shown);
  };
  auto change = f.add(L"シーンチェンジ", 0);
  f.focus(change);
  const auto switched = {L"角度", L"分割数", L"ぼかし", L"縦方向", L"反転", L"縦横比固定"};
  EXPECT_EQ(rows(switched), "");
  const struct {
    int kind;
    const char* shown;
  } kinds[] = {{5, "角度 反転"},
               {3, "分割数 縦方向 反転"},
               {4, "分割数 縦方向"},
               {6, "縦方向 反転"},
               {8, "反転"},
               {13, "反転 縦横比固定"},
               {12, ""}};
  for (const auto& k : kinds) {
    auto* kind = f.row<Component::EffectItemSelectControl>(L"種類");
    ASSERT_NE(kind, nullptr) << k.kind;
    kind->selectValue(k.kind);
    f.s.layout();
    EXPECT_EQ(rows(switched), k.shown) << "kind " << k.kind;
  }

  auto text = f.add(L"テキスト", 1);
  f.focus(text);
  EXPECT_EQ(rows({L"自動スクロール", L"移動座標上に表示"}), "自動スクロール");
  for (bool on : {true, false}) {
    auto* perCharacter = f.row<Component::EffectItemCheckControl>(L"文字毎に個別オブジェクト");
    ASSERT_NE(perCharacter, nullptr);
    perCharacter->applyCheck(on);
    f.s.layout();
    EXPECT_EQ(rows({L"自動スクロール", L"移動座標上に表示"}), on ? "移動座標上に表示" : "自動スクロール");
  }
}

TEST(SettingWindow, EvenSpacingOfMidPoints)
{
  Fixture f;
  auto a = f.add(L"画像ファイル", 0, 0, 99);
  a->sections = {3, 4, 90};
  Component::SettingHeader::changeSectionSpaceEvenly(a);
  EXPECT_EQ(a->sections, (std::vector<int>{25, 50, 75}));
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(a->sections, (std::vector<int>{3, 4, 90}));
}

TEST(SettingGauge, PositionsFramesAndPointHits)
{
  Fixture f;
  auto a = f.add(L"画像ファイル", 0, 100, 199);
  a->sections = {50};
  f.focus(a);
  auto& g = *f.window->header->gauge;
  ASSERT_EQ(g.length, 100);
  const int w = g.trackWidth();
  ASSERT_GT(w, 20);
  EXPECT_EQ(g.offsetAt(g.margin), 0);
  EXPECT_EQ(g.offsetAt(g.margin + w - 1), 99);
  EXPECT_EQ(g.xOfFrame(100), 0);
  EXPECT_EQ(g.xOfFrame(199), w - 1);
  EXPECT_EQ(g.xOfFrame(200), -1);
  // within 8 pixels of the mid-point: that point; far from every point: none
  const int mid = g.margin + g.xOfFrame(150);
  EXPECT_EQ(g.hitTestPoint(mid + 3), 1);
  EXPECT_EQ(g.hitTestPoint(g.margin), 0);
  EXPECT_EQ(g.hitTestPoint(g.margin + w / 4), -1);
  // a one-frame object maps everything to its start
  g.setObject(a, 100, 1);
  EXPECT_EQ(g.offsetAt(g.margin + 40), 0);
  EXPECT_EQ(g.xOfFrame(100), 0);
}

TEST(SettingItems, ColourTextsAndOutline)
{
  Effect::EffectItemColor c(nullptr, L"色", 0, 255, 128);
  EXPECT_EQ(Component::EffectItemColorControl::hexText(c), L"00ff80");
  EXPECT_EQ(Component::EffectItemColorControl::infoText(c), L"0,255,128");
  uint8_t r, g, b;
  EXPECT_TRUE(Component::EffectItemColorControl::parseHex(L" 00FF80 ", r, g, b));
  EXPECT_EQ(int(g), 255);
  EXPECT_FALSE(Component::EffectItemColorControl::parseHex(L"zzzzzz", r, g, b));
  EXPECT_FALSE(Component::EffectItemColorControl::parseHex(L"", r, g, b));
  c.red = c.green = c.blue = 0;
  EXPECT_NEAR(Component::EffectItemColorControl::outlineGrey(c), 0.66f, 1e-6);
  c.red = c.green = c.blue = 255;
  EXPECT_NEAR(Component::EffectItemColorControl::outlineGrey(c), 0.34f, 1e-5);
}

TEST(SettingItems, TypedHexColourReachesEverySelectedObjectAndOtherLettersChangeNothing)
{
  Fixture f;
  auto a = f.add(L"図形", 0), b = f.add(L"図形", 1);
  f.select(a);
  f.select(b);
  f.focus(a);
  auto* row = f.row<Component::EffectItemColorControl>(L"色");
  ASSERT_NE(row, nullptr);
  auto rgb = [](const Edit::Object& o) {
    auto* c = dynamic_cast<Effect::EffectItemColor*>(o.chain.at(0)->findItem(L"色"));
    return c ? Media::RGB8{c->red, c->green, c->blue}.toString() : "none";
  };
  const std::string before = rgb(*a);
  const std::wstring shown = row->hex->valueText;
  const size_t steps = f.undoSteps();
  // only hexadecimal digits are taken: letters beyond f neither recolour nor leave an undo step
  typeInto(f, *row->hex->button, "zzzzzz");
  EXPECT_EQ(rgb(*a), before);
  EXPECT_EQ(rgb(*b), before);
  EXPECT_EQ(row->hex->valueText, shown);
  EXPECT_EQ(f.undoSteps(), steps);
  typeInto(f, *row->hex->button, "00ff80");
  EXPECT_EQ(rgb(*a), "00ff80");
  EXPECT_EQ(rgb(*b), "00ff80");
  EXPECT_EQ(row->info->text, L"0,255,128");
  EXPECT_EQ(f.undoSteps(), steps + 1);
}

namespace {

// A filter with one multi-line text item, placed on an object by hand.
class TextFilter : public Effect::EffectBase {
public:
  TextFilter() : EffectBase(L"テキスト効果", Effect::EffectType::Filter, Effect::MediaType::Video) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<TextFilter>(); }
  Effect::EffectItemText text{&items, L"テキスト", L"abc"};
};

} // namespace

TEST(SettingItems, TypingIsOneUndoStepPerBurstAndUndoShowsASameLengthChange)
{
  Fixture f;
  auto a = f.add(L"画像ファイル", 0);
  auto filter = std::make_shared<TextFilter>();
  a->chain.push_back(filter);
  f.focus(a);
  auto* row = f.row<Component::EffectItemTextControl>(L"テキスト", 1);
  ASSERT_NE(row, nullptr);
  const size_t before = f.undoSteps();
  // three keystrokes in a burst, the last one an emoji (a surrogate pair in the editor)
  for (const QString& t : {QStringLiteral("abcd"), QStringLiteral("abcde"), QStringLiteral("abcde\U0001F600")}) {
    row->edit->text = t;
    row->edit->onChange(row->edit.get());
  }
  EXPECT_EQ(filter->text.text, L"abcde\U0001F600");
  EXPECT_EQ(f.undoSteps(), before + 1);
  EXPECT_TRUE(Undo::UndoService::Get()->undoText(&filter->text));
  EXPECT_EQ(filter->text.text, L"abc");
  row->procPaint();
  EXPECT_EQ(row->edit->text, QStringLiteral("abc"));
  // a change of the same length made elsewhere shows too
  filter->text.text = L"xyz";
  row->procPaint();
  EXPECT_EQ(row->edit->text, QStringLiteral("xyz"));
}

TEST(SettingWindow, RebuildDuringAGestureKeepsTheRowUntilItReturnsAndCommitsTheStep)
{
  Fixture f;
  auto a = f.add(L"画像ファイル", 0);
  f.focus(a);
  auto* x = f.row<Component::EffectItemNumberControl>(L"X");
  ASSERT_NE(x, nullptr);
  const size_t before = f.undoSteps();
  auto& slider = *x->startSlider;
  slider.onBeginChange(&slider);
  slider.setValue(7);
  slider.onChange(&slider);
  // a rebuild while the gesture is open: the old row is out of the window but still alive
  int edited = 0;
  Event::EventService::Get()->objectEdited.add(&edited, [&](const std::shared_ptr<Edit::Object>& o) {
    if (!o)
      ++edited;
  });
  f.window->settings.SectionViewMode = 0;
  f.window->refreshOptions();
  EXPECT_NE(f.row<Component::EffectItemNumberControl>(L"X"), x);
  EXPECT_TRUE(x->gestureOpen());
  f.window->dropRetired(); // the next turn of the loop: the row goes and commits its gesture
  EXPECT_EQ(f.undoSteps(), before + 1);
  EXPECT_EQ(numberAt(*a, 1, L"X"), 7.0);
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(numberAt(*a, 1, L"X"), 0.0);
  Event::EventService::Get()->removeListener(&edited);
}

TEST(SettingWindow, GroupLabelPressFoldsItsItemsWithoutAnEdit)
{
  Fixture f;
  auto a = f.add(L"画像ファイル", 0);
  f.focus(a);
  ASSERT_NE(f.row(L"X"), nullptr);
  Component::EffectItemBaseControl* label = f.row(L"描画");
  ASSERT_NE(label, nullptr);
  const size_t before = f.undoSteps();
  const int x = label->visible.x + label->visible.width / 2, y = label->visible.y + label->visible.height / 2;
  f.s.now += 1000;
  WindowTest::press(f.win(), x, y);
  WindowTest::release(f.win(), x, y);
  EXPECT_EQ(f.row(L"X"), nullptr); // folded: the group's rows are left out
  ASSERT_NE(f.row(L"描画"), nullptr);
  EXPECT_EQ(f.undoSteps(), before);
  QCoreApplication::processEvents(); // the old rows go now
  f.window->blocks[0]->rebuildItemControls();
  f.row(L"描画")->clickCallback();
  EXPECT_NE(f.row(L"X"), nullptr);
}

namespace {

class FileFilter : public Effect::EffectBase {
public:
  FileFilter() : EffectBase(L"ファイル効果", Effect::EffectType::Filter, Effect::MediaType::Video) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<FileFilter>(); }
  Effect::EffectItemFile file{&items, L"ファイル", L"", L""};
};

} // namespace

TEST(SettingItems, FileRowsShowNamesAndTakePathsWithVariablesExpanded)
{
  Fixture f;
  auto a = f.add(L"画像ファイル", 0);
  a->chain.push_back(std::make_shared<FileFilter>());
  f.focus(a);
  auto* file = dynamic_cast<Component::EffectItemFileControl*>(f.window->blocks[1]->findFileItemControl());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->value->text, L"未選択");
  EXPECT_FALSE(file->value->showPredicate());
  const size_t before = f.undoSteps();
  file->updateFile(L"%AppData%/pictures/cat.png");
  const std::wstring stored = file->item->path;
  EXPECT_EQ(stored.find(L"%AppData%"), std::wstring::npos);
  EXPECT_EQ(file->value->text, L"cat.png");
  EXPECT_TRUE(file->value->showPredicate());
  EXPECT_EQ(f.undoSteps(), before + 1);
  file->value->onClear(); // the clear icon empties the path again
  EXPECT_TRUE(file->item->path.empty());
  EXPECT_EQ(file->value->text, L"未選択");
  // the scenes offered never hold the root scene or the current one
  EXPECT_TRUE(Component::offeredScenes().empty());
}

// Choosing a file the readers refuse leaves the file row as it was, with the refusal in a box.
TEST(SettingItems, ARefusedFileChoiceKeepsTheEarlierFile)
{
  Fixture f;
  MediaTest::Services services;
  Dialog::AnswerSeam answers;
  TestSupport::TempDir dir;
  const auto good = MediaTest::ffmpegFiles(
      "-f lavfi -i color=c=red:size=48x32:rate=25 -f lavfi -i sine=frequency=440:sample_rate=22050",
      {{"choice-movie.avi", "-frames:v 3 -t 0.12 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le"},
       {"choice-still.png", "-frames:v 1"}});
  TestSupport::writeFile(dir / "broken.avi", "RIFF....AVI damaged");
  TestSupport::writeFile(dir / "broken.png", "not a picture");
  const struct {
    const wchar_t* effect;
    std::wstring earlier, refused;
  } cases[] = {{L"動画ファイル", MediaTest::wide(good[0]), MediaTest::wide(dir / "broken.avi")},
               {L"画像ファイル", MediaTest::wide(good[1]), MediaTest::wide(dir / "broken.png")}};
  int layer = 0;
  for (const auto& c : cases) {
    auto o = f.add(c.effect, layer++, 0, 49);
    f.focus(o);
    const auto file = [&] { return f.row<Component::EffectItemFileControl>(L"ファイル"); };
    ASSERT_NE(file(), nullptr) << c.effect;
    file()->updateFile(c.earlier);
    ASSERT_EQ(file()->item->path, c.earlier) << c.effect;
    const int length = o->endFrame - o->startFrame;
    answers.clear();
    file()->updateFile(c.refused);
    EXPECT_EQ(file()->item->path, c.earlier) << c.effect;
    EXPECT_EQ(file()->value->text, std::filesystem::path(c.earlier).filename().wstring()) << c.effect;
    EXPECT_EQ(o->endFrame - o->startFrame, length) << c.effect;
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return !answers.calls().empty(); }, 2000)) << c.effect;
    EXPECT_EQ(answers.calls()[0].text.rfind(L"このファイルには対応していません\n\n" + c.refused + L"\n", 0), 0u)
        << c.effect;
    if (auto* movie = dynamic_cast<Effect::MovieLoad*>(o->chain[0].get()))
      EXPECT_EQ(movie->withAudio.value, 1) << "the earlier file's sound is still known";
  }
}

// A picture dropped on the partial filter's block becomes its mask (the mask select row takes it,
// as in マスク and ディスプレイスメントマップ); a file the image readers do not take is refused.
TEST(SettingItems, AnImageDroppedOnAMaskTakingBlockBecomesItsMask)
{
  Fixture f;
  MediaTest::Services services;
  TestSupport::TempDir dir;
  const std::wstring text = MediaTest::wide(dir / "notes.txt"), picture = MediaTest::wide(dir / "mask.png");
  auto part = f.add(L"部分フィルタ", 0);
  auto image = f.add(L"画像ファイル", 1);
  for (const wchar_t* filter : {L"マスク", L"ディスプレイスメントマップ"})
    image->chain.insert(image->chain.end() - 1, Effect::EffectService::Get()->createEffect(filter));
  const struct {
    std::shared_ptr<Edit::Object> object;
    size_t block;
  } cases[] = {{part, 0}, {image, 1}, {image, 2}};
  for (const auto& c : cases) {
    f.focus(c.object);
    f.window->dropRetired();
    Component::EffectSetting& block = *f.window->blocks.at(c.block);
    const std::wstring name = block.effect->getDisplayName();
    // dropped in the window on the block's header
    const Window::Rect& at = block.header->visible;
    const auto drop = [&](const std::wstring& path) {
      return WindowTest::drop(f.win(), at.x + at.width / 3, at.y + at.height / 2, {path});
    };
    Window::DropRecord over;
    over.files = {MediaTest::wide(dir / "MASK.PNG")};
    EXPECT_TRUE(block.procDragOver(0, 0, over)) << name << ": the extension in any case";
    EXPECT_FALSE(drop(text)) << name;
    const size_t steps = f.undoSteps();
    EXPECT_TRUE(drop(picture)) << name;
    const auto* mask = dynamic_cast<const Effect::EffectItemMaskSelect*>(block.findFileItemControl()->getItem());
    ASSERT_NE(mask, nullptr) << name;
    EXPECT_EQ(mask->source, picture) << name;
    EXPECT_EQ(mask->figure, -1) << name;
    EXPECT_EQ(f.undoSteps(), steps + 1) << name;
  }
}

TEST(SettingItems, WaveformFileRowNamesTheScenesSoundWhileEmpty)
{
  Fixture f;
  auto wave = f.add(L"音声波形表示", 0);
  f.focus(wave);
  auto* file = dynamic_cast<Component::EffectItemFileControl*>(f.window->blocks[0]->findFileItemControl());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->value->text, L"現在のシーンの音声");
  EXPECT_FALSE(file->value->showPredicate());
}

TEST(SettingWindow, SectionHandlesFollowTheWindowAndAPressSelectsTheirSection)
{
  {
    Fixture f;
    auto o = f.add(L"図形", 1, 0, 99);
    o->sections = {30, 60};
    auto other = f.add(L"図形", 2, 0, 99);
    f.focus(o);
    EXPECT_EQ(Effect::AnchorEffectBase::settingObject().load(), o.get());
    EXPECT_EQ(Anchor::AnchorControl::settingSection()().section, 0);
    int calls = 0, last = -1;
    Event::EventService::Get()->settingSection.add(&calls, [&](int s) {
      ++calls;
      last = s;
    });
    // A press on the handle of point 2 (frame 60) selects the section that starts there; the
    // handles follow, and list 5 is called once with it.
    Anchor::AnchorDrag press;
    press.object = o;
    press.effect = o->chain[1];
    press.id = 2;
    press.event = Anchor::AnchorDrag::Press;
    EXPECT_TRUE(press.effect->anchorEvent(press));
    EXPECT_EQ(f.window->currentSection, 2);
    EXPECT_EQ(Anchor::AnchorControl::settingSection()().section, 2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(last, 2);
    // Pressed again, or a handle of an object the window does not show: nothing changes.
    press.effect->anchorEvent(press);
    press.object = other;
    press.id = 1;
    press.effect->anchorEvent(press);
    EXPECT_EQ(f.window->currentSection, 2);
    EXPECT_EQ(calls, 1);
    Event::EventService::Get()->removeListener(&calls);
  }
  EXPECT_FALSE(Effect::AnchorEffectBase::selectSettingSection());
  EXPECT_FALSE(Anchor::AnchorControl::settingSection());
  EXPECT_EQ(Effect::AnchorEffectBase::settingObject().load(), nullptr);
}

TEST(SettingWindow, FileRowsAndTheSceneRowShowTheirPopupWhenTheMouseRests)
{
  Fixture f;
  std::vector<std::wstring> tips;
  Dialog::setToolTipPresenter([&](const std::wstring& text, int timeout) {
    tips.push_back(text);
    EXPECT_EQ(timeout, -1); // gone at the next move
  });
  const auto rest = [&](Component::EffectItemBaseControl* row, int x) {
    f.s.now += 1000;
    WindowTest::move(f.win(), row->visible.x + x, row->visible.y + row->visible.height / 2);
    Window::Message hover;
    hover.id = Window::WM_MOUSEHOVER;
    f.s.main()->send(hover);
  };

  // A script with a file item: over its value field the path shows.
  auto prototype = std::make_shared<Effect::ScriptFilter>(L"pick");
  prototype->loadScript({L"pick", "--file@f:Picture\n--track0:X,0,100,0\n"}, L"/tmp", nullptr, nullptr);
  auto script = std::dynamic_pointer_cast<Effect::ScriptFilter>(prototype->create());
  script->findFileItem()->setFilePath(L"/tmp/pictures/a.png");
  auto image = f.add(L"図形", 0);
  image->chain.push_back(script);
  f.focus(image);
  auto* file = f.row<Component::EffectItemFileControl>(L"Picture", 1);
  ASSERT_NE(file, nullptr);
  rest(file, file->visible.width - 20);
  EXPECT_EQ(tips, std::vector<std::wstring>{L"/tmp/pictures/a.png"});
  // Other rows have no popup.
  tips.clear();
  rest(f.row(L"X", 1), f.row(L"X", 1)->visible.width - 20);
  EXPECT_TRUE(tips.empty());
  // Rows built again (a fold and an unfold) keep it.
  Control::IconButtonControl& fold = *f.window->blocks.at(1)->header->fold;
  fold.onClick(&fold);
  fold.onClick(&fold);
  QCoreApplication::processEvents(); // the old rows go now
  file = f.row<Component::EffectItemFileControl>(L"Picture", 1);
  ASSERT_NE(file, nullptr);
  rest(file, file->visible.width - 20);
  EXPECT_EQ(tips, std::vector<std::wstring>{L"/tmp/pictures/a.png"});
  tips.clear();

  // The scene input's scene row shows the chosen scene's information.
  auto other = std::make_shared<Edit::Scene>(1, 0);
  f.edit->getProject().scenes[1] = other;
  auto sceneObject = f.add(L"シーン", 1);
  dynamic_cast<Effect::SceneLoad&>(*sceneObject->chain[0]).scene.value = 1;
  f.focus(sceneObject);
  QCoreApplication::processEvents(); // the rows of the image go now
  auto* sceneRow = f.row(L"シーン");
  ASSERT_NE(sceneRow, nullptr);
  rest(sceneRow, sceneRow->visible.width - 20);
  EXPECT_EQ(tips, std::vector<std::wstring>{other->makeInformationText()});

  // A file input's file row shows its media information (here only the path: nothing opens it).
  tips.clear();
  auto picture = f.add(L"画像ファイル", 2);
  dynamic_cast<Effect::ImageLoad&>(*picture->chain[0]).file.path = L"/tmp/pictures/missing.png";
  f.focus(picture);
  QCoreApplication::processEvents();
  auto* fileRow = f.row(L"ファイル");
  ASSERT_NE(fileRow, nullptr);
  rest(fileRow, fileRow->visible.width - 20);
  EXPECT_EQ(tips, std::vector<std::wstring>{L"/tmp/pictures/missing.png"});
  Dialog::setToolTipPresenter(nullptr);
}
