// The built-in inputs, outputs and standard filters as the registry and the files see them.
#include "RegistryFixture.h"

#include "Effect/Control/ControlEffects.h"
#include "Effect/EffectBase.h"
#include "Effect/Filter/BasicFilters.h"
#include "Effect/Input/BufferInputs.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Input/WaveImageInput.h"
#include "Effect/Item/EffectItem.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Output/OutputEffects.h"

using EffectTest::RegistryFixture;
using Kind = Effect::EffectItemKind;

namespace {

// Returns the item names in list order, so comparing with an expected vector checks count,
// spelling and order in one step.
std::vector<std::wstring> names(const Effect::EffectBase& effect)
{
  std::vector<std::wstring> out;
  for (const auto* item : effect.items)
    out.push_back(item->name);
  return out;
}

} // namespace

// Each row creates one effect by name and compares its header with plain numbers. The enums are
// cast to int for this, so renumbering an enum value fails here even when the code still compiles.
TEST_F(RegistryFixture, HeadersOfTheBuiltInEffects)
{
  struct Case {
    const wchar_t* name;
    // The attribute is not simply the media again: カメラ制御 has media 1 but attribute 4, and
    // 時間制御(オブジェクト) has 3 and 5.
    int type, media, attribute;
    const wchar_t* category;
    // Counts entries of the item list, number groups included: 座標 has 4, which are X, Y, Z and
    // their group.
    size_t items;
  } cases[] = {
      {L"動画ファイル", 1, 3, 3, L"", 7},
      {L"音声ファイル", 1, 2, 2, L"", 5},
      {L"シーン", 1, 3, 3, L"", 4},
      {L"画像ファイル", 1, 1, 1, L"", 3},
      {L"図形", 1, 1, 1, L"", 6},
      {L"モデルファイル", 1, 1, 1, L"", 2},
      {L"フレームバッファ", 1, 1, 1, L"", 2},
      {L"オーディオバッファ", 1, 2, 2, L"", 1},
      {L"直前オブジェクト", 1, 1, 1, L"", 0},
      {L"音声波形表示", 1, 1, 1, L"カスタムオブジェクト", 14},
      {L"標準描画", 2, 1, 1, L"", 15},
      {L"映像再生", 2, 3, 3, L"", 18},
      {L"音声再生", 2, 2, 2, L"", 3},
      {L"パーティクル出力", 2, 1, 1, L"", 23},
      {L"基本出力", 2, 1, 1, L"", 7},
      {L"座標", 3, 1, 1, L"基本効果", 4},
      {L"拡大率", 3, 1, 1, L"基本効果", 4},
      {L"透明度", 3, 1, 1, L"基本効果", 1},
      {L"回転", 3, 1, 1, L"基本効果", 3},
      {L"領域拡張", 3, 1, 1, L"基本効果", 5},
      {L"反転", 3, 1, 1, L"基本効果", 5},
      {L"音量調整", 3, 2, 2, L"音声効果", 2},
      {L"音量フェード", 3, 2, 2, L"音声効果", 2},
      {L"モノラル化", 3, 2, 2, L"音声効果", 1},
      {L"部分フィルタ", 4, 1, 1, L"", 10},
      {L"グループ制御", 4, 1, 1, L"オブジェクト制御", 9},
      {L"グループ制御(音声)", 4, 2, 2, L"オブジェクト制御", 3},
      {L"カメラ制御", 4, 1, 4, L"オブジェクト制御", 12},
      {L"時間制御(オブジェクト)", 4, 3, 5, L"オブジェクト制御", 4},
      {L"並行光源(カメラ制御)", 3, 4, 4, L"カメラ制御", 7},
      {L"環境光(カメラ制御)", 3, 4, 4, L"カメラ制御", 2},
      {L"ライトブルーム(カメラ制御)", 3, 4, 4, L"カメラ制御", 2},
      {L"材質設定(カメラ制御)", 3, 1, 1, L"カメラ制御", 1},
      {L"カメラ制御オプション", 3, 1, 1, L"カメラ制御", 2},
  };
  for (const Case& c : cases) {
    auto effect = registry->createEffect(c.name);
    // Fatal on purpose, because the checks that follow read through the pointer.
    ASSERT_TRUE(effect) << c.name;
    EXPECT_EQ(static_cast<int>(effect->type), c.type) << c.name;
    EXPECT_EQ(static_cast<int>(effect->media), c.media) << c.name;
    EXPECT_EQ(effect->attribute, c.attribute) << c.name;
    EXPECT_EQ(std::wstring(effect->category), c.category) << c.name;
    EXPECT_EQ(effect->items.size(), c.items) << c.name;
    // A figure object is named after its figure ("円" by default); menus keep the effect's name.
    EXPECT_EQ(effect->getDisplayName(), std::wstring(c.name) == L"図形" ? L"円" : c.name);
    ASSERT_TRUE(Effect::EffectService::findEffectDefine(c.name)) << c.name;
    EXPECT_EQ(Effect::EffectService::findEffectDefine(c.name)->getMenuText(), c.name);
    EXPECT_FALSE(effect->disabled || effect->folded || effect->locked);
  }
}

