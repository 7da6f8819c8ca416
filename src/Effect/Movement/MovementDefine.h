#pragma once
// The menu definition of a movement (settings section "Movement.<name>") and its instance.
#include <memory>

#include "Effect/Movement/MovementBase.h"
#include "Menu/MenuDefineBase.h"

namespace Effect {

class MovementDefine : public Menu::MenuDefineBase {
public:
  MovementDefine(std::shared_ptr<MovementBase> movement, int order);

  std::wstring getName() const override { return movement->name; }
  std::wstring getMenuText() const override;

  std::shared_ptr<MovementBase> movement;
};

} // namespace Effect
