// The colour setting window: the circle's colours and picks, the keep-hue rules of the current
// colour, writes into the target and the other selected objects, one undo step per change or
// gesture, the swatch swap, the palette grid, and what survives a rebuild of the window.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "Component/ColorSetting/ColorSetting.h"
#include "Component/ColorSetting/EffectColorCircleControl.h"
#include "Component/ColorSetting/EffectColorInputControls.h"
#include "Component/ColorSetting/EffectColorPaletteControl.h"
#include "Component/ColorSetting/EffectColorPreviewControl.h"
#include "Component/ColorSetting/EffectColorSettingComponent.h"
#include "Component/Setting/EffectItemColorControl.h"
#include "Component/Status/WindowTitleControl.h"
#include "Control/SliderInputControl.h"
#include "Control/TextControl.h"
#include "Dialog/AnswerSeam.h"
#include "Dialog/DialogSeam.h"
#include "DialogTestSupport.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Preset/Palette.h"
#include "SettingTestSupport.h"
#include "System/File.h"
#include "System/FileName.h"
#include "TestSupport.h"

using namespace SettingTest;
using Circle = Component::EffectColorCircleControl;

namespace {

std::string bytes(const Media::ColorF& c) { return Media::colorToRGB8(c).toString(); }
std::string bytes(const Effect::EffectItemColor& c) { return Media::RGB8{c.red, c.green, c.blue}.toString(); }

struct ColorFixture : Fixture {
  ColorFixture()
  {
    panel = &Component::EffectColorSettingComponent::createInstance();
    panel->procShow(true);
    s.layout();
    object = add(L"図形", 0);
    edit->setFocusObject(object);
  }
  ~ColorFixture() { Component::EffectColorSettingComponent::destroyInstance(); }
  Effect::EffectItemColor& color(const std::shared_ptr<Edit::Object>& o)
  {
    for (Effect::EffectItem* item : o->chain.front()->items)
      if (item->kind == Effect::EffectItemKind::Color)
        return *static_cast<Effect::EffectItemColor*>(item);
    throw std::runtime_error("no colour item");
  }
  Component::EffectColorSettingComponent& w() { return Component::EffectColorSettingComponent::getInstance(); }
  // A point of a control, in the window's coordinates.
  QPoint at(const Window::WindowControl& c, int x, int y) const { return {c.full.x + x, c.full.y + y}; }
  // The steps that undo can reach.
  size_t undoable()
  {
    const auto& h = scene().undoHistory;
    return h.steps.size() - std::min(h.position, h.steps.size());
  }
  // What a drag on the circle writes at a point of the control.
  std::string ringPick(int x, int y)
  {
    Media::HSV hsv = w().currentHsv;
    EXPECT_TRUE(Circle::positionToHsv(w().circle->g, Circle::Ring, x, y, w().ColorCircleAngle, hsv));
    return bytes(Media::hsvToRgb(hsv));
  }
  Component::EffectColorSettingComponent* panel;
  std::shared_ptr<Edit::Object> object;
};

} // namespace

TEST(ColorCircle, GeometryAndTooSmallCircles)
{
  const Circle::Geometry g = Circle::geometry(202, 210);
  EXPECT_EQ(g.C, 200);
  EXPECT_EQ(g.R, 25);
  EXPECT_EQ(g.N, 102); // trunc(150 * 0.70710677) - 4
  EXPECT_EQ(g.O, 49);
  EXPECT_EQ(g.x0, 1);
  EXPECT_EQ(g.y0, 5);
  // 12 x 12 leaves a one-pixel square, whose picks would divide by zero: nothing is shown or hit
  for (int side : {0, 3, 12}) {
    const Circle::Geometry tiny = Circle::geometry(side, side);
    EXPECT_EQ(tiny.C, 0) << side;
    EXPECT_TRUE(Circle::renderRing(tiny, 60).isNull());
    EXPECT_TRUE(Circle::renderSquare(tiny, 0.5f).isNull());
    Media::HSV hsv{0.25f, 0.5f, 0.5f};
    for (auto part : {Circle::Ring, Circle::Square}) {
      EXPECT_FALSE(Circle::positionToHsv(tiny, part, side / 2, side / 2, 60, hsv));
      EXPECT_EQ(Circle::hitPart(tiny, side / 2, side / 2), Circle::None);
    }
    EXPECT_FLOAT_EQ(hsv.h, 0.25f);
  }
  EXPECT_GT(Circle::geometry(16, 16).C, 0); // the smallest circle that has a square to pick in
}

