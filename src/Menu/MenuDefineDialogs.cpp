/*
 * Fills the menu-define dialogs, which differ in where their definitions come from. Each
 * constructor stores a reference to its service or manager, which must therefore outlive the
 * dialog. The base class supplies the dialog itself, and fill() passes it the definitions one by
 * one through addDefine().
 */
#include "Menu/MenuDefineDialogs.h"

#include "Effect/EffectService.h"
#include "Effect/Movement/MovementParamsManager.h"
#include "Effect/Preset/PaletteManager.h"
#include "Media/Text/FontManager.h"

namespace Dialog {

EffectMenuDialog::EffectMenuDialog(std::wstring title, Effect::EffectService& service)
    : MenuDefineDialog(std::move(title)), service_(service)
{}

void EffectMenuDialog::fill()
{
  // The definitions are added in the order the service returns them, with no sorting or filtering
  // here. The same holds for the other fill() methods, so a change of order belongs in the list's
  // source.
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

MovementParamsMenuDialog::MovementParamsMenuDialog(std::wstring title, Effect::MovementParamsManager& params)
    : MenuDefineDialog(std::move(title)), params_(params)
{}

void MovementParamsMenuDialog::fill()
{
  for (Effect::MovementParamsDefine* define : params_.getSortedList())
    addDefine(define);
}

PresetColorMenuDialog::PresetColorMenuDialog(std::wstring title, Effect::PaletteManager& palettes)
    : MenuDefineDialog(std::move(title)), palettes_(palettes)
{}

void PresetColorMenuDialog::fill()
{
  for (Effect::PresetColorDefine* define : palettes_.getPresetColorList())
    addDefine(define);
}

FontMenuDialog::FontMenuDialog(std::wstring title, Media::FontManager& fonts)
    : MenuDefineDialog(std::move(title)), fonts_(fonts)
{}

void FontMenuDialog::fill()
{
  for (Media::FontDefine* define : fonts_.getFontList())
    addDefine(define);
}

} // namespace Dialog
