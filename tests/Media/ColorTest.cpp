/*
 * Compares HSV conversion in both directions, byte rounding and the text parsers with values
 * worked out by hand, including hues beyond one turn and malformed strings.
 */
#include <gtest/gtest.h>

#include "Media/Draw/Color.h"

using namespace Media;

TEST(Color, HsvBothWays)
{
  struct Case {
    ColorF rgb;
    float h, s, v;
  };
  // For the last colour the maximum is 0.8 and the minimum 0.2, so the hue is (2 + 0.2 / 0.6) / 6,
  // about 0.389, and the saturation 0.6 / 0.8 = 0.75.
  for (const Case& c :
       {Case{{1, 0, 0, 1}, 0, 1, 1}, Case{{0, 0, 1, 1}, 2.0f / 3, 1, 1}, Case{{0.5f, 0.5f, 0.5f, 1}, 0, 0, 0.5f},
        Case{{0.2f, 0.8f, 0.4f, 1}, (2 + (0.4f - 0.2f) / 0.6f) / 6, 0.75f, 0.8f}}) {
    const HSV hsv = rgbToHsv(c.rgb);
    EXPECT_NEAR(hsv.h, c.h, 1e-5);
    EXPECT_NEAR(hsv.s, c.s, 1e-5);
    EXPECT_NEAR(hsv.v, c.v, 1e-5);
    const ColorF back = hsvToRgb(hsv);
    EXPECT_NEAR(back.r, c.rgb.r, 1e-5);
    EXPECT_NEAR(back.g, c.rgb.g, 1e-5);
    EXPECT_NEAR(back.b, c.rgb.b, 1e-5);
    EXPECT_EQ(back.a, 1.0f);
  }
  // Hue wraps by whole turns: 1.25 must act as 0.25, and -0.25 below as 0.75.
  const ColorF a = hsvToRgb({1.25f, 0.5f, 0.8f}), b = hsvToRgb({0.25f, 0.5f, 0.8f});
  EXPECT_NEAR(a.g, b.g, 1e-6);
  const ColorF c = hsvToRgb({-0.25f, 0.5f, 0.8f}), d = hsvToRgb({0.75f, 0.5f, 0.8f});
  EXPECT_NEAR(c.r, d.r, 1e-6);
}

TEST(Color, BytesAndText)
{
  const RGB8 rounded = colorToRGB8({0.5f, 1.2f, -0.1f, 1});
  EXPECT_EQ(rounded.r, 128);
  EXPECT_EQ(rounded.g, 255);
  EXPECT_EQ(rounded.b, 0);
  EXPECT_EQ((RGB8{255, 0, 16}).toString(), "ff0010");

  const ColorF six = stringToColor("  ff8000 ");
  EXPECT_FLOAT_EQ(six.g, 128.0f / 255);
  EXPECT_FLOAT_EQ(six.a, 1.0f);
  EXPECT_FLOAT_EQ(wstringToColor(L"000000ff").a, 1.0f);
  EXPECT_FLOAT_EQ(stringToColor("0f0g00").g, 0.0f); // second digit not hexadecimal: first alone
  for (const char* bad : {"ff800", "   ", "ff80000"})
    EXPECT_THROW(stringToColor(bad), std::runtime_error) << bad;
  // A pair without a leading hexadecimal digit gives std::invalid_argument, which a handler for
  // std::runtime_error does not catch.
  EXPECT_THROW(stringToColor("zz0000"), std::invalid_argument);

  RGB8 c{1, 2, 3};
  stringToRGB8(" 102030 ", c);
  EXPECT_EQ(c.g, 0x20);
  wstringToRGB8(L"1020304", c); // wrong length: unchanged
  EXPECT_EQ(c.r, 0x10);
  EXPECT_THROW(stringToRGB8("  ", c), std::runtime_error);
}
