// The popups built from menu definitions (MenuDefineBase): group sub-menus by label and one
// filler per kind. They build window-layer menus, so they live with the menus.
#include <QAction>
#include <QMenu>

#include "Edit/Object.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Media/Text/FontManager.h"
#include "Menu/MenuDefineBase.h"
#include "System/Text.h"
#include "Translate/TranslateService.h"
#include "Window/BaseMenu.h"

namespace Menu {

using Effect::EffectMenuDefine;

// The label is translated just to place the entry in sub-menus. fillDefineMenu compares the
// untranslated define.label, so which definitions match there does not depend on the language.
std::wstring MenuDefineBase::getMenuLabel(const MenuDefineBase& define)
{
  if (!Translate::TranslateService::isActive())
    return define.label;
  return Translate::TranslateService::translate(Translate::TableType::Effect, define.label);
}

// Walks the label piece by piece and returns the deepest sub-menu, creating those the map does not
// hold yet. The label "A\B" uses the keys "A" and "A\B". The map owns the sub-menus, so the
// returned reference is good only while the map keeps its entry; an empty label gives the menu
// itself.
Window::BaseMenu& MenuDefineBase::getCategoryMenu(const std::wstring& label, Window::BaseMenu& menu, CategoryMap& map)
{
  if (label.empty())
    return menu;
  Window::BaseMenu* current = &menu;
  std::wstring key;
  for (const std::wstring& piece : System::splitWideString(label, L'\\')) {
    // The key is the whole path so far, not the single piece, so that "A\X" and "B\X" stay two
    // sub-menus although both are shown as X.
    if (!key.empty())
      key += L"\\";
    key += piece;
    auto it = map.find(key);
    if (it != map.end()) {
      current = it->second.get();
      continue;
    }
    auto sub = std::make_unique<Window::BaseMenu>(*current, piece);
    // The plain pointer has to be taken before the move below, which leaves sub empty.
    current = sub.get();
    map.emplace(key, std::move(sub));
  }
  return *current;
}

namespace {

// Checks an entry as a radio entry; an entry one level down also marks the group that holds it.
void markCurrent(Window::BaseMenu& menu, Window::BaseMenu& target, Window::BaseMenu::Item& item)
{
  item.setRadioType().setChecked(true);
  // An entry placed directly in the menu has no group to mark.
  if (&target == &menu)
    return;
  // The index is used on the QMenu's action list below, so it has to count entries the way that
  // list does. When it is negative only the entry itself stays checked.
  const int index = menu.getSubMenuIndex(target);
  if (index < 0)
    return;
  QAction* group = menu.menu->actions()[index];
  // A QAction shows a check mark only when it is checkable, and a sub-menu's action is not so by
  // default.
  group->setCheckable(true);
  group->setChecked(true);
}

// The define menus: definitions of one kind with the same label as the effect's own, flat.
void fillDefineMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object, Effect::EffectBase* effect,
                    uint8_t kind, bool controlsOnly, bool replace)
{
  Effect::EffectService* service = Effect::EffectService::Get();
  if (!service || !effect)
    return;
  // This is the stored, untranslated label, the same form that define->label has in the comparison
  // below.
  const std::wstring label = service->findEffect(effect->displayName).label;
  std::vector<EffectMenuDefine*> list;
  for (const auto& [name, define] : service->getEffects()) {
    if (define->getKind() != kind)
      continue;
    if (!Effect::EffectService::mediaPasses(define->getMedia(), static_cast<uint8_t>(effect->media)))
      continue;
    // With controlsOnly set, only the attributes 3 and 5 get through.
    if (controlsOnly && define->getAttribute() != 3 && define->getAttribute() != 5)
      continue;
    if (define->label == label)
      list.push_back(define.get());
  }
  // Sorting comes after collecting, so the entries follow sortByOrder and not the order in which
  // getEffects() yields them.
  MenuDefineBase::sortByOrder(list);
  for (EffectMenuDefine* define : list) {
    if (define->hide)
      continue;
    // Only a replacing menu hands the effect on to applyToObject; otherwise the definition is
    // applied with a null effect.
    Effect::EffectBase* given = replace ? effect : nullptr;
    // The action shares ownership of the object but holds define and given as plain pointers, so
    // both must still exist when the entry is chosen.
    auto item = menu.insertItem(define->getMenuText(),
                                [define, object, given, replace] { define->applyToObject(object, given, replace); });
    item.setRadioType().setChecked(define->isDefineOf(*effect));
  }
}

} // namespace

