// What the preview shows of the sound in the running program: the level meter with the shipped
// style (at rest every zone shows its dark unlit colour, a full-scale level lights it), and the
// footer's notice when playback finds no sound device.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <string>

#include "../Startup/StartupFixture.h"
#include "Component/Preview/LevelMeterControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Dialog/AnswerSeam.h"
#include "Render/MoviePlayer.h"
#include "Render/RenderService.h"
#include "System/Text.h"
#include "Window/ProgramWindow.h"
#include "Window/WindowFooter.h"
#include "Window/WindowService.h"

namespace {

class LevelMeterApp : public StartupFixture {};

TEST_F(LevelMeterApp, AtRestEveryZoneIsUnlitAndAFullLevelLightsIt)
{
  Startup::Application::setMessageLoop([] {
    Window::WindowService& windows = *Window::WindowService::Get();
    windows.mainWindow->resize(1280, 720);
    windows.updateLayout();
    Component::LevelMeterControl& meter = *Component::PreviewEditComponent::getInstance().levelMeter();
    ASSERT_GT(meter.full.height, 100);
    const int x = meter.full.x + meter.geometry().bar1 + meter.geometry().barWidth / 2;
    // Rows in the red, yellow and green zones, away from the scale's gaps.
    const auto row = [&](float db) { return meter.full.y + meter.geometry().baseline - meter.geometry().px(db); };
    const int ys[] = {row(-1.5f), row(-12.5f), row(-57.5f)};
    const auto brightness = [&](int y) { return QColor(windows.backBuffer().pixel(x, y)).value(); };

    meter.resetLevels();
    meter.procPaint();
    int rest[3];
    for (int i = 0; i < 3; ++i)
      rest[i] = brightness(ys[i]);
    Component::LevelMeterControl::Levels full;
    full.values = {0, 0, 0, 0, 0, 0, 0, 0};
    meter.setLevels(full);
    meter.procPaint();
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const int lit = brightness(ys[i]);
      EXPECT_GE(lit, 200);
      EXPECT_LT(rest[i], lit / 2); // unlit reads as dark beside lit
    }
  });
  Dialog::AnswerSeam seam;
  Startup::Application app({L"tavrin2"});
  EXPECT_EQ(app.run(), 0);
}

TEST_F(LevelMeterApp, PlaybackWithoutASoundDeviceSaysSoOnceInTheFooter)
{
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::wstring first, again;
  Startup::Application::setMessageLoop([&] {
    Window::WindowService& windows = *Window::WindowService::Get();
    Render::MoviePlayer& player = *Render::RenderService::Get()->getPlayer();
    player.play(false);
    player.stop(false);
    first = windows.footer->leftText;
    windows.footer->setText(L"other text", nullptr);
    player.play(false);
    player.stop(false);
    again = windows.footer->leftText;
  });
  Dialog::AnswerSeam seam;
  Startup::Application app({L"tavrin2"});
  EXPECT_EQ(app.run(), 0);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(first.rfind(L"audio player initialize failed. (", 0), 0u) << System::wideToUtf8(first.c_str());
  EXPECT_GT(first.size(), std::wstring(L"audio player initialize failed. ()").size()); // with the reason
  EXPECT_EQ(again, L"other text");
}

} // namespace
