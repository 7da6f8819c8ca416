/*
 * Defines a movement's menu entry, which shows the movement's own name untranslated.
 */
#include "Effect/MovementDefine.h"

namespace Effect {

// The base reads the name before the pointer is moved into the member.
MovementDefine::MovementDefine(std::shared_ptr<MovementBase> movement, int order)
    : MenuDefineBase("Movement", movement->name, order, L"", true), movement(std::move(movement))
{
}

std::wstring MovementDefine::getMenuText() const
{
  return movement->name;
}

} // namespace Effect