// Callers must pass the same map for all entries of one menu: it is what lets a second definition
// with the same label find the sub-menu made for the first.
void MenuDefineBase::insertDefineEntry(Window::BaseMenu& menu, CategoryMap& map, const MenuDefineBase& define,
                                       std::function<void()> action, bool current)
{
  Window::BaseMenu& target = getCategoryMenu(getMenuLabel(define), menu, map);
  auto item = target.insertItem(define.getMenuText(), std::move(action));
  if (current)
    markCurrent(menu, target, item);
}

// The layer and frame are copied into the action when the menu is built, so the new object goes
// where the menu was opened for, even if the cursor has moved since. No entry is marked as
// current.
void MenuDefineBase::insertObjectMenu(Window::BaseMenu& menu, int layer, int frame, int listKind)
{
  Effect::EffectService* service = Effect::EffectService::Get();
  if (!service)
    return;
  insertDefineList(
      menu, service->getEffectMenuList(uint8_t(listKind), 0, 0),
      [layer, frame](EffectMenuDefine* d) { d->createObject(layer, frame); }, [](EffectMenuDefine*) { return false; });
}

void MenuDefineBase::insertEffectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object, int type,
                                      int media, Effect::EffectBase* effect)
{
  Effect::EffectService* service = Effect::EffectService::Get();
  if (!service)
    return;
  // The current input (type 1) or output (type 2) of an object whose chain starts with an input.
  const Effect::EffectBase* current = nullptr;
  // For a chain of input, output and filter, type 1 picks chain[0] and type 2 picks chain[1]. A
  // chain with the input alone leaves current null for type 2, and the predicate below then marks
  // nothing.
  if (object && !object->chain.empty() && object->chain[0]->type == Effect::EffectType::Input) {
    if (type == 1)
      current = object->chain[0].get();
    else if (type == 2 && object->chain.size() > 1)
      current = object->chain[1].get();
  }
  insertDefineList(
      menu, service->getEffectMenuList(uint8_t(type), uint8_t(media), 0),
      [object, effect](EffectMenuDefine* d) { d->applyToObject(object, effect, false); },
      [current](EffectMenuDefine* d) { return current && d->isDefineOf(*current); });
}

// Of the three define menus this is the one that replaces: the chosen definition receives the
// effect itself.
void MenuDefineBase::insertFilterDefineMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                                            Effect::EffectBase* effect)
{
  fillDefineMenu(menu, object, effect, 3, false, true);
}

void MenuDefineBase::insertInputDefineMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                                           Effect::EffectBase* effect)
{
  fillDefineMenu(menu, object, effect, 1, false, false);
}

// Kind 4 is narrowed further by attribute, which the filter and input menus do not do.
void MenuDefineBase::insertControlDefineMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                                             Effect::EffectBase* effect)
{
  fillDefineMenu(menu, object, effect, 4, true, false);
}

void MenuDefineBase::insertMovementMenu(Window::BaseMenu& menu, Effect::EffectItemNumber& item,
                                        const std::function<void(Effect::MovementDefine*)>& callback)
{
  Effect::EffectService* service = Effect::EffectService::Get();
  if (!service)
    return;
  // The current movement is recognised by its address, not by its name, so item.movement must
  // point to the very object that a definition holds.
  const Effect::MovementBase* current = item.movement;
  insertDefineList(
      menu, service->getMovementList(item.movementFilter), [callback](Effect::MovementDefine* d) { callback(d); },
      [current](Effect::MovementDefine* d) { return d->movement.get() == current; });
}

void MenuDefineBase::insertPresetColorMenu(Window::BaseMenu& menu,
                                           const std::function<void(Effect::PresetColorDefine*)>& callback)
{
  Effect::EffectService* service = Effect::EffectService::Get();
  if (!service)
    return;
  insertDefineList(
      menu, service->getPaletteManager().getPresetColorList(),
      [callback](Effect::PresetColorDefine* d) { callback(d); }, [](Effect::PresetColorDefine*) { return false; });
}

// The predicate refers to currentFont by reference and is good only as long as the caller's
// string, while the action keeps its own copy of the callback.
void MenuDefineBase::insertFontMenu(Window::BaseMenu& menu,
                                    const std::function<void(const Media::FontDefine*)>& callback,
                                    const std::wstring& currentFont)
{
  insertDefineList(
      menu, Media::FontManager::Get().getFontList(), [callback](const Media::FontDefine* d) { callback(d); },
      [&currentFont](const Media::FontDefine* d) { return d->hasName(currentFont); });
}

} // namespace Menu
