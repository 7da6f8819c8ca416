// Number rows of the object setting window show their item's values after every kind of rebuild
// (another object focused and back, a filter added, a project loaded), in the painted pixels too.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "Component/Setting/EffectItemColorControl.h"
#include "Edit/Command/EditCommand.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Movement/MovementDefine.h"
#include "SettingTestSupport.h"
#include "TestSupport.h"

using namespace SettingTest;

namespace {

// The point value as the row writes it: as many decimals as the item's scale has.
std::wstring pointText(const Effect::EffectItemNumber& item, int point)
{
  const int decimals = int(std::lround(std::log10(double(item.scale))));
  return QString::number(item.points.at(size_t(point)) / double(item.scale), 'f', decimals).toStdWString();
}

// For every number row: each slider it shows carries its point's value, and what the window
// paints over that slider's body is what the body paints alone (nothing is drawn on top of it).
void expectRowsShowTheirItems(Fixture& f, const std::string& when)
{
  QImage& buffer = f.s.service->backBuffer();
  f.window->procPaint();
  const QImage painted = buffer.copy();
  int rows = 0;
  for (const auto& block : f.window->blocks)
    for (const auto& control : block->itemControls) {
      auto* row = dynamic_cast<Component::EffectItemNumberControl*>(control.get());
      if (!row || row->visible.height <= 0)
        continue;
      ++rows;
      std::vector<std::pair<Control::SliderInputControl*, int>> shown = {{row->startSlider.get(), row->currentIndex}};
      if (row->twoSliders())
        shown.emplace_back(row->endSlider.get(), row->currentIndex + 1);
      for (const auto& [slider, point] : shown) {
        const std::string where = when + ": " + QString::fromStdWString(row->item->name).toStdString();
        EXPECT_EQ(slider->valueText, pointText(*row->item, point)) << where;
        const Window::Rect r = slider->button->visible; // the body, which fills its rectangle
        {
          QPainter p(&buffer);
          p.fillRect(r.x, r.y, r.width, r.height, Qt::magenta);
        }
        slider->button->procPaint();
        const QImage alone = buffer.copy(r.x, r.y, r.width, r.height),
                     inWindow = painted.copy(r.x, r.y, r.width, r.height);
        int differing = 0;
        for (int y = 0; y < alone.height(); ++y)
          for (int x = 0; x < alone.width(); ++x)
            differing += alone.pixel(x, y) != inWindow.pixel(x, y);
        EXPECT_EQ(differing, 0) << where;
      }
    }
  EXPECT_GT(rows, 0) << when;
}

Effect::EffectItemNumber& number(Edit::Object& o, size_t effect, const wchar_t* name)
{
  return dynamic_cast<Effect::EffectItemNumber&>(*o.chain.at(effect)->findItem(name));
}

} // namespace

TEST(SettingNumberRows, RowsShowTheirValuesAfterEveryRebuild)
{
  for (int mode : {0, 2}) {
    Fixture f;
    f.window->settings.SectionViewMode = mode;
    const std::string m = "mode " + std::to_string(mode) + ", ";
    auto circle = f.add(L"図形", 0), image = f.add(L"画像ファイル", 1);
    f.focus(circle);
    typeInto(f, *f.row<Component::EffectItemNumberControl>(L"X")->startSlider->button, "300");
    ASSERT_DOUBLE_EQ(number(*circle, 1, L"X").valueAt(0), 300.0);
    expectRowsShowTheirItems(f, m + "typed");
    f.focus(image);
    f.focus(circle);
    expectRowsShowTheirItems(f, m + "focused again");

    Edit::EditCommand::setEffect(circle, L"ぼかし", nullptr, false);
    ASSERT_EQ(f.window->blocks.size(), 2u);
    typeInto(f, *f.row<Component::EffectItemNumberControl>(L"範囲", 1)->startSlider->button, "26");
    ASSERT_DOUBLE_EQ(number(*circle, 2, L"範囲").valueAt(0), 26.0);
    Edit::EditCommand::setEffect(circle, L"ぼかし", nullptr, false);
    ASSERT_EQ(f.window->blocks.size(), 3u);
    expectRowsShowTheirItems(f, m + "second filter");
  }
}

