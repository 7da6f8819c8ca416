/*
 * Checks the zoom table and the conversion between a frame rate as a number and as a rate with a
 * scale. Conversions run with an empty list, a hand-made list and the list from the settings, and
 * a new scene is checked for taking its defaults from the same settings.
 */
#include <gtest/gtest.h>

#include "Edit/FrameRate.h"
#include "Edit/FrameZoom.h"

using Edit::FrameRate;
using Edit::FrameZoom;

// From between two entries a step goes to the neighbour: 12000 up once gives 15000, and zero steps
// settle on 10000. From outside the table one step inwards lands on the nearest end.
TEST(FrameZoom, StepsThroughTheTableAndClamps)
{
  struct Case {
    int zoom, steps, expected;
  } cases[] = {
      {10000, 1, 15000},   {10000, -100, 20}, {12000, 1, 15000}, {12000, 0, 10000},
      {100000, 5, 100000}, {20, -1, 20},      {5, 1, 20},        {200000, -1, 100000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FrameZoom::stepZoomLevel(c.zoom, c.steps).value(), c.expected) << c.zoom << " by " << c.steps;

  FrameZoom zoom;
  EXPECT_EQ(zoom.value(), 10000);
  zoom = 250000;
  EXPECT_EQ(zoom.value(), 100000);
  zoom = 3;
  EXPECT_EQ(zoom.value(), 20);
  EXPECT_EQ(FrameZoom::findZoomLevel(10000), 19);
  // The index is that of the first entry not below the value, so 12000 gives the slot of 15000.
  EXPECT_EQ(FrameZoom::findZoomLevel(12000), 20);
}

// Without an entry the scale is the power of ten that makes the number whole, and the fraction is
// not reduced: 0.5 stays 5/10.
TEST(FrameRate, ConvertsWithoutAMatchingEntry)
{
  struct Case {
    double number;
    int rate, scale;
  } cases[] = {{29.97, 2997, 100}, {30, 30, 1}, {0.5, 5, 10}, {2.5, 25, 10}, {23.976, 23976, 1000}};
  for (const auto& c : cases) {
    int rate = 0, scale = 0;
    FrameRate::fromNumber({}, c.number, rate, scale);
    EXPECT_EQ(rate, c.rate) << c.number;
    EXPECT_EQ(scale, c.scale) << c.number;
  }
  EXPECT_DOUBLE_EQ(FrameRate::toNumber({}, 30, 1), 30.0);
  EXPECT_DOUBLE_EQ(FrameRate::toNumber({}, 30000, 1001), 30000.0 / 1001.0);
}

// A listed pair gives its label, 29.97, rather than the quotient 29.97003. An entry without a
// slash, such as 60, has the scale 1.
TEST(FrameRate, UsesTheListAndSkipsUnreadableEntries)
{
  const FrameRate::Entries entries = {{"bad", "24/1"}, {"59.94", "x/1001"}, {"29.97", "30000/1001"}, {"60", "60"}};
  EXPECT_DOUBLE_EQ(FrameRate::toNumber(entries, 30000, 1001), 29.97);
  EXPECT_DOUBLE_EQ(FrameRate::toNumber(entries, 60, 1), 60.0);
  int rate = 0, scale = 0;
  FrameRate::fromNumber(entries, 29.97, rate, scale);
  EXPECT_EQ(rate, 30000);
  EXPECT_EQ(scale, 1001);
  FrameRate::fromNumber(entries, 60, rate, scale);
  EXPECT_EQ(rate, 60);
  EXPECT_EQ(scale, 1);
  // The unreadable 59.94 entry is skipped: the number is converted by itself.
  FrameRate::fromNumber(entries, 59.94, rate, scale);
  EXPECT_EQ(rate, 5994);
  EXPECT_EQ(scale, 100);
}

#include "Edit/Scene.h"
#include "Setting/SettingService.h"

TEST(FrameRate, ReadsTheShippedListAndScenesTakeTheEditSettings)
{
  auto& settings = Setting::SettingService::acquire();
  EXPECT_DOUBLE_EQ(FrameRate::toNumber(30000, 1001), 29.97);
  int rate = 0, scale = 0;
  FrameRate::fromNumber(59.94, rate, scale);
  EXPECT_EQ(rate, 60000);
  EXPECT_EQ(scale, 1001);

  const int width = settings.ProjectWidth;
  // Set before the scene is built, since its constructor reads them. The part of the grid text
  // that is no number is dropped. The checks do not abort, so the settings are reset even after a
  // failure.
  settings.ProjectWidth = 640;
  settings.ProjectAudioRate = 48000;
  settings.GridX = L"8,x";
  Edit::Scene scene(1, 0);
  EXPECT_EQ(scene.width, 640);
  EXPECT_EQ(scene.audioRate, 48000);
  EXPECT_EQ(scene.gridX, std::vector<int>{8});
  settings.ProjectWidth = width;
  settings.ProjectAudioRate = 44100;
  settings.GridX = L"16,-16";
  Setting::SettingService::release();
}
