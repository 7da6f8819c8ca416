#pragma once
// The effect chain of an object: what the object is (media, filter or control object), the
// order in which its effects apply, and the rules for placing, moving and removing effects.
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Effect {
class EffectBase;
class EffectDefine;
class EffectItemNumber;
class EffectService;
} // namespace Effect

namespace Edit {

class Object;
class Scene;

class EffectManager {
public:
  explicit EffectManager(Effect::EffectService* service = nullptr) : effectService(service) {}

  Effect::EffectService* effectService = nullptr;
  // The control effect governs a layer range (group, camera, audio group, object time control).
  bool controlFlag = false;
  std::vector<std::shared_ptr<Effect::EffectBase>> chain;

  bool isControlObject() const { return controlFlag; }

  // Places a new effect of the definition by its type; returns its position in the chain.
  int setEffectByDefine(Effect::EffectDefine& define);
  int setInputEffect(Effect::EffectDefine& define);
  int setOutputEffect(Effect::EffectDefine& define);
  int setFilterEffect(Effect::EffectDefine& define);
  int setControlEffect(Effect::EffectDefine& define);
  // After an input was replaced: drops effects that no longer fit and gives an input its output.
  void normalizeEffectChain();

  void moveFilterEffectUp(const Effect::EffectBase* effect);
  void moveFilterEffectDown(const Effect::EffectBase* effect);
  void moveLastFilterEffectBefore(const Effect::EffectBase* effect, const Effect::EffectBase* target);
  void removeEffectIf(const std::function<bool(const std::shared_ptr<Effect::EffectBase>&)>& predicate);
  int findEffectIndex(const std::function<bool(const std::shared_ptr<Effect::EffectBase>&)>& predicate) const;
  static void setItemSectionCount(Effect::EffectBase& effect, int sectionCount);
  // Deep copy of the chain into another object (new instances with the same values and flags).
  void copyEffectChain(EffectManager& target) const;
  int getObjectType() const;

  // The attribute byte of the first effect (0 for an empty chain).
  int getAttribute() const;
  // The layer-range value of the first effect (0 when it has none).
  int getLayerRangeValue() const;
  // Whether the object takes part in rendering media of kind `media` (0 = any).
  bool isVisibleFor(int media) const;
  // Calls the function for every number item of every effect of the chain.
  void forEachNumberItem(const std::function<void(Effect::EffectItemNumber&)>& function) const;

  // The fit rule (adding effects) and the keep rule (normalising).
  static bool fits(int media, int attribute);
  static bool keeps(int media, int reference);

protected:
  // The registry the object was made with, or the running one.
  Effect::EffectService& registry() const;
  std::shared_ptr<Effect::EffectBase> newInstance(Effect::EffectDefine& define) const;
  int findPosition(const Effect::EffectBase* effect) const;
};

} // namespace Edit
