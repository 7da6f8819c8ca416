#pragma once
// The effect chain of an object: what the object is (media, filter or control object) and the
// order in which its effects apply.
#include <memory>
#include <vector>

namespace Effect {
class EffectBase;
class EffectService;
} // namespace Effect

namespace Edit {

class EffectManager {
public:
  explicit EffectManager(Effect::EffectService* service = nullptr) : effectService(service) {}

  Effect::EffectService* effectService = nullptr;
  // The control effect governs a layer range (group, camera, audio group, object time control).
  bool controlFlag = false;
  std::vector<std::shared_ptr<Effect::EffectBase>> chain;

  bool isControlObject() const { return controlFlag; }

  // The layer-range value of the first effect (0 when it has none).
  int getLayerRangeValue() const;
  // Deep copy of the chain into another object (new instances with the same values).
  void copyEffectChain(EffectManager& target) const;
  // Whether the object takes part in rendering media of kind `media` (0 = any).
  bool isVisibleFor(int media) const;
};

} // namespace Edit
