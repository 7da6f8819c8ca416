#include "Menu/MenuDefineDialogs.h"

#include "Effect/EffectService.h"

namespace Dialog {

EffectMenuDialog::EffectMenuDialog(std::wstring title, Effect::EffectService& service)
    : MenuDefineDialog(std::move(title)), service_(service)
{}

void EffectMenuDialog::fill()
{
  for (Effect::EffectMenuDefine* define : service_.getEffectMenuList(0, 0, 0))
    addDefine(define);
}

MovementMenuDialog::MovementMenuDialog(std::wstring title, Effect::EffectService& service)
    : MenuDefineDialog(std::move(title)), service_(service)
{}

void MovementMenuDialog::fill()
{
  for (Effect::MovementDefine* define : service_.getMovementList())
    addDefine(define);
}

} // namespace Dialog
