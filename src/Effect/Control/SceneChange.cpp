/*
 * Holds what the scene change needs besides drawing: its option list, flag lookup, progress and
 * choice of visible settings. An option value is an index into the transition table or, past its
 * end, a mask of the transition list; list, flags and drawing all rely on this numbering.
 * onRegistered looks up the blur prototypes and shareResource passes them on to further instances.
 */
#include "Effect/Control/SceneChange.h"

#include <algorithm>
#include <cmath>

#include "Edit/UpdateSection.h"
#include "Effect/Item/EffectEvent.h"
#include "Resource/TransitionResource.h"

namespace Effect {

const std::shared_ptr<const EffectItemSelect::SharedList>& SceneChange::kindList()
{
  static const std::shared_ptr<const EffectItemSelect::SharedList> list = [] {
    auto made = std::make_shared<EffectItemSelect::SharedList>();
    int value = 0;
    for (const SceneChangeDefine& define : defines())
      made->addItem(value++, define.name);
    // Masks continue the numbering: with 13 table entries, mask 2 becomes value 15, and
    // controlVideo subtracts the table size to get the mask back.
    for (const auto& [mask, name] : Resource::TransitionResource::getTransitionList().getItems())
      made->addItem(int32_t(defines().size()) + mask, name);
    return std::shared_ptr<const EffectItemSelect::SharedList>(std::move(made));
  }();
  return list;
}

int SceneChange::flagsOf(int kind)
{
  const std::vector<SceneChangeDefine>& table = defines();
  return kind >= 0 && kind < int(table.size()) ? table[std::size_t(kind)].flags : kMaskFlags;
}

float SceneChange::progressAt(double time, int startFrame, int endFrame)
{
  const int length = endFrame - startFrame;
  // The 1 avoids a division by zero when start and end are the same frame. For frames 10 to 14,
  // time 11 gives 0.25.
  const double d = length < 2 ? 1.0 : double(length);
  const double t = (time - double(startFrame)) / d;
  return std::isfinite(t) ? float(std::clamp(t, 0.0, 1.0)) : 0.0f;
}

SceneChange::SceneChange() : EffectClass(L"シーンチェンジ", EffectType::Control, MediaType::Video, 5)
{
  category = L"シーンチェンジ";
  // Makes notifyItemChange report a new choice to itemEvent, which then updates the visible
  // controls.
  kind.notify = 1;
}

void SceneChange::onRegistered()
{
  resolveBokashi();
  radial_ = std::dynamic_pointer_cast<BlurFilter>(findRegisteredPrototype(L"放射ブラー"));
}

void SceneChange::shareResource(EffectBase& prototype)
{
  EffectClass::shareResource(prototype);
  auto& other = static_cast<SceneChange&>(prototype);
  shareBokashi(other);
  radial_ = other.radial_;
}

BlurFilter& SceneChange::radial() const
{
  if (!radial_)
    throwDefaultEffectNotFound();
  return *radial_;
}

void SceneChange::updateItemVisibility()
{
  // Only the items the chosen kind uses get a control in the setting window.
  const int flags = flagsOf(kind.value);
  const auto shown = [flags](int bit) -> uint8_t { return (flags & bit) ? 1 : 0; };
  for (const auto& [item, bit] : {std::pair{&angle, Angle}, std::pair{&divide, Divide}, std::pair{&blur, Blur}})
    item->hasControl = shown(bit);
  for (const auto& [item, bit] :
       {std::pair{&reverse, Reverse}, std::pair{&keepAspect, KeepAspect}, std::pair{&vertical, Vertical}})
    item->hasControl = shown(bit);
}

bool SceneChange::itemEvent(EffectEvent& event)
{
  if (event.code != kItemChanged)
    return false;
  updateItemVisibility();
  event.rebuildPanels();
  return true;
}

} // namespace Effect
