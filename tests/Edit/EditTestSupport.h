#pragma once
// Shared helpers of the project-model tests: the built-in movements installed without the
// registry, and small effects of each type with a few items.
#include <memory>

#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemInteger.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemString.h"
#include "MovementTable.h"

namespace EditTest {

using TestSupport::MovementTable;

// An effect of any type and media with one number, one string and one layer-range item.
class TestEffect : public Effect::EffectBase {
public:
  TestEffect(const wchar_t* name, Effect::EffectType type, Effect::MediaType media, uint8_t attribute)
      : EffectBase(name, type, media, attribute)
  {}
  TestEffect(const wchar_t* name, Effect::EffectType type, Effect::MediaType media) : EffectBase(name, type, media) {}
  std::shared_ptr<EffectBase> create() override
  {
    return std::make_shared<TestEffect>(displayName, type, media, attribute);
  }
  int getLayerRange() override { return layers.value; }

  Effect::EffectItemNumber number{&items, L"X", 0, -1000, 1000, 0.1};
  Effect::EffectItemString text{&items, L"テキスト", L""};
  Effect::EffectItemLayerRange layers{&items, L"対象レイヤー数", 1, 0, 1000};
};

std::shared_ptr<TestEffect> input(Effect::MediaType media = Effect::MediaType::Video);
std::shared_ptr<TestEffect> output(Effect::MediaType media = Effect::MediaType::Video);
std::shared_ptr<TestEffect> filter(Effect::MediaType media = Effect::MediaType::Video);
std::shared_ptr<TestEffect> control(uint8_t attribute = 1);

} // namespace EditTest

#include "Effect/EffectService.h"
#include "Setting/SettingService.h"

namespace EditTest {

// The settings service and the effect registry with the built-ins, plus three registered test
// effects: a group control ("グループ制御"), a scene change (control of attribute 5, "シーンチェンジ")
// and a filter for video and audio ("テスト効果").
class Registry {
public:
  Registry();
  ~Registry();
  Effect::EffectService& effects() { return *effects_; }

private:
  Effect::EffectService* effects_;
};

} // namespace EditTest
