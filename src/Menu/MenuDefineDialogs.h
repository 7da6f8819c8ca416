#pragma once
// The menu-define dialogs of the effect and object menus and of the movement menu.
#include "Dialog/MenuDefineDialog.h"
#include "Effect/EffectMenuDefine.h"
#include "Effect/MovementDefine.h"

namespace Effect {
class EffectService;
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

} // namespace Dialog
