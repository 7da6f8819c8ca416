#include "EditTestSupport.h"

#include <map>
#include <string>

#include "Effect/BuiltinMovements.h"
#include "Effect/Movements.h"
#include "System/Exception.h"

namespace EditTest {

namespace {

struct Builtins {
  Effect::NoMove noMove;
  Effect::MovieRange movieRange;
  Effect::LinearMove linearMove;
  Effect::LinearSpeed linearSpeed;
  std::map<std::wstring, const Effect::MovementBase*> byName;
  Builtins()
  {
    for (const Effect::MovementBase* m : {static_cast<const Effect::MovementBase*>(&noMove),
                                          static_cast<const Effect::MovementBase*>(&movieRange),
                                          static_cast<const Effect::MovementBase*>(&linearMove),
                                          static_cast<const Effect::MovementBase*>(&linearSpeed)})
      byName[m->name] = m;
  }
};

Builtins& builtins()
{
  static Builtins b;
  return b;
}

} // namespace

MovementTable::MovementTable()
{
  Builtins& b = builtins();
  Effect::Movements::install(&b.noMove, &b.movieRange, &b.linearSpeed,
                             [&b](const std::wstring& name) -> const Effect::MovementBase& {
                               auto it = b.byName.find(name);
                               if (it == b.byName.end())
                                 throw System::makeException("Effect::EffectService::findMovement",
                                                             "not found movement.");
                               return *it->second;
                             });
}

MovementTable::~MovementTable() { Effect::Movements::install(nullptr, nullptr, nullptr, {}); }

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
std::shared_ptr<TestEffect> control(uint8_t attribute)
{
  return std::make_shared<TestEffect>(L"制御", Effect::EffectType::Control, Effect::MediaType::Video, attribute);
}

} // namespace EditTest

namespace EditTest {

namespace {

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
  effects_->registerEffect<GroupControl>();
  effects_->registerEffect<SceneChange>();
  effects_->registerEffect<BothFilter>();
}

Registry::~Registry()
{
  Effect::EffectService::release();
  Setting::SettingService::release();
}

} // namespace EditTest
