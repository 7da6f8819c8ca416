/*
 * Builds the effects that the edit tests work with. The free functions return single effects of a
 * given kind, while Registry puts test versions into the shared effect service for as long as it
 * lives.
 */
#include "EditTestSupport.h"

namespace EditTest {

std::shared_ptr<TestEffect> input(Effect::MediaType media)
{
  return std::make_shared<TestEffect>(L"入力", Effect::EffectType::Input, media);
}
std::shared_ptr<TestEffect> output(Effect::MediaType media)
{
  return std::make_shared<TestEffect>(L"出力", Effect::EffectType::Output, media);
}
std::shared_ptr<TestEffect> filter(Effect::MediaType media)
{
  return std::make_shared<TestEffect>(L"効果", Effect::EffectType::Filter, media);
}
// Control effects are fixed to video; only the attribute varies.
std::shared_ptr<TestEffect> control(uint8_t attribute)
{
  return std::make_shared<TestEffect>(L"制御", Effect::EffectType::Control, Effect::MediaType::Video, attribute);
}

} // namespace EditTest

namespace EditTest {

namespace {

// create() is overridden so that new instances keep this class.
class GroupControl : public TestEffect {
public:
  GroupControl() : TestEffect(L"グループ制御", Effect::EffectType::Control, Effect::MediaType::Video, 1) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<GroupControl>(); }
};
class SceneChange : public TestEffect {
public:
  SceneChange() : TestEffect(L"シーンチェンジ", Effect::EffectType::Control, Effect::MediaType::Video, 5) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<SceneChange>(); }
};
class BothFilter : public TestEffect {
public:
  BothFilter() : TestEffect(L"テスト効果", Effect::EffectType::Filter, Effect::MediaType::VideoAudio) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<BothFilter>(); }
};

} // namespace

Registry::Registry()
{
  Setting::SettingService::acquire();
  effects_ = &Effect::EffectService::acquire();
  // The existing effects of these two names are removed first, so that the test classes take their
  // place.
  effects_->unregisterEffect(L"グループ制御");
  effects_->unregisterEffect(L"シーンチェンジ");
  effects_->registerEffect<GroupControl>();
  effects_->registerEffect<SceneChange>();
  effects_->registerEffect<BothFilter>();
}

// Released in the reverse order of acquisition, so the settings outlast this hold on the effects.
Registry::~Registry()
{
  Effect::EffectService::release();
  Setting::SettingService::release();
}

} // namespace EditTest