TEST_F(RegistryFixture, MovieInputItemsAndTheirTexts)
{
  auto movie = registry->createEffect(L"動画ファイル");
  EXPECT_EQ(names(*movie), (std::vector<std::wstring>{L"再生位置", L"再生速度", L"ファイル", L"トラック", L"ループ再生",
                                                      L"音声付き", L"YUV"}));
  // Same order as the names above, so row i of both lists describes the same item.
  const Kind kinds[] = {Kind::PlayPosition, Kind::Number,        Kind::File, Kind::Integer,
                        Kind::Check,        Kind::HiddenInteger, Kind::YUV};
  for (size_t i = 0; i < 7; ++i)
    EXPECT_EQ(movie->items[i]->kind, kinds[i]) << i;
  // The section starts with effect.name and then holds one name=value line per item in list order,
  // each ended by CRLF. The play position writes two values, a movement name and a parameter,
  // while the speed, which has no movement, writes one number. Empty items still write their key.
  EXPECT_EQ(sectionText(*movie), "effect.name=動画ファイル\r\n再生位置=0.000,0.000,再生範囲,0\r\n"
                                 "再生速度=100.00\r\nファイル=\r\nトラック=0\r\nループ再生=0\r\n"
                                 "音声付き=0\r\nYUV=\r\n");
  // A change of the speed is reported to the effect's itemEvent, a change of the position is not.
  // Only the notify flag decides this.
  EXPECT_EQ(movie->items[1]->notify, 1);
  EXPECT_EQ(movie->items[0]->notify, 0);

  auto audio = registry->createEffect(L"音声ファイル");
  // The audio file starts with a plain number where the movie has a PlayPosition, so the two
  // inputs do not share their first item's kind.
  EXPECT_EQ(audio->items[0]->kind, Kind::Number);
  auto scene = registry->createEffect(L"シーン");
  EXPECT_EQ(scene->items[2]->kind, Kind::Scene);
  // EffectBase answers 0 to query 0, so the 1 is the scene's own answer. For query 1 the scene and
  // the movie both give 0.
  EXPECT_EQ(scene->queryMedia(0), 1);
  EXPECT_EQ(scene->queryMedia(1), 0);
  EXPECT_EQ(movie->queryMedia(1), 0);
}

