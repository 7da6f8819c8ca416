#pragma once
// An entry of the effect and object menus: an effect definition or an alias definition.
#include "Effect/EffectTypes.h"
#include "Menu/MenuDefineBase.h"

namespace Effect {

class EffectMenuDefine : public Menu::MenuDefineBase {
public:
  using MenuDefineBase::MenuDefineBase;

  // 1 input, 2 output, 3 filter, 4 control; 100 object alias, 101 effect alias.
  virtual uint8_t getKind() = 0;
  virtual uint8_t getMedia() = 0;
  virtual uint8_t getAttribute() = 0;
  virtual bool isDefineOf(const EffectBase& effect) const { return false; }
};

} // namespace Effect
