#pragma once
// Undo state of an object's effect chain: the instances themselves, shared with the chain, and
// whether the chain governs a layer range (which follows its control effect).
#include <memory>
#include <vector>

namespace Effect {
class EffectBase;
}

namespace Edit {

class Object;
class UpdateSection;

struct ObjectUndoEffect {
  std::vector<std::shared_ptr<Effect::EffectBase>> chain;
  bool controlFlag = false;

  void capture(const Object& object);
  void restore(const std::shared_ptr<Object>& object, UpdateSection& section) const;
  static bool commit(ObjectUndoEffect& before, ObjectUndoEffect& after) { return before.chain != after.chain; }
};

} // namespace Edit
