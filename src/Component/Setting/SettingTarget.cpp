/*
 * Finds the items a setting panel can work on, words their titles and records undo for them. The
 * lookups walk an object's effect chain and return targets that hold the object and effect by
 * shared pointer, which keeps the raw item pointer usable through its effect. The titles share one
 * naming step, so an output effect appears under the name of the chain's first effect.
 */
#include "Component/Setting/SettingTarget.h"

#include <algorithm>

#include "Edit/Object.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Effect/Item/EffectItemText.h"
#include "Effect/Movement/MovementBase.h"
#include "Undo/UndoService.h"
#include "Window/Translate.h"

namespace Component {
namespace {

std::wstring effectName(const Edit::Object& object, const Effect::EffectBase& effect)
{
  const Effect::EffectBase* named = &effect;
  // With an empty chain there is no first effect to borrow from, so the output keeps its own name.
  if (effect.type == Effect::EffectType::Output && !object.chain.empty())
    named = object.chain.front().get();
  return Window::translate("Effect", named->displayName);
}

} // namespace

std::wstring targetTitle(const Edit::Object& object, const Effect::EffectBase& effect, const Effect::EffectItem& item,
                         bool several)
{
  std::wstring title = effectName(object, effect) + L" [" + item.getShownName() + L"]";
  if (several)
    title += L" (" + Window::translate("Effect", L"複数") + L")";
  return title;
}

std::wstring timeCurveTitle(const Edit::Object& object, const Effect::EffectBase& effect,
                            const Effect::EffectItem& item)
{
  std::vector<const Effect::EffectItem*> names{&item};
  const auto* number = dynamic_cast<const Effect::EffectItemNumber*>(&item);
  // An unlinked or ungrouped item is titled alone; names already holds it.
  if (number && number->group && number->group->linked) {
    const auto& members = number->group->members;
    const auto at = std::find(members.begin(), members.end(), number);
    // The list is replaced only if the group really contains the item, so the title has at least
    // one name.
    if (at != members.end()) {
      names.clear();
      const size_t start = size_t(at - members.begin());
      // Wraps around the group: for members X, Y, Z and the item Y, start is 1 and the indices 1,
      // 2, 0 give "Y,Z,X".
      for (size_t k = 0; k < members.size(); ++k)
        names.push_back(members[(start + k) % members.size()]);
    }
  }
  std::wstring title = effectName(object, effect) + L" [";
  for (size_t k = 0; k < names.size(); ++k) {
    if (k)
      title += L",";
    title += names[k]->getShownName();
  }
  return title + L"]";
}

// Without an undo service nothing is recorded and the caller goes on as usual.
void pushTargetUndo(const std::shared_ptr<Effect::EffectBase>& effect,
                    const std::vector<std::shared_ptr<Effect::EffectBase>>& others)
{
  Undo::UndoService* undo = Undo::UndoService::Get();
  if (!undo)
    return;
  undo->pushEffectUpdate(effect);
  for (const auto& e : others)
    undo->pushEffectUpdate(e);
}

std::vector<SettingTarget<Effect::EffectItem>> timeCurveTargets(const std::shared_ptr<Edit::Object>& object)
{
  std::vector<SettingTarget<Effect::EffectItem>> list;
  if (!object)
    return list;
  for (const auto& effect : object->chain)
    for (Effect::EffectItem* item : effect->items) {
      auto* number = dynamic_cast<Effect::EffectItemNumber*>(item);
      // The cast alone is not enough: an item of this class may have another kind, and its
      // movement may be absent or offer no curve.
      if (!number || number->kind != Effect::EffectItemKind::Number || !number->movement ||
          !number->movement->offersCurve)
        continue;
      // The size test comes before front(), so an empty member list is not read.
      if (number->group && number->group->linked && number->group->members.size() >= 2 &&
          number->group->members.front() != number)
        continue;
      list.push_back({object, effect, item, {}});
    }
  return list;
}

SettingTarget<Effect::EffectItemText> getTextItem(const std::shared_ptr<Edit::Object>& object)
{
  if (!object || object->chain.empty())
    return {};
  const auto& first = object->chain.front();
  if (std::wstring(first->displayName) != L"テキスト")
    return {};
  // The kind test is what justifies the static_cast below it.
  for (Effect::EffectItem* item : first->items)
    if (item->kind == Effect::EffectItemKind::Text)
      return {object, first, static_cast<Effect::EffectItemText*>(item), {}};
  return {};
}

} // namespace Component
