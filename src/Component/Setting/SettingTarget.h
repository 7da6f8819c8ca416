#pragma once
// The target of a setting panel (colour, text, time curve): one item of one effect of an object,
// and for the colour panel the same effect of other selected objects; the texts that name a
// target, the undo capture over it, and the lookups that find targets in an object.
#include <memory>
#include <string>
#include <vector>

namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
class EffectItem;
class EffectItemText;
} // namespace Effect

namespace Component {

template <class Item>
struct SettingTarget {
  std::shared_ptr<Edit::Object> object;
  std::shared_ptr<Effect::EffectBase> effect;
  Item* item = nullptr; // held through the effect
  std::vector<std::shared_ptr<Effect::EffectBase>> others;
  explicit operator bool() const { return item != nullptr; }
};

// "effect [item]" (" (複数)" with further targets); an output is named by the object's input.
std::wstring targetTitle(const Edit::Object& object, const Effect::EffectBase& effect, const Effect::EffectItem& item,
                         bool several);
// "effect [item,next,...]" over the item's linked movement group, starting at the item.
std::wstring timeCurveTitle(const Edit::Object& object, const Effect::EffectBase& effect,
                            const Effect::EffectItem& item);
// One effect record for the target's effect and each further target, in that order.
void pushTargetUndo(const std::shared_ptr<Effect::EffectBase>& effect,
                    const std::vector<std::shared_ptr<Effect::EffectBase>>& others);
// The number items of the object whose movement has a time curve (of a linked group only the
// first member), in chain and item order.
std::vector<SettingTarget<Effect::EffectItem>> timeCurveTargets(const std::shared_ptr<Edit::Object>& object);
// The first text item of an object whose first effect is the text input "テキスト"; empty else.
SettingTarget<Effect::EffectItemText> getTextItem(const std::shared_ptr<Edit::Object>& object);

} // namespace Component
