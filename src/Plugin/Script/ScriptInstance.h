#pragma once
// The side of a script effect that a script run reads: the effect itself, its items by variable
// key and its script information. Script effects derive from it next to Effect::EffectBase.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace Effect {
class EffectBase;
class EffectItem;
struct OutputView;
} // namespace Effect
namespace Media {
class ResourceBuffer;
class VertexList;
} // namespace Media

namespace Plugin {

class ScriptService;
struct ScriptInformation;

class ScriptInstance {
public:
  explicit ScriptInstance(ScriptService* service = nullptr) : scriptService(service) {}
  virtual ~ScriptInstance() = default;

  // The effect part (this object as an Effect::EffectBase).
  virtual Effect::EffectBase& scriptEffect() = 0;
  // The script's shared data; none before it is made.
  virtual const ScriptInformation* scriptInformation() const = 0;
  // The item of a variable key ("track0", "@local speed", "@x", "check0"...), or none.
  virtual Effect::EffectItem* findScriptItem(const std::string& key) const = 0;
  // Every (key, item) of the item map; the order carries no meaning.
  virtual void
  forEachScriptItem(const std::function<void(const std::string& key, Effect::EffectItem& item)>& f) const = 0;
  // A scene change draws with its own drawing part: true when it drew (obj.draw of its script).
  virtual bool drawWithOwnView(const Effect::OutputView& view, Media::ResourceBuffer& target,
                               const std::shared_ptr<Media::ResourceBuffer>& image, Media::VertexList* vertexList)
  {
    (void)view, (void)target, (void)image, (void)vertexList;
    return false;
  }

  // An effect whose scripts cannot run at all (no script engine) says so in one WARN line of the
  // place, naming itself and the reason, however often it is rendered.
  void noteCannotRun(const char* place, const std::string& reason);

  ScriptService* scriptService; // not counted

private:
  std::atomic<bool> cannotRunNoted_{false};
};

} // namespace Plugin
