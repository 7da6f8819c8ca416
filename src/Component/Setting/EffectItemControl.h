#pragma once
// An item row bound to one item class. applyValue writes one value in one step: into this item
// and into the matching item of every other selected object (the effect at the same chain
// position of the same kind, the item at the same position with the same kind code and name and
// of the same class), with every touched effect recorded for undo.
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Component/Setting/EffectItemBaseControl.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "Undo/UndoService.h"

namespace Component {

template <class T>
class EffectItemControl : public EffectItemBaseControl {
public:
  EffectItemControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* e,
                    Effect::EffectItem& it, int height)
      : EffectItemBaseControl(parent, e, height), item(&dynamic_cast<T&>(it))
  {}

  Effect::EffectItem* getItem() override { return item; }

  // The matching items of the other selected objects, with their objects and effects.
  struct Same {
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<Effect::EffectBase> effect;
    T* item;
  };
  std::vector<Same> sameItems() const
  {
    std::vector<Same> list;
    Edit::Scene* s = scene();
    if (!s || s->selection.objects.empty())
      return list;
    const auto& own = (*effect)->items;
    const auto at = std::find(own.begin(), own.end(), static_cast<Effect::EffectItem*>(item));
    if (at == own.end())
      return list;
    const size_t position = static_cast<size_t>(at - own.begin());
    for (auto& [other, e] : s->getSameEffectObjects(object().get(), effect->get())) {
      if (e->items.size() <= position)
        continue;
      Effect::EffectItem* candidate = e->items[position];
      if (candidate->kind != item->kind || candidate->name != item->name)
        continue;
      if (T* typed = dynamic_cast<T*>(candidate))
        list.push_back({other, e, typed});
    }
    return list;
  }

  // The one-step write (the caller opened the section; it calls updateValue and closes it).
  void applyValue(Edit::UpdateSection& section, const std::function<void(T&)>& write)
  {
    markEdited(section);
    section.beginUndoStep();
    Undo::UndoService* undo = section.service.getUndoService();
    if (undo)
      undo->pushEffectUpdate(*effect);
    write(*item);
    Effect::EffectBase::notifyItemChange(&section, object().get(), *effect, *item);
    for (const Same& same : sameItems()) {
      if (undo)
        undo->pushEffectUpdate(same.effect);
      write(*same.item);
    }
  }

  // The same as one continuous change: the section records nothing (the gesture did).
  void writeValue(const std::function<void(T&)>& write, bool others, bool notify)
  {
    Edit::EditService* edit = Edit::EditService::Get();
    if (!edit)
      return;
    Edit::UpdateSection section(*edit);
    markEdited(section);
    write(*item);
    if (notify)
      Effect::EffectBase::notifyItemChange(&section, object().get(), *effect, *item);
    if (others)
      for (const Same& same : sameItems())
        write(*same.item);
  }

  T* item;
};

} // namespace Component
