/*
 * Presents a movement as a menu entry whose shown text follows the active translation, while its
 * key stays the movement's own name.
 */
#include "Effect/Movement/MovementDefine.h"

#include "Translate/TranslateService.h"

namespace Effect {

// The base is initialised before the member, so the name is read while the parameter still holds
// the movement; a null pointer cannot be passed.
MovementDefine::MovementDefine(std::shared_ptr<MovementBase> movement, int order)
    : MenuDefineBase("Movement", movement->name, order, L"", true), movement(std::move(movement))
{}

std::wstring MovementDefine::getMenuText() const
{
  if (Translate::TranslateService::isActive())
    return Translate::TranslateService::translate(Translate::TableType::Effect, movement->name);
  return movement->name;
}

} // namespace Effect
