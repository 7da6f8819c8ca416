// The mask, pixel, distortion, placement and fade filters as the registry and the files see them:
// headers, items in order with their defaults as saved, the number items' ranges and steps.
#include "RegistryFixture.h"

#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemNumber.h"
#include "System/Text.h"

using EffectTest::RegistryFixture;

// The table holds what differs between the filters and the loop at the end does the checking. Each
// filter is created by name through the registry, so a renamed or unregistered filter fails here
// as well. Adding, removing or reordering an item changes the saved text, and for a number item
// the ranges too, so both columns of its row must be edited together.
TEST_F(RegistryFixture, MaskPixelDistortionAndPlacementFilterDefinitions)
{
  // Limits as the user sees them, that is the stored integers divided by the item's scale. A step
  // of 0.01 means a scale of 100, so -3600 to 3600 is held as -360000 to 360000.
  struct Range {
    double minimum, maximum, step;
  };
  // The numbers column has one entry per EffectItemNumber, in item order, and not one per saved
  // line. マスク saves eleven lines but has six entries, as Group, the mask kind and the three
  // switches are other item types. Digits in the saved text prove nothing either: 波紋数=0 of 波紋 has
  // no entry.
  struct Case {
    const wchar_t* name;
    const wchar_t* category;
    // The section body after the effect.name line, which the loop builds from the name. Decimals
    // follow the step: 0.001 saves 100 as 100.000.
    const char* saved;
    std::vector<Range> numbers;
  } cases[] = {
      {L"マスク",
       L"クリッピング",
       "X=0.0\r\nY=0.0\r\nGroup=1\r\n回転=0.00\r\nサイズ=100\r\n縦横比=0.00\r\nぼかし=0\r\nマスクの種類=円\r\n"
       "シーンの長さを合わせる=0\r\nマスクの反転=0\r\n元のサイズに合わせる=0\r\n",
       {{-5000, 5000, 0.1}, {-5000, 5000, 0.1}, {-3600, 3600, 0.01}, {0, 4000, 1}, {-100, 100, 0.01}, {0, 1000, 1}}},
      {L"ドロップシャドウ",
       L"装飾",
       "X=-40\r\nY=24\r\n濃さ=40.0\r\n拡散=10\r\n影色=000000\r\n影を別オブジェクトで描画=0\r\n",
       {{-1000, 1000, 1}, {-1000, 1000, 1}, {0, 100, 0.1}, {0, 500, 1}}},
      {L"リサイズ",
       L"変形",
       "拡大率=100.000\r\nX=100.000\r\nY=100.000\r\n補間なし=0\r\nピクセル数でサイズ指定=0\r\n",
       {{0, 10000, 0.001}, {0, 10000, 0.001}, {0, 10000, 0.001}}},
      {L"画像ループ",
       L"配置",
       "横回数=1\r\n縦回数=1\r\nオフセットX=0.000\r\nオフセットY=0.000\r\n個別オブジェクト=0\r\n",
       {{1, 100, 1}, {1, 100, 1}, {-10000, 10000, 0.001}, {-10000, 10000, 0.001}}},
      {L"オブジェクト分割", L"配置", "横分割数=10\r\n縦分割数=10\r\n", {{1, 100, 1}, {1, 100, 1}}},
      {L"グラデーション",
       L"色調整",
       "強さ=100.0\r\n中心X=0.0\r\n中心Y=0.0\r\nGroup=1\r\n角度=0.00\r\n幅=100\r\n合成モード=通常\r\n形状=線形\r\n"
       "開始色=ffffff\r\n終了色=\r\n",
       {{0, 100, 0.1}, {-5000, 5000, 0.1}, {-5000, 5000, 0.1}, {-3600, 3600, 0.01}, {0, 2000, 1}}},
      {L"インターレース解除", L"加工", "解除方法=奇数\r\n", {}},
      {L"エッジ抽出",
       L"抽出",
       "強さ=100.0\r\nしきい値=0.00\r\n色=ffffff\r\n輝度エッジを抽出=1\r\n透明度エッジを抽出=0\r\n",
       {{0, 1000, 0.1}, {-100, 100, 0.01}}},
      {L"シャープ", L"加工", "強さ=50.0\r\n範囲=5\r\n", {{0, 800, 0.1}, {0, 100, 1}}},
      {L"画像合成",
       L"加工",
       "X=0.0\r\nY=0.0\r\nGroup=1\r\n拡大率=100.00\r\n合成モード=色情報を上書き\r\n画像=\r\nループ画像=1\r\nループ再生="
       "1\r\n",
       {{-5000, 5000, 0.1}, {-5000, 5000, 0.1}, {0, 800, 0.01}}},
      {L"枠線",
       L"装飾",
       "X=0\r\nY=0\r\nサイズ=10\r\n丸み=0\r\n枠色=ffffff\r\nパターン画像=\r\n",
       {{-1000, 1000, 1}, {-1000, 1000, 1}, {0, 1000, 1}, {0, 1000, 1}}},
      {L"ワイプ",
       L"切り替え効果",
       "イン=0.50\r\nアウト=0.50\r\nぼかし=2\r\nワイプの種類=ワイプ(円)\r\n縦横比固定=1\r\n反転(イン)=0\r\n反転(アウト)"
       "=0\r\n",
       {{0, 10, 0.01}, {0, 10, 0.01}, {0, 100, 1}}},
      {L"オフスクリーン描画", L"", "", {}},
      {L"フェード", L"切り替え効果", "イン=0.50\r\nアウト=0.50\r\n", {{0, 10, 0.01}, {0, 10, 0.01}}},
      {L"ディスプレイスメントマップ",
       L"変形",
       "X=0.0\r\nY=0.0\r\nGroup=1\r\n回転=0.00\r\nサイズ=200\r\n縦横比=0.000\r\nぼかし=5\r\n変形X=0.00\r\n"
       "変形Y=0.00\r\n拡大変形=0.00\r\n拡大縦横=0.000\r\n回転変形=0.00\r\n変形方法=移動変形\r\nマップの種類=円\r\n"
       "シーンの長さを合わせる=0\r\n元のサイズに合わせる=0\r\n",
       {{-5000, 5000, 0.1},
        {-5000, 5000, 0.1},
        {-3600, 3600, 0.01},
        {0, 4000, 1},
        {-100, 100, 0.001},
        {0, 1000, 1},
        {-5000, 5000, 0.01},
        {-5000, 5000, 0.01},
        {-5000, 5000, 0.01},
        {-100, 100, 0.001},
        {-5000, 5000, 0.01}}},
      {L"極座標変換",
       L"変形",
       "中心幅=0\r\n拡大率=100.00\r\n回転=0.00\r\n渦巻=0.000\r\n",
       {{0, 2000, 1}, {100, 800, 0.01}, {-3600, 3600, 0.01}, {-8, 8, 0.001}}},
      {L"波紋",
       L"変形",
       "中心X=0.0\r\n中心Y=0.0\r\nGroup=1\r\n幅=30.0\r\n高さ=15.0\r\n速度=150.0\r\n波紋数=0\r\n波紋間隔=0\r\n"
       "増幅減衰回数=0\r\n",
       {{-5000, 5000, 0.1}, {-5000, 5000, 0.1}, {1, 400, 0.1}, {-400, 400, 0.1}, {-2000, 2000, 0.1}}},
      {L"ラスター",
       L"変形",
       "横幅=100\r\n高さ=100\r\n周期=1.00\r\n縦ラスター=0\r\nランダム振幅=0\r\n",
       {{0, 2000, 1}, {0, 2000, 1}, {-40, 40, 0.01}}},
      {L"振動",
       L"アニメーション効果",
       "X=10\r\nY=10\r\nZ=0\r\n周期=1\r\nランダムに強さを変える=1\r\n複雑に振動=0\r\n",
       {{-500, 500, 1}, {-500, 500, 1}, {-500, 500, 1}, {1, 100, 1}}},
  };
  for (const Case& c : cases) {
    auto effect = registry->createEffect(c.name);
    // A null result ends the whole test, since the lines below dereference the effect; later rows
    // are then not checked.
    ASSERT_TRUE(effect) << testing::PrintToString(std::wstring(c.name));
    // The rows share the same assertion lines, so this text is what tells which filter failed.
    const auto where = testing::PrintToString(std::wstring(c.name));
    // These three header values are the same for every row, which is why the table has no columns
    // for them.
    EXPECT_EQ(int(effect->type), 3) << where;
    EXPECT_EQ(int(effect->media), 1) << where;
    EXPECT_EQ(effect->attribute, 1) << where;
    EXPECT_EQ(std::wstring(effect->category), c.category) << where;
    // An exact comparison, so item order, default values, decimals and CRLF line ends all count.
    EXPECT_EQ(sectionText(*effect), "effect.name=" + System::wideToUtf8(c.name) + "\r\n" + c.saved) << where;
    std::vector<Range> numbers;
    for (const Effect::EffectItem* item : effect->items)
      if (const auto* n = dynamic_cast<const Effect::EffectItemNumber*>(item))
        numbers.push_back({double(n->minimum) / n->scale, double(n->maximum) / n->scale, 1.0 / n->scale});
    // Must stop the test on a mismatch, because the loop below indexes the expected list with the
    // size of the actual one.
    ASSERT_EQ(numbers.size(), c.numbers.size()) << where;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      // The limits come from a floating-point division, so they are compared with a small
      // tolerance. The index counts number items only: #2 of マスク is 回転, although Group is saved
      // before it.
      EXPECT_DOUBLE_EQ(numbers[i].minimum, c.numbers[i].minimum) << where << " #" << i;
      EXPECT_DOUBLE_EQ(numbers[i].maximum, c.numbers[i].maximum) << where << " #" << i;
      EXPECT_DOUBLE_EQ(numbers[i].step, c.numbers[i].step) << where << " #" << i;
    }
  }
}