TEST_F(RegistryFixture, OutputAndFilterDefaults)
{
  // The cast to the concrete class gives access to the item members, which the base only offers
  // through the list.
  auto video = std::dynamic_pointer_cast<Effect::VideoOutput>(registry->createEffect(L"標準描画"));
  EXPECT_EQ(video->blend.toString(), "通常");
  EXPECT_EQ(video->x.scale, 100);
  EXPECT_EQ(video->x.maximum, 10000000);
  // The number points at the group member of its own effect instance. The group is also an entry
  // of the item list, here at index 4, so it takes up an index of its own.
  EXPECT_EQ(video->x.group, &video->position);
  EXPECT_EQ(video->items[4]->kind, Kind::NumberGroup);
  // The basic output has its own scale and maximum for X, and its group holds two numbers, so
  // nothing about X can be carried over from the standard output.
  auto simple = std::dynamic_pointer_cast<Effect::SimpleOutput>(registry->createEffect(L"基本出力"));
  EXPECT_EQ(simple->x.scale, 1);
  EXPECT_EQ(simple->x.maximum, 10000);
  EXPECT_EQ(simple->position.members.size(), 2u);

  const auto& blend = Effect::blendModeList();
  ASSERT_EQ(blend.size(), 13u);
  EXPECT_EQ(blend.getItems().begin()->second, L"通常");
  EXPECT_EQ(blend.getItems().rbegin()->second, L"差分");
  // Compares addresses, not contents: both blend items must refer to the same list object. Two
  // equal copies would fail.
  EXPECT_EQ(&video->blend.options->getItems(),
            &std::dynamic_pointer_cast<Effect::ParticleOutput>(registry->createEffect(L"パーティクル出力"))
                 ->blend.options->getItems()); // one list, referenced

  auto fade = std::dynamic_pointer_cast<Effect::AudioFadeFilter>(registry->createEffect(L"音量フェード"));
  EXPECT_EQ(fade->fadeIn.toString(), "0.50");
  // A number clamps what it reads: 12 becomes the maximum and is written as 10.00. An integer item
  // does not, it keeps a value outside its range.
  fade->fadeOut.fromString("12");
  EXPECT_EQ(fade->fadeOut.toString(), "10.00");
  auto angle = std::dynamic_pointer_cast<Effect::BasicAngle>(registry->createEffect(L"回転"));
  // The rotation numbers belong to no group, which fits the item count of 3 in the header table.
  EXPECT_EQ(angle->x.group, nullptr);
  auto figure = std::dynamic_pointer_cast<Effect::FigureLoad>(registry->createEffect(L"図形"));
  // A colour is written as six hexadecimal digits and the figure by its name, not by a number.
  EXPECT_EQ(sectionText(*figure), "effect.name=図形\r\n図形の種類=円\r\nサイズ=100\r\n"
                                  "縦横比=0.00\r\nライン幅=4000\r\n色=ffffff\r\n角を丸くする=0\r\n");
  EXPECT_EQ(figure->getDefaultInput(), nullptr);
  // The default input is the definition held by the registry itself, hence the comparison of
  // addresses. An effect without one, like 図形, gives null.
  EXPECT_EQ(registry->createEffect(L"パーティクル出力")->getDefaultInput(), &registry->findEffect(L"図形"));
}