TEST(ColorCircle, PicksAndImageAgreeOnTheColourAtEachPoint)
{
  const Circle::Geometry g = Circle::geometry(202, 202); // C 200, centre (101, 101) in the control
  // Ring picks at the top, right, bottom and left for two top angles; the ring image's pixel at
  // the middle of the band has the same hue.
  struct Case {
    int angle, x, y;
    const char* rgb; // the full colour of the picked hue
  };
  const Case cases[] = {
      {60, 101, 14, "ffff00"}, {60, 188, 101, "00ff80"}, {60, 101, 188, "0000ff"}, {60, 14, 101, "ff0080"},
      {0, 101, 14, "ff0000"},  {0, 188, 101, "80ff00"},  {0, 101, 188, "00ffff"},  {120, 101, 14, "00ff00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angle << " at " << c.x << "," << c.y);
    Media::HSV hsv{0.9f, 1.0f, 1.0f};
    ASSERT_TRUE(Circle::positionToHsv(g, Circle::Ring, c.x, c.y, c.angle, hsv));
    EXPECT_EQ(bytes(Media::hsvToRgb(hsv)), c.rgb);
    const QImage ring = Circle::renderRing(g, c.angle);
    const QColor px = ring.pixelColor(c.x - g.x0, c.y - g.y0);
    EXPECT_EQ(px.alpha(), 255);
    const Media::RGB8 expected = Media::colorToRGB8(Media::hsvToRgb(hsv));
    EXPECT_NEAR(px.red(), expected.r, 8);
    EXPECT_NEAR(px.green(), expected.g, 8);
    EXPECT_NEAR(px.blue(), expected.b, 8);
  }
  // the centre of the ring leaves the hue; the inside and outside are transparent
  Media::HSV hsv{0.3f, 1, 1};
  EXPECT_FALSE(Circle::positionToHsv(g, Circle::Ring, 101, 101, 60, hsv));
  EXPECT_FLOAT_EQ(hsv.h, 0.3f);
  const QImage ring = Circle::renderRing(g, 60);
  EXPECT_EQ(ring.pixelColor(100, 100).alpha(), 0);
  EXPECT_EQ(ring.pixelColor(0, 0).alpha(), 0);

  // The square: saturation across, value down, clamped outside; its image runs from white and
  // the full hue at the top to black at the bottom.
  const int left = g.x0 + g.O, top = g.y0 + g.O, last = g.N - 1;
  struct Point {
    int x, y;
    float s, v;
  };
  for (const Point& p : {Point{left, top, 0, 1}, Point{left + last, top, 1, 1}, Point{left, top + last, 0, 0},
                         Point{left - 40, top + last + 40, 0, 0}, Point{left + last * 2, top - 9, 1, 1}}) {
    Media::HSV sv{0.5f, 0.5f, 0.5f};
    ASSERT_TRUE(Circle::positionToHsv(g, Circle::Square, p.x, p.y, 60, sv));
    EXPECT_FLOAT_EQ(sv.s, p.s) << p.x << "," << p.y;
    EXPECT_FLOAT_EQ(sv.v, p.v) << p.x << "," << p.y;
    EXPECT_FLOAT_EQ(sv.h, 0.5f);
  }
  const QImage square = Circle::renderSquare(g, 1.0f / 3.0f);
  EXPECT_EQ(square.pixelColor(0, 0), QColor(255, 255, 255));
  EXPECT_EQ(square.pixelColor(last, 0), QColor(0, 255, 0));
  EXPECT_EQ(square.pixelColor(0, last), QColor(0, 0, 0));
  EXPECT_EQ(square.pixelColor(last, last), QColor(0, 0, 0));

  // hits: the band, the square, neither; a point as far from both picks the square
  EXPECT_EQ(Circle::hitPart(g, 101, 14), Circle::Ring);
  EXPECT_EQ(Circle::hitPart(g, 101, 101), Circle::Square);
  EXPECT_EQ(Circle::hitPart(g, 1, 1), Circle::None);
}

TEST(ColorWindow, KeepsHueForGreysAndIgnoresChangesBelowAByte)
{
  ColorFixture f;
  auto& w = f.w();
  w.setCurrentColor({1, 0, 0, 1});
  w.setCurrentColor({0.5f, 0.5f, 0.5f, 1}); // grey: the hue stays, saturation becomes 0
  EXPECT_FLOAT_EQ(w.currentHsv.h, 0.0f);
  w.setCurrentColor({0, 0.5f, 1, 1});
  const Media::HSV blue = w.currentHsv;
  w.setCurrentColor({0, 0, 0, 1}); // black keeps hue and saturation
  EXPECT_FLOAT_EQ(w.currentHsv.h, blue.h);
  EXPECT_FLOAT_EQ(w.currentHsv.s, blue.s);
  EXPECT_FLOAT_EQ(w.currentHsv.v, 0.0f);
  w.currentHsv = {0.7f, 0.3f, 0.0f};
  w.setCurrentColor({0.001f, 0.0f, 0.0f, 1}); // the same bytes: nothing changes
  EXPECT_FLOAT_EQ(w.currentHsv.h, 0.7f);
  EXPECT_FLOAT_EQ(w.currentColor.r, 0.0f);
  // 0.5 of a byte rounds away from zero
  w.setCurrentColor({0.5f / 255.0f + 0.5f, 0, 0, 1});
  EXPECT_EQ(bytes(w.currentColor), "800000");
}

// Showing the window takes no target of its own: hidden, it drops its target at the next focus
// change and comes back without one until the focus changes again.
TEST(ColorWindow, AWindowHiddenWithoutATargetComesBackWithoutOne)
{
  ColorFixture f;
  ASSERT_TRUE(f.w().hasTarget());
  f.w().procShow(false);
  f.edit->setFocusObject(nullptr);
  ASSERT_FALSE(f.w().hasTarget());
  f.edit->setFocusObject(f.object); // hidden: not followed
  f.w().procShow(true);
  EXPECT_FALSE(f.w().hasTarget());
  EXPECT_EQ(f.w().title->text->text, L"色設定");
  f.edit->setFocusObject(nullptr);
  f.edit->setFocusObject(f.object);
  EXPECT_TRUE(f.w().hasTarget());
}

TEST(ColorWindow, OpensFromAColourRowAndEachWayOfChangingIsOneUndoStep)
{
  ColorFixture f;
  f.focus(f.object);
  auto* row = f.row<Component::EffectItemColorControl>(L"色");
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(Component::EffectItemColorControl::openColorSetting);
  EXPECT_TRUE(row->label->iconControl->enabled);
  f.color(f.object).red = 0;
  f.color(f.object).green = 0;
  f.color(f.object).blue = 255;
  Component::EffectItemColorControl::openColorSetting(*row);
  auto& w = f.w();
  ASSERT_TRUE(w.hasTarget());
  EXPECT_EQ(bytes(w.previousColor), "0000ff");
  EXPECT_EQ(w.title->text->text, L"図形 [色]");
  f.s.layout();

  // a drag on the ring: one step however many moves, the item follows each move
  Circle& circle = *w.circle;
  ASSERT_GT(circle.g.C, 0);
  const int cx = circle.g.x0 + circle.g.C / 2, top = circle.g.y0 + circle.g.R / 2;
  const size_t before = f.undoable();
  const QPoint p0 = f.at(circle, cx, top);
  WindowTest::move(f.win(), p0.x(), p0.y());
  WindowTest::press(f.win(), p0.x(), p0.y());
  EXPECT_EQ(bytes(f.color(f.object)), f.ringPick(cx, top)); // about yellow at the top
  EXPECT_EQ(bytes(f.color(f.object)).substr(0, 2), "ff");
  const int rx = circle.g.x0 + circle.g.C - circle.g.R / 2, ry = circle.g.y0 + circle.g.C / 2;
  const QPoint p1 = f.at(circle, rx, ry);
  WindowTest::move(f.win(), p1.x(), p1.y(), Qt::LeftButton);
  EXPECT_EQ(bytes(f.color(f.object)), f.ringPick(rx, ry)); // a quarter turn on: about 00ff80
  EXPECT_EQ(bytes(f.color(f.object)).substr(0, 4), "00ff");
  // the swatch shows the current colour, on the screen too
  EXPECT_EQ(bytes(w.currentColor), bytes(f.color(f.object)));
  const QColor shown = f.s.pixel(w.preview->full.x + 4, w.preview->full.y + 4);
  EXPECT_EQ(Media::RGB8({uint8_t(shown.red()), uint8_t(shown.green()), uint8_t(shown.blue())}).toString(),
            bytes(w.currentColor));
  WindowTest::release(f.win(), p1.x(), p1.y());
  EXPECT_EQ(f.undoable(), before + 1);
  EXPECT_FALSE(Undo::UndoService::Get()->isStepOpen());
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(bytes(f.color(f.object)), "0000ff");
  EXPECT_EQ(bytes(w.currentColor), "0000ff");

  // typed values: each is one step; 360 in "H" wraps to red
  const size_t typed = f.undoable();
  w.hsv->sliders[0]->applyText(QStringLiteral("360"), 0);
  w.hsv->sliders[0]->endChange();
  EXPECT_EQ(bytes(f.color(f.object)), "ff0000");
  w.rgb->sliders[1]->applyText(QStringLiteral("128"), 0);
  w.rgb->sliders[1]->endChange();
  EXPECT_EQ(bytes(f.color(f.object)), "ff8000");
  EXPECT_EQ(f.undoable(), typed + 2);

  // the swatch corner swaps the two colours in one step; undo restores item and both colours
  const size_t swapped = f.undoable();
  w.previousColor = {0, 0, 1, 1};
  const QPoint corner = f.at(*w.preview, w.preview->full.width - 2, w.preview->full.height - 2);
  WindowTest::move(f.win(), corner.x(), corner.y());
  WindowTest::press(f.win(), corner.x(), corner.y());
  WindowTest::release(f.win(), corner.x(), corner.y());
  EXPECT_EQ(bytes(f.color(f.object)), "0000ff");
  EXPECT_EQ(bytes(w.previousColor), "ff8000");
  EXPECT_EQ(f.undoable(), swapped + 1);
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(bytes(f.color(f.object)), "ff8000");
  EXPECT_EQ(bytes(w.currentColor), "ff8000");
  EXPECT_EQ(bytes(w.previousColor), "0000ff");
  // equal colours: the click does nothing and makes no step
  w.previousColor = w.currentColor;
  const size_t equal = f.undoable();
  w.preview->swapColors();
  EXPECT_EQ(f.undoable(), equal);
}

TEST(ColorWindow, WritesTheSelectedObjectsWhereKindAndNameMatch)
{
  ColorFixture f;
  auto second = f.add(L"図形", 1);
  auto other = f.add(L"テキスト", 2); // another effect: never written
  f.select(f.object);
  f.select(second);
  f.select(other);
  const std::string otherBefore = bytes(f.color(other));
  f.w().setTargetItem(f.object, &f.color(f.object), true);
  EXPECT_EQ(f.w().target.others.size(), 1u);
  EXPECT_NE(f.w().title->text->text.find(L"複数"), std::wstring::npos);
  const size_t before = f.undoable();
  f.w().setCurrentColor({0, 1, 0, 1});
  f.w().applyColor();
  EXPECT_EQ(bytes(f.color(f.object)), "00ff00");
  EXPECT_EQ(bytes(f.color(second)), "00ff00");
  EXPECT_EQ(bytes(f.color(other)), otherBefore);
  EXPECT_EQ(f.undoable(), before + 1);
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(bytes(f.color(second)), "ffffff");
  EXPECT_EQ(bytes(f.color(f.object)), "ffffff");
  const size_t afterUndo = f.undoable();

  // without a target the window's colour changes and nothing is written
  f.edit->setFocusObject(nullptr);
  f.w().updateTarget(nullptr);
  EXPECT_FALSE(f.w().hasTarget());
  f.w().setCurrentColor({1, 0, 1, 1});
  f.w().applyColor();
  EXPECT_EQ(bytes(f.color(f.object)), "ffffff");
  EXPECT_EQ(f.undoable(), afterUndo);
}

TEST(ColorWindow, ARebuildDuringADragCommitsItsStepAndSwatchRecordsFollowTheNewWindow)
{
  ColorFixture f;
  f.color(f.object).red = 0; // saturated: a ring pick changes it
  f.w().setTargetItem(f.object, &f.color(f.object), false);
  f.s.layout();
  Circle& circle = *f.w().circle;
  const QPoint p = f.at(circle, circle.g.x0 + circle.g.C / 2, circle.g.y0 + circle.g.R / 2);
  WindowTest::move(f.win(), p.x(), p.y());
  WindowTest::press(f.win(), p.x(), p.y());
  ASSERT_TRUE(Undo::UndoService::Get()->isStepOpen());
  const size_t before = f.undoable();
  f.w().recreateInstance(); // e.g. the window moved into a floating frame
  WindowTest::release(f.win(), p.x(), p.y());
  EXPECT_FALSE(Undo::UndoService::Get()->isStepOpen());
  EXPECT_EQ(f.undoable(), before + 1);
  // the next edit is a step of its own, not swallowed by an open one
  f.edit->setFocusObject(f.object);
  f.w().setTargetItem(f.object, &f.color(f.object), false);
  f.w().setCurrentColor({0, 0, 0, 1});
  f.w().applyColor();
  EXPECT_EQ(f.undoable(), before + 2);

  // a swatch step made by one window, undone after a rebuild, restores into the new window
  f.w().previousColor = {1, 0, 0, 1};
  f.w().preview->swapColors();
  f.w().recreateInstance();
  f.w().setTargetItem(f.object, &f.color(f.object), false);
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(bytes(f.color(f.object)), "000000");
  EXPECT_EQ(bytes(f.w().currentColor), "000000");
  EXPECT_EQ(bytes(f.w().previousColor), "ff0000");
  // and with no window at all it does nothing
  Component::EffectColorSettingComponent::destroyInstance();
  Undo::UndoService::Get()->redo();
  EXPECT_EQ(bytes(f.color(f.object)), "ff0000");
  Component::EffectColorSettingComponent::createInstance();
}

TEST(ColorWindow, AScreenPickThatCannotReadTheScreenChangesNothing)
{
  ColorFixture f;
  f.w().setTargetItem(f.object, &f.color(f.object), false);
  f.s.layout();
  auto* mouse = Window::WindowMouseService::Get();
  const size_t before = f.undoable();
  struct Case {
    QImage grab;
    const char* expected;
  };
  QImage red(1, 1, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  for (const Case& c : {Case{QImage(), "ffffff"}, Case{red, "ff0000"}}) {
    mouse->grabPixel = [&c](QPoint) { return c.grab; };
    f.w().startColorPick();
    EXPECT_EQ(f.w().title->text->text, L"マウスクリックで色を取得");
    // a click outside the title bar picks the screen pixel there
    const QPoint p = f.at(*f.w().palette, 5, 5);
    WindowTest::move(f.win(), p.x(), p.y());
    WindowTest::press(f.win(), p.x(), p.y());
    WindowTest::release(f.win(), p.x(), p.y());
    EXPECT_EQ(bytes(f.color(f.object)), c.expected);
    EXPECT_EQ(f.w().title->text->text, L"図形 [色]");
  }
  mouse->grabPixel = nullptr;
  EXPECT_EQ(f.undoable(), before + 1);
}

TEST(ColorWindow, PaletteCellsGiveTheirColourAndNarrowWindowsHideTheHsvRows)
{
  ColorFixture f;
  f.w().setTargetItem(f.object, &f.color(f.object), false);
  f.s.layout();
  auto& grid = *f.w().palette;
  ASSERT_NE(grid.palette, nullptr);
  EXPECT_EQ(f.w().SelectPalette, grid.palette->name);
  grid.palette->colors[9].color = {1, 0, 0, 1};
  const QPoint p = f.at(grid, grid.full.width / 8 + 2, grid.full.height / 8 + 2); // row 1, column 1
  WindowTest::move(f.win(), p.x(), p.y());
  WindowTest::press(f.win(), p.x(), p.y());
  WindowTest::release(f.win(), p.x(), p.y());
  EXPECT_EQ(grid.hoverCell, 9);
  EXPECT_EQ(bytes(f.color(f.object)), "ff0000");
  EXPECT_EQ(Component::EffectColorPaletteControl::cellAt(-5, 1000, 80, 80), 56);
  EXPECT_NE(grid.cellText(9).find(L"R : 255\nG : 0\nB : 0"), std::wstring::npos);

  EXPECT_GT(f.w().hsv->full.width, 0);
  f.w().clientRect.width = 200;
  f.w().procMove();
  EXPECT_EQ(f.w().hsv->visible.width, 0);
  EXPECT_EQ(f.w().hsv->sliders[0]->visible.width, 0);
  f.w().clientRect.width = 700;
  f.w().procMove();
  EXPECT_GT(f.w().hsv->sliders[0]->visible.width, 0);
}

TEST(ColorWindow, PaletteDialogsCreateAndRenameWithoutLosingAnotherFile)
{
  ColorFixture f;
  namespace fs = std::filesystem;
  const fs::path folder = System::File::nativePath(System::FileName::toExpandedPath(L"%Default%"));
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".palette")
      fs::remove(entry.path());
  TestSupport::writeFile(folder / "Work.palette", "0=111111|dark\r\n");
  TestSupport::writeFile(folder / "work.palette", "0=222222\r\n");
  auto& manager = Effect::EffectService::Get()->getPaletteManager();
  manager.reloadPalette();
  auto& grid = *f.w().palette;
  grid.setPalette(L"Work");
  ASSERT_EQ(grid.palette->name, L"Work");

  // renamed onto the other file that differs only in case: the overwrite question; Cancel brings
  // the dialog back with both files kept, OK replaces the other file
  Dialog::AnswerSeam answers;
  answers.push(Dialog::AnswerSeam::Cancel);
  answers.push(Dialog::AnswerSeam::Ok);
  auto typeWork = [](Dialog::DialogTemplate& d) {
    DialogTest::type(*d.items[0], L"work");
    DialogTest::pressOk(d);
  };
  {
    Dialog::DialogSeam seam;
    seam.push(typeWork);
    seam.push([](Dialog::DialogTemplate& d) { DialogTest::pressEscape(d); });
    grid.renamePalette();
    ASSERT_EQ(seam.calls.size(), 2u);
    EXPECT_EQ(seam.calls[0].title, L"パレット名を変更");
  }
  ASSERT_EQ(answers.calls().size(), 1u);
  EXPECT_EQ(answers.calls()[0].kind, Dialog::AnswerSeam::Confirm);
  EXPECT_EQ(answers.calls()[0].text, L"同名のパレットが存在しています\n上書きしますか？");
  EXPECT_EQ(TestSupport::readFile(folder / "work.palette"), "0=222222\r\n");
  EXPECT_NE(TestSupport::readFile(folder / "Work.palette").find("dark"), std::string::npos);
  {
    Dialog::DialogSeam seam;
    seam.push(typeWork);
    grid.renamePalette();
    EXPECT_EQ(seam.calls.size(), 1u);
  }
  EXPECT_EQ(answers.calls().size(), 2u);
  EXPECT_FALSE(fs::exists(folder / "Work.palette"));
  EXPECT_NE(TestSupport::readFile(folder / "work.palette").find("dark"), std::string::npos);
  EXPECT_EQ(grid.palette->name, L"work");

  // a label that would put the file elsewhere is refused under its field
  {
    Dialog::DialogSeam seam;
    seam.push([](Dialog::DialogTemplate& d) {
      DialogTest::type(*d.items[0], L"x");
      DialogTest::type(*d.items[1], L"../up");
      DialogTest::pressOk(d);
    });
    grid.renamePalette();
    EXPECT_EQ(seam.refusals.size(), 1u);
  }
  EXPECT_TRUE(fs::exists(folder / "work.palette"));
  EXPECT_FALSE(fs::exists(folder.parent_path() / "up.x.palette"));

  // renamed into a group
  {
    Dialog::DialogSeam seam;
    seam.push([](Dialog::DialogTemplate& d) {
      DialogTest::type(*d.items[0], L"fresh");
      DialogTest::type(*d.items[1], L"g");
      DialogTest::pressOk(d);
    });
    grid.renamePalette();
  }
  EXPECT_FALSE(fs::exists(folder / "work.palette"));
  EXPECT_TRUE(fs::exists(folder / "g.fresh.palette"));
  EXPECT_EQ(f.w().SelectPalette, L"g.fresh");
  EXPECT_EQ(grid.palette->name, L"g.fresh");

  // a new palette copies the shown colours without their preset names
  {
    Dialog::DialogSeam seam;
    seam.push([](Dialog::DialogTemplate& d) {
      DialogTest::type(*d.items[0], L"made");
      DialogTest::pressOk(d);
    });
    grid.createPalette();
    ASSERT_EQ(seam.calls.size(), 1u);
    EXPECT_EQ(seam.calls[0].title, L"パレットを作成 - 色設定");
  }
  EXPECT_EQ(TestSupport::readFile(folder / "made.palette").substr(0, 10), "0=111111\r\n");
  EXPECT_EQ(f.w().SelectPalette, L"made");
  EXPECT_NE(manager.findPresetColor(L"dark"), nullptr); // still the renamed palette's
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".palette")
      fs::remove(entry.path());
}

