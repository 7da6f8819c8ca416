// The registry: lookups by display name, instances from prototypes, menu and movement lists, the
// default outputs of inputs and the legacy names.
#include <algorithm>
#include <set>

#include "RegistryFixture.h"
#include "TestSupport.h"

#include "Effect/EffectBase.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Movement/Movements.h"
#include "Effect/Output/OutputEffects.h"
#include "LogCapture.h"
#include "System/Text.h"

using EffectTest::RegistryFixture;

namespace {

// Compares whole display names, so a longer name that merely contains the wanted one does not
// count.
bool contains(const std::vector<Effect::EffectMenuDefine*>& list, const std::wstring& name)
{
  for (const auto* define : list)
    if (define->getName() == name)
      return true;
  return false;
}

} // namespace

// Movements and effects draw on one counter. The nine movements take 0 to 8, 動画ファイル follows with
// 9, and 音量調整 has 90, which leaves the counter at 91. A registration inserted in between shifts
// every later number here.
TEST_F(RegistryFixture, EntriesAreNumberedInRegistrationOrder)
{
  EXPECT_EQ(registry->getMovements().size(), 9u);
  EXPECT_EQ(registry->findMovement(L"移動無し").order, 0);
  EXPECT_EQ(registry->findMovement(L"移動量指定").order, 8);
  EXPECT_EQ(registry->findEffect(L"動画ファイル").order, 9);
  EXPECT_EQ(registry->findEffect(L"図形").order, 14);
  EXPECT_EQ(registry->findEffect(L"パーティクル出力").order, 23);
  EXPECT_EQ(registry->findEffect(L"座標").order, 82);
  EXPECT_EQ(registry->findEffect(L"音量調整").order, 90);
  EXPECT_EQ(registry->getRegistrationCounter(), 91);
  EXPECT_EQ(registry->findEffect(L"反転").getPrototype()->category, std::wstring(L"基本効果"));
  EXPECT_EQ(registry->findEffect(L"反転").label, L"基本効果");
  // Addresses are compared: the static lookup and the registry must hand out the same movement
  // object, not equal copies.
  EXPECT_EQ(&Effect::Movements::noMove(), registry->findMovement(L"移動無し").movement.get());
  EXPECT_EQ(&Effect::Movements::find(L"直線移動"), registry->findMovement(L"直線移動").movement.get());
}

TEST_F(RegistryFixture, UnknownNamesThrowOrGiveNothing)
{
  // The percent signs would be altered if the name were ever used as a format string; the message
  // below must show it unchanged. Creating by an unknown name gives null, while finding one
  // throws.
  EXPECT_EQ(registry->createEffect(L"100%s%d"), nullptr);
  const std::string effect = TestSupport::exceptionText([&] { registry->findEffect(L"100%s%d"); });
  EXPECT_EQ(effect, "not found effect.\n\n[Note]\n100%s%d\n\n[Place]\n"
                    "Effect::EffectService::findEffect()");
  const std::string movement = TestSupport::exceptionText([&] { registry->findMovement(L"謎"); });
  EXPECT_EQ(movement, "not found movement.\n\n[Place]\nEffect::EffectService::findMovement()");
  // The static lookup must fail with the very same text, including the place it names.
  EXPECT_EQ(TestSupport::exceptionText([&] { Effect::Movements::find(L"謎"); }), movement);
}

