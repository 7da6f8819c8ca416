#pragma once
// Base of every menu definition: its settings section in the main settings file, named by a
// prefix, a point and the UTF-8 name, with "label", "order" and "hide". Values in the file replace
// the defaults; the destructor writes them back into the in-memory main settings file.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Setting/SectionBinding.h"
#include "System/Config.h"

namespace Window {
class BaseMenu;
}
namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
class EffectItemNumber;
class MovementDefine;
class PresetColorDefine;
} // namespace Effect
namespace Media {
class FontDefine;
}

namespace Menu {

class MenuDefineBase {
public:
  MenuDefineBase(const char* prefix, const std::wstring& name, int order, const std::wstring& label, bool shown);
  virtual ~MenuDefineBase();
  MenuDefineBase(const MenuDefineBase&) = delete;
  MenuDefineBase& operator=(const MenuDefineBase&) = delete;

  virtual std::wstring getName() const = 0;
  virtual std::wstring getMenuText() const { return getName(); }

  const std::string& getSectionName() const { return section_.getName(); }
  // Writes label, order and hide into the main settings file now (the destructor does it too).
  void saveSettings() const { binding_.save(); }

  std::wstring label;
  int32_t order;
  int32_t hide;
  // The number of the definition's making in this run: definitions with equal "order" values
  // keep the order in which they were registered, so lists and menus are stable.
  const uint64_t registration;

  // Ascending "order", then registration.
  static bool orderLess(const MenuDefineBase* a, const MenuDefineBase* b)
  {
    return a->order != b->order ? a->order < b->order : a->registration < b->registration;
  }
  template <class T>
  static void sortByOrder(std::vector<T*>& list)
  {
    std::sort(list.begin(), list.end(), [](const T* a, const T* b) { return orderLess(a, b); });
  }

  // Popups built from definitions. Each filler makes one path map of group sub-menus for the
  // popup it fills; hidden definitions are never offered.
  using CategoryMap = std::unordered_map<std::wstring, std::unique_ptr<Window::BaseMenu>>;
  // The label through the "Effect" table while a language is active.
  static std::wstring getMenuLabel(const MenuDefineBase& define);
  // The menu a definition of this (translated) label goes into: the given menu for an empty
  // label, else the nested group sub-menus, made at first use ("\" separates the levels).
  static Window::BaseMenu& getCategoryMenu(const std::wstring& label, Window::BaseMenu& menu, CategoryMap& map);
  // The common walk of the fillers: every shown definition of the list, in its order, into its
  // group sub-menu, as an entry running the action; the current one is checked as a radio entry
  // (its group too when it sits one level down).
  template <class T, class Action, class Current>
  static void insertDefineList(Window::BaseMenu& menu, const std::vector<T*>& list, Action action, Current isCurrent);
  // Objects (list kind 200) or filters (201) to create at a layer and frame.
  static void insertObjectMenu(Window::BaseMenu& menu, int layer, int frame, int listKind);
  // Effects of a type and media kind to set on an object (before the given effect, when one is).
  static void insertEffectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object, int type, int media,
                               Effect::EffectBase* effect);
  // The definitions of the same label as the effect's own, to switch it to.
  static void insertFilterDefineMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                                     Effect::EffectBase* effect);
  static void insertInputDefineMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                                    Effect::EffectBase* effect);
  static void insertControlDefineMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                                      Effect::EffectBase* effect);
  static void insertMovementMenu(Window::BaseMenu& menu, Effect::EffectItemNumber& item,
                                 const std::function<void(Effect::MovementDefine*)>& callback);
  // The preset colours of the palettes.
  static void insertPresetColorMenu(Window::BaseMenu& menu,
                                    const std::function<void(Effect::PresetColorDefine*)>& callback);
  // The font families, the one named exactly as the current font checked.
  static void insertFontMenu(Window::BaseMenu& menu, const std::function<void(const Media::FontDefine*)>& callback,
                             const std::wstring& currentFont);

private:
  static void insertDefineEntry(Window::BaseMenu& menu, CategoryMap& map, const MenuDefineBase& define,
                                std::function<void()> action, bool current);
  System::Config::Section section_;
  System::Config::String pLabel_;
  System::Config::Int pOrder_;
  System::Config::Int pHide_;
  Setting::SectionBinding binding_;
};

template <class T, class Action, class Current>
void MenuDefineBase::insertDefineList(Window::BaseMenu& menu, const std::vector<T*>& list, Action action,
                                      Current isCurrent)
{
  CategoryMap map;
  for (T* define : list)
    if (!define->hide)
      insertDefineEntry(
          menu, map, *define, [define, action] { action(define); }, isCurrent(define));
}

} // namespace Menu
