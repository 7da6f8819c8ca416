// Style brushes, bitmaps and values come from style.conf as shipped and as the user changes it.
#include <gtest/gtest.h>

#include "Setting/SettingService.h"
#include "Window/Style.h"
#include "Window/StyleBitmapList.h"
#include "Window/StyleBrushList.h"

using Window::StyleBrushList;

namespace {

// Keeps the setting service acquired for the length of a test, with the release paired in the
// destructor even when an assertion returns early.
struct Settings {
  Settings() { Setting::SettingService::acquire(); }
  ~Settings() { Setting::SettingService::release(); }
  void set(const std::string& key, const std::string& text)
  {
    // Changes the value in memory, creating the key if it is absent. Brushes read it when they are
    // first made, so set it before asking for one.
    Setting::SettingService::Get()->styleConf.getOrCreateValue("Color", key).text = text;
  }
};

} // namespace

TEST(Style, ValuesAreReadWhenTheSettingsAreLoaded)
{
  // the listeners run while the service is being made, before it can be reached through Get()
  Window::Style::settingItemHeight = 0;
  // These statics outlive a test. Clearing them makes sure that the values checked were set by
  // this load, as no test code here calls update().
  Window::Style::listItemHeight = 0;
  Settings s;
  EXPECT_EQ(Window::Style::settingItemHeight, 22);
  EXPECT_GT(Window::Style::listItemHeight, 0);
}

TEST(Style, ShippedStyleHasEveryKeyTheFrameworkReads)
{
  Settings s;
  Window::Style::update();
  EXPECT_EQ(Window::Style::windowSeparatorSize, 5);
  EXPECT_EQ(Window::Style::footerHeight, 24);
  EXPECT_EQ(Window::Style::groupTabHeight, 20);
  EXPECT_GT(Window::Style::listItemHeight, 0);
  // The second height is derived from the first, so 22 gives 24.
  EXPECT_EQ(Window::Style::settingItemHeight2, Window::Style::settingItemHeight + 2);
  StyleBrushList brushes;
  // Brushes are made on request, so each index has to be asked for to find a missing or malformed
  // colour.
  for (int i = 0; i < StyleBrushList::Count; ++i)
    EXPECT_NO_THROW(brushes.get(i)) << StyleBrushList::name(i);
  Window::StyleBitmapList bitmaps;
  for (int i = 0; i < Window::StyleBitmapList::Count; ++i) {
    const QImage& img = bitmaps.get(i);
    EXPECT_EQ(img.size(), QSize(32, 32));
    EXPECT_TRUE(img.hasAlphaChannel());
  }
}

TEST(Style, BrushRules)
{
  Settings s;
  s.set("FooterProgress", "102030");
  s.set("ObjectWaveform", "010203,040506,070809");
  // Eight digits add an alpha value: 0x80 is 128. BorderHalf halves it, giving 128 / 255 * 0.5,
  // about 0.251.
  s.set("Border", "11223380");
  s.set("ObjectAudio", "aabbcc,ddeeff");
  s.set("ObjectVideo", "123456");
  StyleBrushList b;
  // one colour serves both entries; with three, entry 1 is the second
  EXPECT_EQ(b.get(StyleBrushList::FooterProgress0).color, QColor(0x10, 0x20, 0x30));
  EXPECT_EQ(b.get(StyleBrushList::FooterProgress1).color, QColor(0x10, 0x20, 0x30));
  EXPECT_EQ(b.get(StyleBrushList::ObjectWaveform1).color, QColor(4, 5, 6));
  EXPECT_NEAR(b.get(StyleBrushList::BorderHalf).color.alphaF(), 128.0 / 255 * 0.5, 0.002);
  // The fade starts from the second colour of the pair, ddeeff, and runs out to full transparency.
  const auto& fade = b.get(StyleBrushList::ObjectAudioFade);
  EXPECT_TRUE(fade.gradient);
  EXPECT_EQ(fade.color, QColor(0xdd, 0xee, 0xff));
  EXPECT_EQ(fade.endColor.alpha(), 0);
  // With a single colour given, the brush is still a gradient, but both ends are equal.
  const auto& video = b.get(StyleBrushList::ObjectVideo);
  EXPECT_TRUE(video.gradient);
  EXPECT_EQ(video.color, video.endColor);
}

TEST(Style, MissingColourFailsAtFirstUseAndIsRetried)
{
  Settings s;
  s.set("LevelMeterRed", "");
  StyleBrushList b;
  EXPECT_NO_THROW(b.get(StyleBrushList::Background)); // other entries do not care
  try {
    b.get(StyleBrushList::LevelMeterRed0);
    // FAIL() records the failure and returns from the test without throwing, so the catch below
    // does not see it.
    FAIL() << "expected an exception";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("ini file parameter invalid format(RGB) or undefined."), std::string::npos);
  }
  // A failed read leaves the entry uncreated, which is why the next get() reads the setting again
  // and picks up the corrected colour.
  EXPECT_FALSE(b[StyleBrushList::LevelMeterRed0].created());
  s.set("LevelMeterRed", "ff0000");
  EXPECT_EQ(b.get(StyleBrushList::LevelMeterRed0).color, QColor(255, 0, 0));
}
