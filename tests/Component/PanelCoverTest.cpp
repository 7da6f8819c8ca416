// Every panel paints all of its rectangle: the window's back buffer keeps what was drawn there
// before, so a pixel a panel leaves shows an earlier picture (rows of another object, parts of a
// neighbour before a splitter moved).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "Component/ColorSetting/EffectColorSettingComponent.h"
#include "Component/LayerSetting/LayerSettingComponent.h"
#include "Component/SceneList/SceneListComponent.h"
#include "Component/TextSetting/EffectTextSettingComponent.h"
#include "Component/TimeSetting/EffectTimeSettingComponent.h"
#include "SettingTestSupport.h"
#include "Window/WindowService.h"

TEST(Panels, EachPaintsAllOfItsRectangle)
{
  // a colour no panel draws (the colour circle shows magenta, among every other hue)
  const QColor kUnpainted(1, 2, 3);
  SettingTest::Fixture f;
  auto& text = Component::EffectTextSettingComponent::createInstance();
  auto& layer = Component::LayerSettingComponent::createInstance();
  auto& scenes = Component::SceneListComponent::createInstance();
  auto& time = Component::EffectTimeSettingComponent::createInstance();
  auto& color = Component::EffectColorSettingComponent::createInstance();
  for (Window::WindowClient* panel :
       {static_cast<Window::WindowClient*>(&text), static_cast<Window::WindowClient*>(&layer),
        static_cast<Window::WindowClient*>(&scenes), static_cast<Window::WindowClient*>(&time),
        static_cast<Window::WindowClient*>(&color)})
    panel->procShow(true);
  f.s.layout();
  QImage& buffer = f.s.service->backBuffer();
  int shown = 0;
  for (Window::WindowClient* c : f.s.service->docked) {
    const Window::Rect r = c->clientRect;
    if (c->isHidden() || r.width <= 0 || r.height <= 0)
      continue;
    ++shown;
    {
      QPainter painter(&buffer);
      painter.fillRect(r.x, r.y, r.width, r.height, kUnpainted);
    }
    c->procPaint();
    int left = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x)
        left += buffer.pixelColor(x, y) == kUnpainted;
    EXPECT_EQ(left, 0) << QString::fromWCharArray(c->title).toStdString();
  }
  EXPECT_EQ(shown, 6);
  Component::EffectTimeSettingComponent::destroyInstance();
  Component::EffectColorSettingComponent::destroyInstance();
  Component::SceneListComponent::destroyInstance();
  Component::LayerSettingComponent::destroyInstance();
  Component::EffectTextSettingComponent::destroyInstance();
}
