/*
 * Edits one integer item with a slider, either as a plain number or as a control object's layer
 * range. A slider gesture opens in onBeginChange, runs through change for each new value and
 * closes in onEndChange. In layer range mode the object's layer range is also recorded for undo,
 * and the entry of its layer is marked stale on each change.
 */
#include "Component/Setting/EffectItemIntegerControl.h"

#include <cmath>

#include "Component/Setting/EffectSetting.h"
#include "Control/SliderSetting.h"
#include "Edit/LayerEntry.h"

namespace Component {

EffectItemIntegerControl::EffectItemIntegerControl(Window::ControlContainer* parent,
                                                   const std::shared_ptr<Effect::EffectBase>* e, Effect::EffectItem& it,
                                                   bool range)
    : EffectItemControl(parent, e, it, rowHeight()), layerRange(range)
{
  label = std::make_unique<Control::TextControl>(inner.get(), 0, 0, headerWidth, 0, item->getShownName(), 0);
  slider = std::make_unique<Control::SliderInputControl>(inner.get(), headerWidth + marginWidth, 0, 0);
  // The item's own limits are used undivided with a step of 1, as the stored value is the shown
  // one.
  slider->setRange(item->defaultValue, item->minimum, item->maximum, 1);
  const Control::SliderSetting& setting = Control::SliderSetting::get();
  slider->hideMouseWhileSliding = setting.SlideMouseHidden != 0;
  slider->hideArrowButtons = setting.SliderButtonHidden != 0;
  if (layerRange) {
    slider->zeroText = L"---";
  } else {
    slider->arithmeticInput = true;
    slider->edit->filter = Control::SliderInputControl::kArithmeticFilter;
    slider->showValueCursor = setting.SliderCursorHidden == 0;
    if (item->zeroText)
      slider->zeroText = item->zeroText;
  }
  if (EffectSetting::building())
    EffectSetting::joinFocusGroup(slider->edit.get());
  slider->onBeginChange = [this](Control::SliderInputControl*) {
    if (!layerRange) {
      beginGesture(false);
      return;
    }
    // the object's layer range is what a change of this value changes
    Undo::UndoService* undo = Undo::UndoService::Get();
    // A gesture that is already open must not record the layer range a second time, and without an
    // object there is nothing to record.
    if (!undo || gestureOpen() || !object())
      return;
    beginGesture(false);
    undo->pushObjectLayerRange(object());
  };
  slider->onChange = [this](Control::SliderInputControl*) { change(); };
  slider->onEndChange = [this](Control::SliderInputControl*) { endGesture(); };
  updateValue();
}

EffectItemIntegerControl::~EffectItemIntegerControl()
{
  slider.reset();
  label.reset();
}

void EffectItemIntegerControl::updateValue()
{
  slider->setValue(item->value);
  slider->procPaint();
}

void EffectItemIntegerControl::change()
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return;
  // The slider gives a floating value: 2.6 becomes 3, and the clamp then keeps the result within
  // the item's limits before it is stored.
  const int32_t v = static_cast<int32_t>(std::lround(slider->getValue()));
  Edit::UpdateSection section(*edit);
  markEdited(section);
  item->value = std::clamp(v, item->minimum, item->maximum);
  if (!layerRange)
    return;
  section.updateLayers = true;
  // The entry is looked up by the object's layer index; without an object, scene or entry the
  // value is still stored, but nothing is marked.
  if (auto o = object())
    if (Edit::Scene* s = scene())
      if (Edit::LayerEntry* entry = s->findLayerEntry(o->layerIndex))
        entry->rangeListStale = true;
}

} // namespace Component
