// The blur, light and decoration filters as the registry, the menus and the project file see them.
#include "RegistryFixture.h"

#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemSelect.h"

using EffectTest::RegistryFixture;
using Kind = Effect::EffectItemKind;

// Each row creates a default effect by its registered name and compares its saved text, category
// and number ranges with the table. The text is compared as one string, so the order of the items,
// their decimals and their default values all count. Adding, moving or reformatting an item
// therefore means changing its row here.
TEST_F(RegistryFixture, BlurLightAndDecorationFiltersAreDefinedItemByItem)
{
  struct Range {
    double minimum, maximum;
  };
  struct Case {
    const wchar_t* name;
    const wchar_t* category;
    const char* section; // the default instance as saved, without "effect.name="
    // One entry per number item, in item order and in the units the user sees. Check boxes,
    // selections, colours and files add no entry, so this list can be shorter than the lines of
    // the section.
    std::vector<Range> ranges;
  } cases[] = {
      {L"ぼかし",
       L"ぼかし",
       "範囲=5\r\n縦横比=0.00\r\n光の強さ=0.0\r\nサイズ固定=0\r\n",
       {{0, 1000}, {-100, 100}, {0, 60}}},
      {L"境界ぼかし", L"ぼかし", "範囲=5\r\n縦横比=0.00\r\n透明度の境界をぼかす=0\r\n", {{0, 1000}, {-100, 100}}},
      {L"放射ブラー",
       L"ぼかし",
       "範囲=20.00\r\nX=0.0\r\nY=0.0\r\nサイズ固定=0\r\n",
       {{0, 80}, {-2000, 2000}, {-2000, 2000}}},
      {L"方向ブラー", L"ぼかし", "範囲=20\r\n角度=50.00\r\nサイズ固定=0\r\n", {{0, 1000}, {-3600, 3600}}},
      {L"レンズブラー", L"ぼかし", "範囲=5\r\n光の強さ=32.0\r\n形状=円\r\nサイズ固定=0\r\n", {{0, 1000}, {0, 60}}},
      {L"グロー",
       L"光効果",
       "強さ=40.00\r\n拡散=50\r\n角度=25.00\r\nしきい値=80.0\r\n比率=100.0\r\nぼかし=1\r\n形状=クロス(4本)\r\n"
       "光色=\r\n光成分のみ=0\r\nサイズ固定=0\r\n",
       {{0, 500}, {0, 500}, {-3600, 3600}, {0, 200}, {0, 100}, {0, 50}}},
      {L"発光",
       L"光効果",
       "強さ=100.0\r\n拡散=250\r\nしきい値=80.0\r\n拡散速度=0\r\n光色=\r\nサイズ固定=0\r\n",
       {{0, 500}, {10, 1000}, {0, 200}, {0, 60}}},
      {L"閃光",
       L"光効果",
       "強さ=100.0\r\nX=0.0\r\nY=0.0\r\n合成モード=前方に合成\r\n光色=\r\nサイズ固定=0\r\n",
       {{0, 100}, {-2000, 2000}, {-2000, 2000}}},
      {L"拡散光", L"光効果", "強さ=50.0\r\n拡散=12\r\nサイズ固定=0\r\n", {{0, 100}, {0, 500}}},
      {L"ライト",
       L"光効果",
       "強さ=100.0\r\n拡散=25\r\n比率=0.0\r\n逆光=0\r\n色=ffffff\r\n",
       {{0, 300}, {0, 500}, {-100, 100}}},
      {L"縁取り", L"装飾", "サイズ=5\r\nぼかし=5\r\n縁色=ffffff\r\nパターン画像=\r\n", {{0, 500}, {0, 100}}},
      {L"凸エッジ", L"装飾", "幅=4\r\n高さ=1.00\r\n角度=45.00\r\n", {{0, 100}, {0, 3}, {-3600, 3600}}},
  };
  for (const Case& c : cases) {
    auto effect = registry->createEffect(c.name);
    ASSERT_TRUE(effect);
    const std::string text = sectionText(*effect);
    // Cuts off the first line with its line break (the 2 is the length of "\r\n"). It labels the
    // failures of this row, and its length tells where the compared part of the text starts.
    const std::string nameLine = text.substr(0, text.find("\r\n") + 2);
    SCOPED_TRACE(nameLine);
    EXPECT_EQ(static_cast<int>(effect->type), 3);
    EXPECT_EQ(static_cast<int>(effect->media), 1);
    EXPECT_EQ(effect->attribute, 1);
    EXPECT_EQ(std::wstring(effect->category), c.category);
    EXPECT_EQ(text.substr(nameLine.size()), c.section);
    std::vector<Range> ranges;
    // Limits are stored as integers multiplied by the item's scale, so dividing gives them back:
    // with a scale of 100, a stored -10000 is -100. The conversion to double comes first, as an
    // integer division would drop the fraction.
    for (const auto* item : effect->items)
      if (const auto* n = dynamic_cast<const Effect::EffectItemNumber*>(item))
        ranges.push_back({double(n->minimum) / n->scale, double(n->maximum) / n->scale});
    // Stops the test on a different count, because the loop below uses one index for both lists.
    ASSERT_EQ(ranges.size(), c.ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      EXPECT_DOUBLE_EQ(ranges[i].minimum, c.ranges[i].minimum) << i;
      EXPECT_DOUBLE_EQ(ranges[i].maximum, c.ranges[i].maximum) << i;
    }
  }
  // The light colours start empty (kind 14), the light's and the border's white (kind 7).
  for (const wchar_t* name : {L"グロー", L"発光", L"閃光"}) {
    const auto effect = registry->createEffect(name); // kept while its item is read
    const auto* colour = dynamic_cast<Effect::EffectItemColor*>(effect->findItem(L"光色"));
    // The cast gives null when the item is missing or of another type; stopping here keeps the
    // next lines from reading through it.
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->kind, Kind::OptionalColor);
    EXPECT_TRUE(colour->none);
  }
  // The temporary effect lives until the comparison is done, so its item can be read without a
  // named variable.
  EXPECT_EQ(registry->createEffect(L"ライト")->findItem(L"色")->kind, Kind::Color);
  EXPECT_EQ(registry->createEffect(L"縁取り")->findItem(L"パターン画像")->kind, Kind::MediaFile);

  // Lists the choices of a selection item as "value text", for example "1 クロス(4本)", so that one
  // comparison covers numbers, names and order. The strings are copies and outlast the effect made
  // here.
  const auto options = [&](const wchar_t* effect, const wchar_t* item) {
    std::vector<std::wstring> out;
    const auto made = registry->createEffect(effect); // kept while its item is read
    const auto* select = dynamic_cast<Effect::EffectItemSelect*>(made->findItem(item));
    for (const auto& [value, text] : select->options->getItems())
      out.push_back(std::to_wstring(value) + L" " + text);
    return out;
  };
  EXPECT_EQ(options(L"グロー", L"形状"),
            (std::vector<std::wstring>{L"0 通常", L"1 クロス(4本)", L"2 クロス(6本)", L"3 クロス(8本)",
                                       L"4 クロス(10本)", L"5 クロス(12本)", L"6 ライン"}));
  EXPECT_EQ(options(L"閃光", L"合成モード"),
            (std::vector<std::wstring>{L"0 前方に合成", L"1 後方に合成", L"2 光成分のみ"}));
}