TEST(ColorWindow, PresetNamesAndTheTopAngleThroughTheirDialogs)
{
  ColorFixture f;
  namespace fs = std::filesystem;
  const fs::path folder = System::File::nativePath(System::FileName::toExpandedPath(L"%Default%"));
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".palette")
      fs::remove(entry.path());
  TestSupport::writeFile(folder / "a.palette", "0=ff0000|warm\r\n");
  TestSupport::writeFile(folder / "b.palette", "0=0000ff\r\n");
  auto& manager = Effect::EffectService::Get()->getPaletteManager();
  manager.reloadPalette();
  auto& grid = *f.w().palette;
  grid.setPalette(L"b");

  // a name another palette's cell has: asked, then moved to this cell
  Dialog::AnswerSeam answers;
  answers.push(Dialog::AnswerSeam::Ok);
  {
    Dialog::DialogSeam seam;
    seam.push([](Dialog::DialogTemplate& d) {
      DialogTest::type(*d.items[0], L"warm");
      DialogTest::pressOk(d);
    });
    grid.setPresetName(0);
    ASSERT_EQ(seam.calls.size(), 1u);
    EXPECT_EQ(seam.calls[0].title, L"プリセット名を設定 - 色設定");
  }
  ASSERT_EQ(answers.calls().size(), 1u);
  EXPECT_EQ(answers.calls()[0].text, L"同名のプリセットが存在しています\n変更しますか？");
  EXPECT_EQ(grid.palette->colors[0].name, L"warm");
  EXPECT_TRUE(manager.findPalette(L"a")->colors[0].name.empty());
  EXPECT_EQ(TestSupport::readFile(folder / "a.palette").substr(0, 10), "0=ff0000\r\n");
  EXPECT_EQ(Media::colorToRGB8(manager.findPresetColor(L"warm")->color).toString(), "0000ff");

  // the top angle: red at the top of the ring after 0
  {
    Dialog::DialogSeam seam;
    seam.push([](Dialog::DialogTemplate& d) {
      DialogTest::type(*d.items[0], L"0");
      DialogTest::submit(d);
    });
    f.w().showAngleDialog();
  }
  EXPECT_EQ(f.w().ColorCircleAngle, 0);
  auto& circle = *f.w().circle;
  circle.updateImage();
  const QColor top = circle.ring.pixelColor(circle.g.C / 2, circle.g.R / 2);
  EXPECT_EQ(top.red(), 255);
  EXPECT_LT(top.green(), 16);
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".palette")
      fs::remove(entry.path());
}
