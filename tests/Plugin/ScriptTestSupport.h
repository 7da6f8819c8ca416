#pragma once
// A script effect made in the test (items by variable key, script information) and a render
// context of one object of a 1920x1080 scene at 30 fps, for running scripts without files.
#include <map>
#include <memory>
#include <string>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItem.h"
#include "Plugin/Script/ScriptInformation.h"
#include "Plugin/Script/ScriptInstance.h"
#include "Plugin/Script/ScriptPluginInstance.h"
#include "Plugin/Script/ScriptService.h"
#include "Render/ObjectContext.h"

namespace ScriptTest {

class TestScriptEffect : public Effect::EffectBase, public Plugin::ScriptInstance {
public:
  explicit TestScriptEffect(const wchar_t* name = L"test script")
      : Effect::EffectBase(name, Effect::EffectType::Filter, Effect::MediaType::Video)
  {
    info.name = name;
    info.folder = L"/tmp";
  }
  std::shared_ptr<Effect::EffectBase> create() override { return nullptr; }

  Effect::EffectBase& scriptEffect() override { return *this; }
  const Plugin::ScriptInformation* scriptInformation() const override { return &info; }
  Effect::EffectItem* findScriptItem(const std::string& key) const override
  {
    auto found = map.find(key);
    return found == map.end() ? nullptr : found->second.get();
  }
  void forEachScriptItem(const std::function<void(const std::string& key, Effect::EffectItem& item)>& f) const override
  {
    for (const auto& [key, item] : map)
      f(key, *item);
  }

  // Adds an item made as `T(&items, args...)` under the key.
  template <class T, class... Args>
  T& add(const std::string& key, Args&&... args)
  {
    auto item = std::make_unique<T>(&items, std::forward<Args>(args)...);
    T& ref = *item;
    map[key] = std::move(item);
    return ref;
  }

  Plugin::ScriptInformation info;
  std::map<std::string, std::unique_ptr<Effect::EffectItem>> map;
};

// One object on layer 3 (index 2) from frame 10 to 109, evaluated at frame 40.
struct ObjectFixture {
  ObjectFixture() : scene(1, 0), object(std::make_shared<Edit::Object>(2, 10, 109))
  {
    context.scene = &scene;
    context.object = object;
    context.layer = 2;
    context.frame = 40;
    context.time = 40.0;
  }
  Edit::Scene scene;
  std::shared_ptr<Edit::Object> object;
  Render::ObjectContext context;
};

} // namespace ScriptTest