TEST_F(RegistryFixture, BufferAndWaveformInputsAsSaved)
{
  EXPECT_EQ(sectionText(*registry->createEffect(L"フレームバッファ")),
            "effect.name=フレームバッファ\r\nアルファチャンネルを維持=1\r\nフレームバッファをクリア=0\r\n");
  EXPECT_EQ(sectionText(*registry->createEffect(L"オーディオバッファ")),
            "effect.name=オーディオバッファ\r\nオーディオバッファをクリア=1\r\n");
  // An effect without items still writes its name, so its section is not empty.
  EXPECT_EQ(sectionText(*registry->createEffect(L"直前オブジェクト")), "effect.name=直前オブジェクト\r\n");

  auto wave = std::dynamic_pointer_cast<Effect::WaveImageInput>(registry->createEffect(L"音声波形表示"));
  ASSERT_TRUE(wave);
  EXPECT_EQ(sectionText(*wave),
            "effect.name=音声波形表示\r\n横幅=800\r\n高さ=400\r\n"
            "再生位置=0.000,0.000,再生範囲,0\r\n再生速度=100.00\r\n音量=100.00\r\n"
            "ファイル=\r\n波形の色=ffffff\r\n波形のプリセット=\r\nスペクトラム表示=0\r\nミラー表示=0\r\n"
            "横解像度=0\r\n縦解像度=0\r\n横スペース=0\r\n縦スペース=0\r\n");
  EXPECT_EQ(wave->playPosition.maximum, 20000000);
  EXPECT_EQ(wave->speed.notify, 1);
  EXPECT_EQ(wave->file.notify, 1);
  // The zero text concerns the display only: the section above still holds 縦スペース=0, not the
  // dashes.
  EXPECT_STREQ(wave->verticalSpace.zeroText, L"---");
  EXPECT_FLOAT_EQ(wave->spectrum.left, 0.333f);
  EXPECT_FLOAT_EQ(wave->mirror.left, 0.666f);

  const auto& presets = Effect::WaveImageInput::presets();
  // Presets are counted from zero, so index 4 is Type5. Applying one sets six items: both
  // resolutions, both spaces, the spectrum and the mirror.
  wave->applyPreset(presets[4]);
  EXPECT_STREQ(presets[4].name, L"Type5");
  EXPECT_EQ(
      std::vector<int>({wave->horizontalResolution.value, wave->verticalResolution.value, wave->horizontalSpace.value,
                        wave->verticalSpace.value, wave->spectrum.value, wave->mirror.value}),
      std::vector<int>({40, 40, 80, 0, 1, 1}));
  // Applied on top of Type5, the first preset must bring all six values back to zero. A version
  // that skipped zero values would leave 40, 40, 80 and the two checks behind.
  wave->applyPreset(presets[0]);
  EXPECT_EQ(
      std::vector<int>({wave->horizontalResolution.value, wave->verticalResolution.value, wave->horizontalSpace.value,
                        wave->verticalSpace.value, wave->spectrum.value, wave->mirror.value}),
      std::vector<int>({0, 0, 0, 0, 0, 0}));
}

