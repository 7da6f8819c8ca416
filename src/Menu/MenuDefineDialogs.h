#pragma once
// The menu-define dialogs of the effect and object menus, the movement menu, the movement
// parameters, the preset colours and the fonts.
#include "Dialog/MenuDefineDialog.h"
#include "Effect/EffectMenuDefine.h"
#include "Effect/Movement/MovementDefine.h"
#include "Effect/Movement/MovementParamsDefine.h"
#include "Effect/Preset/PresetColorDefine.h"
#include "Media/Text/FontDefine.h"

namespace Effect {
class EffectService;
class MovementParamsManager;
class PaletteManager;
} // namespace Effect
namespace Media {
class FontManager;
}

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

// The font families, by "order".
class FontMenuDialog : public MenuDefineDialog<Media::FontDefine> {
public:
  FontMenuDialog(std::wstring title, Media::FontManager& fonts);

protected:
  void fill() override;

private:
  Media::FontManager& fonts_;
};

} // namespace Dialog