TEST(SettingNumberRows, ALoadedProjectShowsItsValues)
{
  TestSupport::TempDir dir;
  const std::wstring path = (dir.path() / "rows.tvp2").wstring();
  {
    Fixture f;
    auto text = f.add(L"テキスト", 0);
    number(*text, 0, L"サイズ").points = {12100};
    ASSERT_TRUE(f.edit->saveProject(path, true));
  }
  Fixture f;
  ASSERT_TRUE(f.edit->loadProject(path, false, true, false));
  const auto& objects = f.scene().getLayerEntry(0).objects;
  ASSERT_EQ(objects.size(), 1u);
  f.focus(objects.front());
  ASSERT_DOUBLE_EQ(number(*objects.front(), 0, L"サイズ").valueAt(0), 121.0);
  expectRowsShowTheirItems(f, "loaded");
  // a colour typed after a size: the size stays in the item and on the screen
  typeInto(f, *f.row<Component::EffectItemNumberControl>(L"サイズ")->startSlider->button, "130");
  f.window->procPaint();
  typeInto(f, *f.row<Component::EffectItemColorControl>(L"文字色")->hex->button, "ff0000");
  EXPECT_DOUBLE_EQ(number(*objects.front(), 0, L"サイズ").valueAt(0), 130.0);
  {
    auto* size = f.row<Component::EffectItemNumberControl>(L"サイズ");
    const Window::Rect r = size->startSlider->button->visible;
    const QImage shown = f.s.service->backBuffer().copy(r.x, r.y, r.width, r.height);
    size->startSlider->button->procPaint();
    EXPECT_EQ(shown, f.s.service->backBuffer().copy(r.x, r.y, r.width, r.height)) << "screen after colour";
  }
  expectRowsShowTheirItems(f, "colour typed");
}

// In the narrowest window a value wider than its slider keeps every digit inside the slider's
// body: none is cut at the label's side (where the time-control icon sits) or at the other.
TEST(SettingNumberRows, AValueWiderThanItsSliderIsShownWhole)
{
  Fixture f;
  f.s.main()->resize(150, 600);
  f.s.layout();
  auto circle = f.add(L"図形", 0);
  circle->sections = {50};
  auto& zoom = number(*circle, 1, L"拡大率");
  zoom.setMovement(Effect::EffectService::Get()->findMovement(L"直線移動(時間制御)").movement.get());
  zoom.setPointCount(3);
  zoom.setValue(1000.0, 1);
  f.focus(circle);
  auto* row = f.row<Component::EffectItemNumberControl>(L"拡大率");
  ASSERT_TRUE(row->twoSliders());
  // the end slider shows point 1 and, in the middle of the points, no first or last marks
  Control::SliderInputControl& slider = *row->endSlider;
  ASSERT_EQ(slider.valueText, L"1000.000");
  const Window::Rect body = slider.button->visible;
  ASSERT_GT(slider.format->getSize(QStringLiteral("1000.000")).width(), body.width);
  f.window->procPaint();
  const QImage shown = f.s.service->backBuffer().copy(body.x, body.y, body.width, body.height);
  const QRgb background = shown.pixel(body.width / 2, 0);
  std::vector<int> inkColumns;
  for (int x = 0; x < shown.width(); ++x)
    for (int y = 0; y < shown.height(); ++y)
      if (shown.pixel(x, y) != background) {
        inkColumns.push_back(x);
        break;
      }
  ASSERT_FALSE(inkColumns.empty());
  EXPECT_GE(inkColumns.front(), 1);
  EXPECT_LE(inkColumns.back(), body.width - 2);
  EXPECT_GT(inkColumns.back() - inkColumns.front(), body.width * 3 / 4);
}