TEST_F(RegistryFixture, ControlAndCameraEffectsInTheirFiles)
{
  // What a project file holds of each prototype, which placed objects copy (the time control's
  // position moves).
  struct Case {
    const wchar_t* name;
    const char* section;
  } cases[] = {
      {L"グループ制御",
       "effect.name=グループ制御\r\nX=0.00\r\nY=0.00\r\nZ=0.00\r\nGroup=1\r\nX軸回転=0.00\r\nY軸回転=0.00\r\n"
       "Z軸回転=0.00\r\n拡大率=100.000\r\n対象レイヤー数=0\r\n"},
      {L"グループ制御(音声)", "effect.name=グループ制御(音声)\r\n音量=100.00\r\n左右=0.00\r\n対象レイヤー数=0\r\n"},
      {L"カメラ制御",
       "effect.name=カメラ制御\r\nX=0.00\r\nY=0.00\r\nZ=-1024.00\r\nGroup=1\r\n目標X=0.00\r\n"
       "目標Y=0.00\r\n目標Z=0.00\r\nGroup2=1\r\n目標レイヤー=0\r\n傾き=0.00\r\n視野角=0.00\r\n対象レイヤー数=0\r\n"},
      {L"時間制御(オブジェクト)", "effect.name=時間制御(オブジェクト)\r\n位置=0.000,100.000,直線移動(時間制御),0\r\n"
                                  "繰り返し=1\r\nコマ落ち=1\r\n対象レイヤー数=0\r\n"},
      {L"並行光源(カメラ制御)", "effect.name=並行光源(カメラ制御)\r\n緯度=0.00\r\n経度=0.00\r\n傾き=0.00\r\n"
                                "明るさ=50.00\r\n色=ffffff\r\n影を付ける=1\r\n影の範囲=20000\r\n"},
      {L"カメラ制御オプション",
       "effect.name=カメラ制御オプション\r\nオブジェクトの向き=標準\r\n裏面を表示しない=0\r\n"},
  };
  // The text is taken from the prototype that the registry holds, not from an effect made by
  // createEffect.
  for (const Case& c : cases)
    EXPECT_EQ(sectionText(*registry->findEffect(c.name).getPrototype()), c.section);

  auto camera = std::dynamic_pointer_cast<Effect::CameraControl>(registry->createEffect(L"カメラ制御"));
  EXPECT_EQ(std::wstring(camera->targetLayer.zeroText), L"---");
  EXPECT_EQ(std::wstring(camera->fieldOfView.zeroText), L"既定値");
  EXPECT_EQ(camera->getLayerRange(), 0);
  // With 1001 layers asked for, the range is 1000, so the upper limit holds for a value that comes
  // from text as well. The default 0 is passed on unchanged.
  camera->layers.fromString("1001");
  EXPECT_EQ(camera->getLayerRange(), 1000);
  EXPECT_EQ(camera->positionGroup, &camera->position);

  auto option = std::dynamic_pointer_cast<Effect::CameraOption>(registry->createEffect(L"カメラ制御オプション"));
  // The file holds the name of the choice and the item holds its number. The numbers have gaps, 1
  // and 2 are missing, so a value is not a position in the list.
  option->orientation.fromString("カメラの方を向く");
  EXPECT_EQ(option->orientation.value, 3);
  EXPECT_FALSE(Effect::CameraOption::orientationList().hasValue(1));
  EXPECT_FALSE(Effect::CameraOption::orientationList().hasValue(2));

  auto light = std::dynamic_pointer_cast<Effect::CameraLight>(registry->createEffect(L"並行光源(カメラ制御)"));
  EXPECT_EQ(light->shadow.notify, 1);
  // Setting the value directly sends no event, so the visibility has to be updated by hand here.
  light->shadow.value = false;
  light->updateItemVisibility();
  // Without a shadow the range loses its control but keeps its 20000, so turning the shadow on
  // again finds the old setting.
  EXPECT_EQ(light->shadowRange.hasControl, 0);
  EXPECT_EQ(light->shadowRange.value, 20000);
  // This effect provides no layer range of its own, so the call ends in an exception.
  EXPECT_THROW(registry->createEffect(L"材質設定(カメラ制御)")->getLayerRange(), std::exception);
}

// The prefix takes at least one character and the digits are those directly before the extension.
// For 123.bmp this gives 1, 23 and .bmp, for img0012.png all four digits with their leading zeros.
// No digits before the dot, no extension or a second dot means no match.
TEST(NumberedFilePattern, SplitsPrefixDigitsAndExtension)
{
  struct Case {
    const wchar_t* name;
    bool matches;
    const wchar_t *prefix, *digits, *extension;
  } cases[] = {
      {L"img0012.png", true, L"img", L"0012", L".png"},
      {L"a1b22.tar.gz", false, L"", L"", L""},
      {L"123.bmp", true, L"1", L"23", L".bmp"},
      {L"shot.png", false, L"", L"", L""},
      {L"frame12", false, L"", L"", L""},
      {L"x_9.jpeg", true, L"x_", L"9", L".jpeg"},
  };
  for (const Case& c : cases) {
    std::wsmatch m;
    // The match keeps iterators into this string, so it must be a named object that lives until
    // the groups have been read. std::regex_match does not accept a temporary for it.
    const std::wstring name = c.name;
    ASSERT_EQ(std::regex_match(name, m, Effect::ImageLoad::numberedFilePattern()), c.matches)
        << std::string(name.begin(), name.end());
    // The groups mean something only after a match, so the empty columns of the other rows are not
    // compared.
    if (c.matches) {
      EXPECT_EQ(m[1].str(), c.prefix);
      EXPECT_EQ(m[2].str(), c.digits);
      EXPECT_EQ(m[3].str(), c.extension);
    }
  }
}
