#pragma once
// Presets: the values of one effect of an object (and optionally of the effects after it) in a
// small file of the preset folder, "<effect>[.<label>].<name>.preset", applied later to the same
// effect of any object in one undo step. Nothing is cached: every menu, dialog and application
// reads the folder and the file anew. The popup and the dialog belong to the interface layer,
// which installs them (Component::installEffectPresetHooks); without them nothing is shown.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Effect/Preset/EffectPresetTargetList.h"

namespace System {
class IniFile;
}
namespace Edit {
class Object;
class UpdateSection;
} // namespace Edit

namespace Effect {

class EffectBase;

class EffectPresetManager {
public:
  struct PresetEntry {
    std::wstring path;
    std::wstring name;
    std::wstring label; // empty: listed without a sub-menu
  };

  struct Hooks {
    // The preset popup at the cursor: the label sub-menus, the presets without label, a
    // separator and "現在の設定でプリセットを作成"; the chosen entry runs after the popup closed.
    std::function<void(const std::vector<PresetEntry>& presets, const std::function<void(const PresetEntry&)>& apply,
                       const std::function<void()>& create)>
        presetMenu;
    // The preset dialog of the effect: true on OK with name, label and scope written back; the
    // item ticks are written into the targets as they change.
    std::function<bool(const std::wstring& effectName, std::wstring& name, std::wstring& label, bool& all,
                       EffectPresetTargetList& targets, const std::vector<std::wstring>& labels)>
        presetDialog;
  };
  static Hooks& hooks();

  // Shows the popup for the effect of the object; creating starts with the scope "all" or "self".
  static void showPresetMenu(const std::shared_ptr<Edit::Object>& object, const std::shared_ptr<EffectBase>& effect,
                             bool all);

  // The effect's presets sorted by file name; files without three or four point-separated parts
  // are left out.
  static std::vector<PresetEntry> getPresetList(const EffectBase& effect);
  // The labels in use, each once, in file-name order.
  static std::vector<std::wstring> getPresetLabelList(const EffectBase& effect);
  static std::wstring getPresetFilePath(const EffectBase& effect, const std::wstring& name, const std::wstring& label);
  // Whether a typed name or label can become part of a preset file name: no path separator, no
  // "..", no control character; the name must not be empty.
  static bool isFileNamePart(const std::wstring& text, bool allowEmpty);

  static EffectPresetTargetList makeTargetList(const Edit::Object& object, const EffectBase& effect);
  // The unchecked items of every target become the "PresetExclude" setting of its definition.
  static void storeExcludedItems(const EffectPresetTargetList& targets);
  // The dialog, the question before a preset of that name is replaced, and the save.
  static void createPreset(const std::shared_ptr<Edit::Object>& object, const std::shared_ptr<EffectBase>& effect,
                           bool all);
  // Writes the preset of the effect (and the effects of the scope after it) with the targets'
  // checked items; true, or throws.
  static bool saveEffectPresetFile(const std::wstring& path, const Edit::Object& object, const EffectBase& effect,
                                   bool all, const EffectPresetTargetList& targets);
  // Applies the file to the effect of the object and to the same effect of the other selected
  // objects, in one update section and undo step. A failure leaves every object as it was and
  // shows "プリセットの読み込みに失敗しました".
  static void loadMultiEffectPresetFile(const std::wstring& path, const std::shared_ptr<Edit::Object>& object,
                                        const EffectBase* effect);
  // Applies the sections of the file to one object from chain position `start`; throws on a
  // file that does not fit. The caller's section holds the undo step.
  static void loadEffectPresetFile(const System::IniFile& ini, Edit::UpdateSection& section,
                                   const std::shared_ptr<Edit::Object>& object, int start, int selfEnd, bool all);
};

} // namespace Effect
