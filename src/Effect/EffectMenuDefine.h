#pragma once
// An entry of the effect and object menus: an effect definition or an alias definition.
#include <memory>

#include "Effect/EffectTypes.h"
#include "Menu/MenuDefineBase.h"

namespace Edit {
class Object;
}

namespace Effect {

class EffectMenuDefine : public Menu::MenuDefineBase {
public:
  using MenuDefineBase::MenuDefineBase;

  // 1 input, 2 output, 3 filter, 4 control; 100 object alias, 101 effect alias.
  virtual uint8_t getKind() = 0;
  virtual uint8_t getMedia() = 0;
  virtual uint8_t getAttribute() = 0;
  virtual bool isDefineOf(const EffectBase& effect) const { return false; }
  // A new object of the definition at the layer and frame of the current scene, and the
  // definition's effect set on an object (before the given effect; replacing it when asked).
  // Both run through the edit commands.
  virtual void createObject(int layer, int frame) {}
  virtual void applyToObject(const std::shared_ptr<Edit::Object>& object, EffectBase* effect, bool replace) {}
};

} // namespace Effect
