#include <gtest/gtest.h>

#include "System/Text.h"

using namespace System;

TEST(Text, EncodingRoundTripsAndReplacements)
{
  const std::wstring jp = L"\u30B7\u30FC\u30F3 \U0001F600";
  EXPECT_EQ(utf8ToWide(wideToUtf8(jp)), jp);
  // Invalid UTF-8 (lone continuation, overlong, truncated) becomes U+FFFD, one per broken sequence.
  EXPECT_EQ(utf8ToWide("a\x80z"), L"a\uFFFDz");
  EXPECT_EQ(utf8ToWide("\xC0\xAF"), L"\uFFFD");
  EXPECT_EQ(utf8ToWide("x\xE3\x81"), L"x\uFFFD");
  // A lone surrogate cannot be written as UTF-8.
  EXPECT_EQ(wideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(wideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
  // One to four bytes, exactly.
  EXPECT_EQ(wideToUtf8(L"a\u00E9\u30B7\U0001F600"), "a\xC3\xA9\xE3\x82\xB7\xF0\x9F\x98\x80");
  EXPECT_TRUE(isValidUtf8("\xE3\x81\x82"));
  EXPECT_FALSE(isValidUtf8("\xED\xA0\x80")); // encoded surrogate
  // CP932: Japanese round-trips, characters it lacks become '?'.
  EXPECT_EQ(wideToAnsi(L"\u3042A"), "\x82\xA0"
                                    "A");
  EXPECT_EQ(ansiToWide("\x82\xA0"
                       "A"),
            L"\u3042A");
  EXPECT_EQ(wideToAnsi(L"\U0001F600x"), "?x");
  EXPECT_EQ(toUtf16(L"\U0001F600").size(), 2u);
  EXPECT_EQ(utf8ToWide(static_cast<const char*>(nullptr)), L"");
}

TEST(Text, SplitJoinReplace)
{
  EXPECT_EQ(splitString("a,,b,", ','), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(splitByComma(""), (std::vector<std::string>{""}));
  EXPECT_EQ(splitWideString(L"16,-16", L','), (std::vector<std::wstring>{L"16", L"-16"}));
  const std::vector<std::wstring> parts{L"b", L"c"};
  EXPECT_EQ(joinStrings(parts.begin(), parts.end(), L"a", L','), L"a,b,c");

  std::wstring t = L"aXbX";
  replaceAll(t, L"X", L"XX"); // a replacement holding the search text does not loop
  EXPECT_EQ(t, L"aXXbXX");

  int calls = 0;
  std::wstring s = L"{a}-{a}-{b}{}";
  expandBraceVariables(s, [&](const std::wstring& name) {
    ++calls;
    return name == L"a" ? std::wstring(L"{b}") : std::wstring(L"B");
  });
  EXPECT_EQ(s, L"{b}-{b}-B{}"); // results are not searched again; "{}" is no placeholder
  EXPECT_EQ(calls, 2);

  std::wstring sp = L"  a b\t ";
  trimSpaces(sp);
  EXPECT_EQ(sp, L"a b\t");
  std::wstring only = L"   ";
  trimSpaces(only);
  EXPECT_EQ(only, L"");

  EXPECT_TRUE(startsWith("abc", ""));
  EXPECT_FALSE(startsWith("ab", "abc"));
  const char* line = "key=v\nx";
  EXPECT_STREQ(skipPastChar(line, '='), "v\nx");
  EXPECT_STREQ(skipPastChar(line + 4, '='), "\nx");
}

TEST(Text, FormattingIsCutAt1023)
{
  const std::wstring longW(3000, L'w');
  EXPECT_EQ(formatText(L"%ls", longW.c_str()).size(), 1023u);
  const std::string longN(2000, 'n');
  EXPECT_EQ(formatNarrow("%s", longN.c_str()).size(), 1023u);
  // A cut never leaves half a UTF-8 sequence behind.
  std::string jp;
  for (int i = 0; i < 400; ++i) {
    jp += "\xE3\x81\x82";
  }
  const std::string cut = formatNarrow("%s", jp.c_str());
  EXPECT_LE(cut.size(), 1023u);
  EXPECT_TRUE(isValidUtf8(cut));
}

TEST(Text, NumberAndTimeTexts)
{
  struct Case {
    double v;
    const wchar_t* text;
  } cases[] = {{-0.0, L"-0"}, {100, L"100"}, {0.125, L"0.125"}, {1.5, L"1.5"}, {2.0, L"2"}, {0.0000004, L"0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(toNumberText(c.v), c.text) << c.v;
  }
  EXPECT_EQ(formatTimeSeconds(-3725.9), L"-01:02:05");
  EXPECT_EQ(formatTimeHundredths(59.999), L"00:00:59.99");
  EXPECT_EQ(formatTimeSeconds(360000.0), L"100:00:00");
  std::string n = "12.500";
  trimTrailingZeros(n);
  EXPECT_EQ(n, "12.5");
  std::string i = "100";
  trimTrailingZeros(i);
  EXPECT_EQ(i, "100");
}

TEST(Text, Curves)
{
  EXPECT_EQ(solveCubicBezier(1, 0, 0, 1, 7, 1e-6), 0.5);
  EXPECT_EQ(solveCubicBezier(0, 0.2, 0.8, 1, -5, 1e-6), 0.0);
  // A linear control polygon gives t == x.
  EXPECT_NEAR(solveCubicBezier(0, 1.0 / 3, 2.0 / 3, 1, 0.3, 1e-9), 0.3, 1e-6);
  // Ease: the solved t maps back onto x.
  const double t = solveCubicBezier(0, 0.42, 1.0, 1, 0.6, 1e-6);
  const double x = 3 * 0.42 * t * (1 - t) * (1 - t) + 3 * 1.0 * t * t * (1 - t) + t * t * t;
  EXPECT_NEAR(x, 0.6, 1e-5);

  const Point3D p{1, 2, 3};
  EXPECT_EQ(interpolateSpline3D(0.7, {0, 0, 0}, p, p, {9, 9, 9}), p);
  const Point3D mid = interpolateSpline3D(0.5, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3});
  for (double c : mid) {
    EXPECT_NEAR(c, 1.5, 1e-12);
  }
  // The weights are the lengths of the chords (5, 10 and 8 here), not the steps of each coordinate.
  const struct {
    double t, x, y;
  } onCurve[] = {{0, 3, 4}, {0.25, 4.59375, 5.8125}, {0.5, 6.25, 7.5}, {1, 9, 12}};
  for (const auto& c : onCurve) {
    const Point3D q = interpolateSpline3D(c.t, {0, 0, 0}, {3, 4, 0}, {9, 12, 0}, {9, 20, 0});
    EXPECT_NEAR(q[0], c.x, 1e-12) << c.t;
    EXPECT_NEAR(q[1], c.y, 1e-12) << c.t;
    EXPECT_EQ(q[2], 0) << c.t;
  }
  EXPECT_EQ(computeSplineControl(0, 0.2, 0.4), 0.2); // e < 1
  EXPECT_DOUBLE_EQ(computeSplineControl(0, 10, 20), 10 + 0.5 * 20 * 200 / 600.0);
}
