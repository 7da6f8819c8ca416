// The font registry: names by language, the hide flag, italic-only families, lookups under every
// name of a family and the weights a style asks for.
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "Media/Text/FontManager.h"
#include "Setting/SettingService.h"

TEST(FontManager, NamesByLanguageAndTheHideFlag)
{
  const std::vector<Media::FontFamilyNames> families{
      {L"IPAGothic", {{"en", L"IPAGothic"}, {"ja", L"IPAゴシック"}}, true, 400},
      {L"Plain Sans", {{"en", L"Plain Sans"}}, true, 700},
      {L"Slanted", {{"en", L"Slanted"}}, false, 400}, // italic faces only
      {L"Nameless", {{"zh-cn", L"无名"}}, true, 400},
  };
  for (const std::string lang : {"ja", ""}) {
    TestSupport::LogCapture log;
    Media::FontManager fonts;
    fonts.registerFamilies(families, lang);
    std::vector<std::string> lines;
    for (const auto& line : log.lines())
      lines.push_back(line.level + " " + line.text);
    if (lang == "ja") {
      EXPECT_EQ(lines,
                (std::vector<std::string>{"INFO register font [IPAゴシック]*", "INFO register font [Plain Sans] ",
                                          "WARN register font failed family=Nameless"}));
      EXPECT_EQ(fonts.findFont(L"IPAゴシック")->hide, 0);
      EXPECT_EQ(fonts.findFont(L"Plain Sans")->hide, 1);
    } else {
      // no user locale: English names, all hidden
      EXPECT_EQ(lines.at(0), "INFO register font [IPAGothic] ");
      EXPECT_EQ(fonts.findFont(L"IPAGothic")->hide, 1);
    }
    EXPECT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts.findFont(L"Slanted"), nullptr);
    // every name of a family finds it
    EXPECT_EQ(fonts.findFont(L"IPAGothic"), fonts.findFont(L"IPAゴシック"));
  }
}

TEST(FontManager, WeightsOfTheStyleFlags)
{
  Media::FontManager fonts;
  fonts.registerFamilies({{L"Regular", {{"en", L"Regular"}}, true, 400},
                          {L"Heavy", {{"en", L"Heavy"}}, true, 700},
                          {L"Black", {{"en", L"Black"}}, true, 900}},
                         "en");
  const struct {
    const wchar_t* name;
    bool bold, italic;
    int weight;
  } cases[] = {
      {L"Regular", false, false, 400}, {L"Regular", true, false, 600}, {L"Heavy", true, false, 900},
      {L"Black", true, true, 999},     {L"Missing", true, false, 600}, {L"Missing", false, true, 400},
  };
  for (const auto& c : cases) {
    const Media::FontRequest r = fonts.getFont(c.name, c.bold, c.italic);
    EXPECT_EQ(r.weight, c.weight) << std::wstring(c.name).size() << c.bold;
    EXPECT_EQ(r.italic, c.italic);
  }
  EXPECT_EQ(fonts.getFont(L"Heavy", false, false).family, L"Heavy");
}

TEST(FontManager, TheSystemRegistryFindsAFamilyUnderItsOtherLanguagesName)
{
  const Media::FontManager& fonts = Media::FontManager::Get();
  const Media::FontDefine* ipa = fonts.findFont(L"IPAGothic");
  if (!ipa)
    GTEST_SKIP() << "IPAGothic is not installed";
  EXPECT_EQ(fonts.findFont(L"IPAゴシック"), ipa);
}

// Start-up lists the families on a thread of its own before the registry is made: the registry
// made from that listing holds what one listed on the spot holds, in the same order.
TEST(FontManager, TheListingBegunAheadRegistersWhatAListingOnTheSpotDoes)
{
  Media::FontManager onTheSpot;
  onTheSpot.registerFont();
  Media::FontManager::startListing();
  Media::FontManager ahead;
  ahead.registerFont();
  const auto expected = onTheSpot.getFontList();
  const auto got = ahead.getFontList();
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i]->name, expected[i]->name);
    EXPECT_EQ(got[i]->family, expected[i]->family);
    EXPECT_EQ(got[i]->names, expected[i]->names);
    EXPECT_EQ(got[i]->weight, expected[i]->weight);
    EXPECT_EQ(got[i]->hide, expected[i]->hide);
  }
}
