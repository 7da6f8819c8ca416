#include "Component/Setting/EffectPresetMenu.h"

#include "Dialog/EffectPresetDialog.h"
#include "Effect/Input/WaveImageInput.h"
#include "Effect/Preset/EffectPresetManager.h"
#include "Menu/MenuDefineBase.h"
#include "Window/PopupMenu.h"

namespace Component {
namespace {

using Effect::EffectPresetManager;

void showMenu(const std::vector<EffectPresetManager::PresetEntry>& presets,
              const std::function<void(const EffectPresetManager::PresetEntry&)>& apply,
              const std::function<void()>& create)
{
  Window::PopupMenu menu;
  if (!presets.empty()) {
    // The label sub-menus first, in the order of first use, then the presets into them.
    Menu::MenuDefineBase::CategoryMap map;
    for (const auto& entry : presets)
      if (!entry.label.empty())
        Menu::MenuDefineBase::getCategoryMenu(entry.label, menu, map);
    for (const auto& entry : presets) {
      Window::BaseMenu& target = Menu::MenuDefineBase::getCategoryMenu(entry.label, menu, map);
      // A preset's name is the user's text: shown as typed, never translated.
      const int id = target.addCommand([apply, entry] { apply(entry); });
      target.menu->addAction(QString::fromStdWString(entry.name))->setData(id);
    }
    menu.insertSeparator();
  }
  menu.insertItem(L"現在の設定でプリセットを作成", [create] { create(); });
  menu.show();
}

bool showDialog(const std::wstring& effectName, std::wstring& name, std::wstring& label, bool& all,
                Effect::EffectPresetTargetList& targets, const std::vector<std::wstring>& labels)
{
  Dialog::EffectPresetDialog dialog(effectName);
  return dialog.show(name, label, all, targets, labels);
}

// The waveform presets: their names, the chosen one written after the popup closed.
void showWavePresetMenu(const std::vector<std::wstring>& names, const std::function<void(int)>& choose)
{
  Window::PopupMenu menu;
  for (int i = 0; i < int(names.size()); ++i)
    menu.insertItem(names[std::size_t(i)], [choose, i] { choose(i); });
  menu.show();
}

} // namespace

void installEffectPresetHooks()
{
  auto& hooks = EffectPresetManager::hooks();
  hooks.presetMenu = &showMenu;
  hooks.presetDialog = &showDialog;
  Effect::WaveImageInput::hooks().presetMenu = &showWavePresetMenu;
}

} // namespace Component