TEST_F(RegistryFixture, InstancesComeFromPrototypesWithTheirDefaults)
{
  // The registry was already built in SetUp, so any message recorded here came from registration.
  // The loop prints each text; the last line of the test only tells that there were some.
  for (const auto& call : boxes.calls())
    ADD_FAILURE() << System::wideToUtf8(call.text);
  Effect::EffectDefine& define = registry->findEffect(L"標準描画");
  auto a = registry->createEffect(L"標準描画");
  auto b = registry->createEffect(L"標準描画");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), define.getPrototype().get());
  // Ids rise by one per instance, so nothing else may create an effect between these two calls.
  EXPECT_EQ(b->instanceId, a->instanceId + 1);
  EXPECT_GT(a->instanceId, define.getPrototype()->instanceId);
  EXPECT_TRUE(define.isDefineOf(*a));
  EXPECT_FALSE(registry->findEffect(L"映像再生").isDefineOf(*a));
  // One constant buffer on the prototype, shared by every instance made through the registry.
  const auto& prototype = dynamic_cast<Effect::VideoOutput&>(*define.getPrototype());
  ASSERT_TRUE(prototype.hasCommonResource());
  EXPECT_NE(prototype.commonResource().constantBuffer.buffer, 0u);
  EXPECT_EQ(prototype.commonResource().constantBuffer.size, 160u);
  const void* shared = prototype.commonResourceIdentity();
  EXPECT_EQ(a->commonResourceIdentity(), shared);
  EXPECT_EQ(b->commonResourceIdentity(), shared);
  // Creating straight from the prototype skips the sharing that the registry adds, so the resource
  // has to be handed over by shareResource.
  auto alone = define.getPrototype()->create();
  EXPECT_FALSE(alone->hasCommonResource());
  alone->shareResource(*define.getPrototype());
  EXPECT_EQ(alone->commonResourceIdentity(), shared);
  // Another output class has its own resource, so sharing goes by class and not across the
  // registry.
  const void* movie = registry->findEffect(L"映像再生").getPrototype()->commonResourceIdentity();
  ASSERT_NE(movie, nullptr);
  EXPECT_NE(movie, shared);
  // Classes without shaders of their own have none.
  EXPECT_FALSE(registry->findEffect(L"音声再生").getPrototype()->hasCommonResource());
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(RegistryFixture, MenuListsFilterByKindMediaAndAttribute)
{
  const auto starters = registry->getEffectMenuList(200, 0, 0);
  EXPECT_TRUE(contains(starters, L"動画ファイル"));
  EXPECT_TRUE(contains(starters, L"パーティクル出力")); // an output with a default input
  EXPECT_FALSE(contains(starters, L"標準描画"));
  EXPECT_FALSE(contains(starters, L"座標"));
  for (size_t i = 1; i < starters.size(); ++i)
    EXPECT_LE(starters[i - 1]->order, starters[i]->order);

  // The media argument behaves like a set of bits where one in common is enough: 3 lists both 座標
  // and 音量調整, 1 drops 音量調整, and 4 leaves out 座標.
  const auto both = registry->getEffectMenuList(201, 3, 0);
  EXPECT_TRUE(contains(both, L"座標"));
  EXPECT_TRUE(contains(both, L"音量調整"));
  EXPECT_FALSE(contains(both, L"動画ファイル"));
  const auto video = registry->getEffectMenuList(201, 1, 0);
  EXPECT_TRUE(contains(video, L"反転"));
  EXPECT_FALSE(contains(video, L"音量調整"));
  const auto lights = registry->getEffectMenuList(201, 4, 0);
  EXPECT_TRUE(contains(lights, L"並行光源(カメラ制御)"));
  EXPECT_FALSE(contains(lights, L"座標"));
  const auto outputs = registry->getEffectMenuList(2, 2, 0);
  EXPECT_TRUE(contains(outputs, L"音声再生"));
  EXPECT_TRUE(contains(outputs, L"映像再生")); // media 3 fits an audio request
  EXPECT_FALSE(contains(outputs, L"標準描画"));

  // Each category once, in the order of its first effect.
  const auto labels = registry->getLabelList();
  const auto position = [&](const wchar_t* label) { return std::find(labels.begin(), labels.end(), label); };
  EXPECT_LT(position(L"ぼかし"), position(L"基本効果"));
  EXPECT_LT(position(L"基本効果"), position(L"音声効果"));
  // A missing label would give the end position and still pass as the right side of a comparison.
  // With this check the chain proves that all three labels exist.
  EXPECT_NE(position(L"音声効果"), labels.end());
  EXPECT_EQ(std::set<std::wstring>(labels.begin(), labels.end()).size(), labels.size());
}

// Of the nine registered movements the plain list offers eight; 再生範囲 appears only when the item's
// own filter is passed in.
TEST_F(RegistryFixture, MovementMenusLeaveOutThePlayRangeUnlessAnItemAddsIt)
{
  auto names = [](const std::vector<Effect::MovementDefine*>& list) {
    std::vector<std::wstring> out;
    for (const auto* d : list)
      out.push_back(d->getName());
    return out;
  };
  const auto plain = names(registry->getMovementList());
  EXPECT_EQ(plain.size(), 8u);
  EXPECT_EQ(plain.front(), L"移動無し");
  EXPECT_EQ(std::count(plain.begin(), plain.end(), L"再生範囲"), 0);
  auto movie = registry->createEffect(L"動画ファイル");
  // A reference into the effect, so movie must stay alive until the end of the test.
  auto& position = dynamic_cast<Effect::MovieLoad&>(*movie).playPosition;
  EXPECT_STREQ(position.movement->name, L"再生範囲");
  EXPECT_EQ(position.pointCount(), 2);
  const auto offered = names(registry->getMovementList(position.movementFilter));
  // Stops the test before the index below could run past a short list.
  ASSERT_EQ(offered.size(), 9u);
  EXPECT_EQ(offered[1], L"再生範囲"); // sorted by order
}

TEST_F(RegistryFixture, LegacyNamesAndDefaultOutputs)
{
  // Both lookups must give the same entry, whether the name is a legacy one from effect.conf or
  // already current.
  EXPECT_EQ(&registry->findEffectLegacy(L"旧座標"), &registry->findEffect(L"座標"));
  EXPECT_EQ(&registry->findEffectLegacy(L"座標"), &registry->findEffect(L"座標"));
  // Renaming passes an unknown name through unchanged; the failure comes from the lookup after it.
  // Searching backwards from position 0 makes the next check a prefix test, so the rest of the
  // message is left open.
  EXPECT_EQ(registry->renameLegacyEffect(L"ない"), L"ない");
  EXPECT_EQ(TestSupport::exceptionText([&] { registry->findEffectLegacy(L"ない"); }).rfind("not found effect.", 0), 0u);

  struct Case {
    const wchar_t* input;
    const wchar_t* output;
  } cases[] = {{L"動画ファイル", L"映像再生"},     {L"シーン", L"映像再生"},
               {L"画像ファイル", L"標準描画"},     {L"図形", L"標準描画"},
               {L"音声ファイル", L"音声再生"},     {L"フレームバッファ", L"基本出力"},
               {L"直前オブジェクト", L"標準描画"}, {L"オーディオバッファ", L"音声再生"},
               {L"音声波形表示", L"標準描画"}};
  // A misspelt input name throws in findEffect instead of failing the comparison.
  for (const Case& c : cases)
    EXPECT_EQ(registry->getOutputEffect(registry->findEffect(c.input)).getName(), c.output) << c.input;
}
