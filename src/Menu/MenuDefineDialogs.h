#pragma once
// The menu-define dialogs of the effect and object menus, the movement menu, the movement
// parameters and the preset colours.
#include "Dialog/MenuDefineDialog.h"
#include "Effect/EffectMenuDefine.h"
#include "Effect/MovementDefine.h"
#include "Effect/MovementParamsDefine.h"
#include "Effect/PresetColorDefine.h"

namespace Effect {
class EffectService;
class MovementParamsManager;
class PaletteManager;
} // namespace Effect

namespace Dialog {

// Every effect definition of the registry (inputs, outputs, filters and controls), by "order".
class EffectMenuDialog : public MenuDefineDialog<Effect::EffectMenuDefine> {
public:
  EffectMenuDialog(std::wstring title, Effect::EffectService& service);

protected:
  void fill() override;

private:
  Effect::EffectService& service_;
};

// The movements the registry offers in menus, by "order".
class MovementMenuDialog : public MenuDefineDialog<Effect::MovementDefine> {
public:
  MovementMenuDialog(std::wstring title, Effect::EffectService& service);

protected:
  void fill() override;

private:
  Effect::EffectService& service_;
};

// The movement parameters (curve presets), by "order".
class MovementParamsMenuDialog : public MenuDefineDialog<Effect::MovementParamsDefine> {
public:
  MovementParamsMenuDialog(std::wstring title, Effect::MovementParamsManager& params);

protected:
  void fill() override;

private:
  Effect::MovementParamsManager& params_;
};

// The preset colours of the palettes, by "order".
class PresetColorMenuDialog : public MenuDefineDialog<Effect::PresetColorDefine> {
public:
  PresetColorMenuDialog(std::wstring title, Effect::PaletteManager& palettes);

protected:
  void fill() override;

private:
  Effect::PaletteManager& palettes_;
};

} // namespace Dialog
