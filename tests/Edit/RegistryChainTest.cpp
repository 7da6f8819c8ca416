/*
 * Checks how an object's chain of effects is built and changed, with the effects looked up by name
 * in a registry. The cases make objects through the layer manager or directly, apply effects with
 * the set methods and compare the display names along the chain. Element 0 holds the input or
 * control and element 1 the output, with filters behind them. A refused change is recognised by
 * the text of its exception.
 */
#include <gtest/gtest.h>

#include <cwchar>

#include "Edit/LayerObjectManager.h"
#include "Edit/Object.h"
#include "EditTestSupport.h"
#include "Effect/EffectDefine.h"
#include "TestSupport.h"

using namespace Edit;

using TestSupport::exceptionText;

namespace {

// Holds the registry and the layer manager for a case. The registry is declared first, so it
// exists before the manager and outlives it.
struct Chain : ::testing::Test {
  EditTest::Registry registry;
  LayerObjectManager layers;

  // Lists the names in chain order, so one comparison covers both which effects are there and
  // where they stand.
  std::vector<std::wstring> names(const Object& o)
  {
    std::vector<std::wstring> list;
    for (auto& e : o.chain)
      list.push_back(e->displayName);
    return list;
  }
  Effect::EffectDefine& define(const wchar_t* name) { return registry.effects().findEffect(name); }
};

using Names = std::vector<std::wstring>;

} // namespace

TEST_F(Chain, PlacingInputsOutputsFiltersAndControls)
{
  auto image = layers.createLayerObject(L"画像ファイル", 0, 0, 99);
  // Only the input was named; the matching output was added behind it.
  EXPECT_EQ(names(*image), (Names{L"画像ファイル", L"標準描画"}));
  EXPECT_EQ(image->getObjectType(), 1);
  image->setFilterEffect(define(L"座標"));
  // A volume filter does not fit a video object. The refused filter leaves no trace in the chain
  // compared below.
  EXPECT_NE(exceptionText([&] { image->setFilterEffect(define(L"音量調整")); }).find("different effect type."),
            std::string::npos);
  image->setFilterEffect(define(L"テスト効果"));
  EXPECT_EQ(names(*image), (Names{L"画像ファイル", L"標準描画", L"座標", L"テスト効果"}));

  // The same input again keeps the instance and its values.
  auto first = image->chain[0];
  image->setInputEffect(define(L"画像ファイル"));
  EXPECT_EQ(image->chain[0], first);

  // Replacing a video input by an audio input and normalising: the video effects go, the filter
  // for both stays and the audio output comes in at element 1.
  image->setInputEffect(define(L"音声ファイル"));
  EXPECT_NE(image->chain[0], first);
  image->normalizeEffectChain();
  EXPECT_EQ(names(*image), (Names{L"音声ファイル", L"音声再生", L"テスト効果"}));

  // A filter that does not fit the input being replaced refuses the change.
  auto sound = layers.createLayerObject(L"音声ファイル", 1, 0, 99);
  sound->setFilterEffect(define(L"音量調整"));
  // Written straight into the chain, past the checks of the set methods, to put a video output
  // behind an audio input.
  sound->chain[1] = define(L"標準描画").createEffect();
  EXPECT_NE(
      exceptionText([&] { sound->setInputEffect(define(L"画像ファイル")); }).find("different filter effect type."),
      std::string::npos);

  auto group = layers.createLayerObject(L"グループ制御", 2, 0, 99);
  EXPECT_TRUE(group->isControlObject());
  // The change is refused in one direction only: a group control cannot become a scene change, but
  // a scene change can become a group control, which then replaces it as the sole element.
  EXPECT_NE(
      exceptionText([&] { group->setControlEffect(define(L"シーンチェンジ")); }).find("can not change control effect."),
      std::string::npos);
  auto change = layers.createLayerObject(L"シーンチェンジ", 3, 0, 99);
  EXPECT_FALSE(change->isControlObject());
  change->setControlEffect(define(L"グループ制御"));
  EXPECT_EQ(names(*change), (Names{L"グループ制御"}));
  EXPECT_TRUE(change->isControlObject());

  // An output alone brings the input it names; others cannot stand alone.
  Object alone(4, 0, 9);
  EXPECT_NE(exceptionText([&] { alone.setOutputEffect(define(L"標準描画")); }).find("not exist input effect."),
            std::string::npos);
  // Start the second attempt from an empty chain, whatever the refused one left in it.
  alone.chain.clear();
  alone.setOutputEffect(define(L"パーティクル出力"));
  EXPECT_EQ(names(alone), (Names{L"図形", L"パーティクル出力"}));
}

TEST_F(Chain, AFailedCreationLeavesTheLayerAsItWas)
{
  layers.createLayerObject(L"図形", 0, 0, 9);
  // Frames 20 to 29 are clear of the first object, so the unknown name is the only reason to fail.
  // The count shows that no half-made object stays behind.
  EXPECT_NE(exceptionText([&] { layers.createLayerObject(L"ない効果", 0, 20, 29); }).find("not found effect."),
            std::string::npos);
  EXPECT_EQ(layers.getLayerEntry(0).objects.size(), 1u);
}

TEST_F(Chain, CopiesComeFromTheRegistry)
{
  auto o = layers.createLayerObject(L"図形", 0, 0, 9);
  o->setFilterEffect(define(L"座標"));
  // Element 2 is the filter, after the shape and its output. The flag shows that state is carried
  // over as well as names.
  o->chain[2]->disabled = 1;
  Object copy(0, 0, 9);
  o->copyEffectChain(copy);
  EXPECT_EQ(names(copy), names(*o));
  // A separate instance, so a later change to one object's filter does not reach the other's.
  EXPECT_NE(copy.chain[2], o->chain[2]);
  EXPECT_EQ(copy.chain[2]->disabled, 1);
}
