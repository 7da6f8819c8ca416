// The clipping, keying, processing and colour filters as the registry and the files see them: headers, items
// in order with their defaults as saved, the number items' ranges and steps, the mode list.
#include "RegistryFixture.h"

#include "Effect/EffectBase.h"
#include "Effect/Filter/KeyFilters.h"
#include "Effect/Filter/ProcessFilters.h"
#include "Effect/Filter/ShapeClipFilters.h"
#include "Effect/Item/EffectItemNumber.h"
#include "System/Text.h"

using EffectTest::RegistryFixture;

// Each case creates a filter by name from the registry and checks its header, its complete saved
// text and the limits of its number items. The luminance key's mode list follows separately.
TEST_F(RegistryFixture, ClippingKeyingAndColourFilterDefinitions)
{
  // Limits and step in the units the user sees, after division by the item's scale.
  struct Range {
    double minimum, maximum, step;
  };
  // saved is the section text after the effect.name line, with the items in order at their
  // defaults. numbers has entries for the number items alone, so it can be shorter: クロマキー saves
  // six items but has three ranges. The decimals in saved go with the step: 100.00 for 0.01, 5.0
  // for 0.1 and 12 for 1.
  struct Case {
    const wchar_t* name;
    const wchar_t* category;
    const char* saved;
    std::vector<Range> numbers;
  } cases[] = {
      {L"クリッピング",
       L"クリッピング",
       "上=0\r\n下=0\r\n左=0\r\n右=0\r\n中心の位置を変更=0\r\n",
       {{0, 4000, 1}, {0, 4000, 1}, {0, 4000, 1}, {0, 4000, 1}}},
      {L"クロマキー",
       L"抽出",
       "色相範囲=16\r\n彩度範囲=96\r\n境界補正=1\r\n基準色=\r\n色彩補正=0\r\n透過補正=0\r\n",
       {{0, 256, 1}, {0, 256, 1}, {0, 8, 1}}},
      {L"カラーキー",
       L"抽出",
       "輝度範囲=400\r\n色差範囲=400\r\n境界補正=1\r\n基準色=\r\n",
       {{0, 4096, 1}, {0, 4096, 1}, {0, 80, 1}}},
      {L"ルミナンスキー",
       L"抽出",
       "基準輝度=2048\r\n輝度範囲=512\r\nモード=暗い部分を透過\r\n",
       {{-4096, 8192, 1}, {0, 4096, 1}}},
      {L"色調補正",
       L"色調整",
       "明るさ=100.00\r\nコントラスト=100.00\r\n色相=0.00\r\n輝度=100.00\r\n彩度=100.00\r\n飽和する=1\r\n",
       {{0, 200, 0.01}, {0, 200, 0.01}, {-3600, 3600, 0.01}, {0, 200, 0.01}, {0, 200, 0.01}}},
      {L"単色化", L"色調整", "強さ=100.0\r\n色=ffffff\r\n輝度を保持する=1\r\n", {{0, 100, 0.1}}},
      {L"特定色域変換",
       L"色調整",
       "色相範囲=16\r\n彩度範囲=96\r\n境界補正=1\r\n変換前の色=\r\n変換後の色=ffffff\r\n色彩補正=0\r\n",
       {{0, 256, 1}, {0, 256, 1}, {0, 8, 1}}},
      {L"斜めクリッピング",
       L"クリッピング",
       "中心X=0.0\r\n中心Y=0.0\r\nGroup=1\r\n角度=0.00\r\nぼかし=1\r\n幅=0\r\n",
       {{-5000, 5000, 0.1}, {-5000, 5000, 0.1}, {-3600, 3600, 0.01}, {0, 2000, 1}, {-2000, 2000, 1}}},
      {L"扇クリッピング",
       L"クリッピング",
       "中心X=0.0\r\n中心Y=0.0\r\nGroup=1\r\n基準角=0.00\r\n範囲角=90.00\r\nぼかし=1\r\n基準角を中央にする=0\r\n",
       {{-5000, 5000, 0.1}, {-5000, 5000, 0.1}, {-3600, 3600, 0.01}, {-360, 360, 0.01}, {0, 2000, 1}}},
      {L"ノイズ除去", L"加工", "強さ=100.0\r\n範囲=2\r\nしきい値=20\r\n", {{0, 100, 0.1}, {1, 8, 1}, {0, 200, 1}}},
      {L"モザイク", L"加工", "サイズ=12\r\n", {{1, 2000, 1}}},
      {L"ノイズ",
       L"加工",
       "強さ=100.0\r\n速度X=0.0\r\n速度Y=0.0\r\n変化速度=0.0\r\n周期X=1.00\r\n周期Y=1.00\r\nしきい値=0.0\r\n"
       "シード=0\r\n合成モード=アルファ値と乗算\r\nノイズの種類=Type1\r\n",
       {{0, 200, 0.1},
        {-800, 800, 0.1},
        {-800, 800, 0.1},
        {0, 800, 0.1},
        {0, 100, 0.01},
        {0, 100, 0.01},
        {0, 100, 0.1}}},
      {L"色ずれ",
       L"光効果",
       "ずれ幅=5.0\r\n角度=90.00\r\n強さ=100\r\n色ずれの種類=赤緑A\r\n",
       {{0, 2000, 0.1}, {-3600, 3600, 0.01}, {0, 100, 1}}},
      {L"拡張色設定", L"色調整", "R=255\r\nG=255\r\nB=255\r\nGroup=1\r\n", {{0, 255, 1}, {0, 255, 1}, {0, 255, 1}}},
  };
  for (const Case& c : cases) {
    auto effect = registry->createEffect(c.name);
    // This stops the test on a name the registry does not know, because the lines below
    // dereference the effect.
    ASSERT_TRUE(effect) << testing::PrintToString(std::wstring(c.name));
    const auto where = testing::PrintToString(std::wstring(c.name));
    // Type, media and attribute are the same for every filter in the table, so they are written
    // here and not in each case.
    EXPECT_EQ(int(effect->type), 3) << where;
    EXPECT_EQ(int(effect->media), 1) << where;
    EXPECT_EQ(effect->attribute, 1) << where;
    EXPECT_EQ(std::wstring(effect->category), c.category) << where;
    // The whole text is compared, so adding, renaming or reordering an item, or changing a default
    // or its number of decimals, needs a matching change in the table.
    EXPECT_EQ(sectionText(*effect), "effect.name=" + System::wideToUtf8(c.name) + "\r\n" + c.saved) << where;
    std::vector<Range> numbers;
    // Check boxes, colours and mode lists are not number items and drop out at the cast; the rest
    // keep their order in the effect.
    for (const Effect::EffectItem* item : effect->items)
      if (const auto* n = dynamic_cast<const Effect::EffectItemNumber*>(item))
        numbers.push_back({double(n->minimum) / n->scale, double(n->maximum) / n->scale, 1.0 / n->scale});
    // The counts must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(numbers.size(), c.numbers.size()) << where;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      EXPECT_DOUBLE_EQ(numbers[i].minimum, c.numbers[i].minimum) << where << " #" << i;
      EXPECT_DOUBLE_EQ(numbers[i].maximum, c.numbers[i].maximum) << where << " #" << i;
      EXPECT_DOUBLE_EQ(numbers[i].step, c.numbers[i].step) << where << " #" << i;
    }
  }
  // The six luminance-key modes, one list shared by every instance.
  auto a = std::dynamic_pointer_cast<Effect::LuminanceKeyFilter>(registry->createEffect(L"ルミナンスキー"));
  auto b = std::dynamic_pointer_cast<Effect::LuminanceKeyFilter>(registry->createEffect(L"ルミナンスキー"));
  // This compares the pointers and not the contents: two separate lists with equal names would
  // fail.
  EXPECT_EQ(a->mode.options, b->mode.options);
  std::vector<std::wstring> modes;
  for (const auto& [value, name] : a->mode.options->getItems())
    modes.push_back(name);
  // Only the names and their order are checked, not the values paired with them. The first name is
  // also the default in the saved text above.
  EXPECT_EQ(modes,
            (std::vector<std::wstring>{L"暗い部分を透過", L"明るい部分を透過", L"明暗部分を透過",
                                       L"明暗部分を透過(補間無し)", L"基準部分を透過", L"基準部分を透過(補間無し)"}));
}
