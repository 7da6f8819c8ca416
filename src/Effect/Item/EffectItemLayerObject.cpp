/*
 * Finds the object a layer number aims at and turns it into an interpolated position. getPosition
 * looks up a target per point through findTarget, asks the target's second effect for its output
 * view, writes the coordinates into cloned axis items and lets their movement interpolate between
 * them. followPoints gives the member axes the same setup that getPosition gives its clones.
 */
#include "Effect/Item/EffectItemLayerObject.h"

#include <cmath>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/Output/OutputView.h"
#include "Render/ObjectContext.h"

namespace Effect {

EffectItemLayerObject::EffectItemLayerObject(ItemList* list, double defaultValue, double minimum, double maximum,
                                             double step)
    : EffectItemNumber(list, L"目標レイヤー", defaultValue, minimum, maximum, step),
      x(&targetItems, L"X", 0.0, -100000.0, 100000.0, 0.01), y(&targetItems, L"Y", 0.0, -100000.0, 100000.0, 0.01),
      z(&targetItems, L"Z", 0.0, -100000.0, 100000.0, 0.01), xyz(&targetItems, L"Group", {&x, &y, &z})
{}

std::unique_ptr<EffectItem> EffectItemLayerObject::clone() const
{
  // The zero limits are overwritten by copyNumber; the step must be nonzero because the
  // constructor divides by it. The clone's x, y and z start fresh and take over no points from
  // this item's axes.
  auto item = std::make_unique<EffectItemLayerObject>(nullptr, 0.0, 0.0, 0.0, 1.0 / scale);
  item->copyBase(*this);
  item->copyNumber(*this);
  item->movementFilter = movementFilter;
  item->hasControl = hasControl;
  item->zeroText = zeroText;
  return item;
}

std::shared_ptr<Edit::Object> EffectItemLayerObject::findTarget(const Render::ObjectContext& context, int targetLayer)
{
  const Edit::Scene* scene = context.scene;
  // Layer 3 becomes index 2, while 0 becomes -1 and is turned away by the range check.
  const int layer = targetLayer - 1;
  if (!scene || layer < 0 || layer > scene->getHighestLayer())
    return {};
  const Edit::LayerEntry& entry = scene->getLayerEntry(layer);
  if (entry.settings()->hide)
    return {};
  std::shared_ptr<Edit::Object> object = entry.findObjectAt(context.frame);
  if (!object || object->chain.empty())
    return {};
  const EffectBase& input = *object->chain.front();
  if (input.type != EffectType::Input || input.disabled)
    return {};
  if (input.media != MediaType::Video && input.media != MediaType::VideoAudio)
    return {};
  return object;
}

void EffectItemLayerObject::followPoints()
{
  for (EffectItemNumber* item : {&x, &y, &z}) {
    // Flags and movement go first because setPointCount reads both to settle the count.
    item->flags = flags;
    item->setMovement(movement);
    item->curve = curve;
    item->parameters = parameters;
    item->setPointCount(pointCount());
  }
}

Media::Float4 EffectItemLayerObject::getPosition(const Render::ObjectContext& context) const
{
  std::unique_ptr<EffectItemNumber> axes[3];
  const EffectItemNumber* sources[3] = {&x, &y, &z};
  for (int a = 0; a < 3; ++a) {
    axes[a].reset(static_cast<EffectItemNumber*>(sources[a]->clone().release()));
    EffectItemNumber& item = *axes[a];
    item.flags = flags;
    item.setMovement(movement);
    item.curve = curve;
    item.parameters = parameters;
    item.setPointCount(pointCount());
  }
  const auto stored = [](const EffectItemNumber& item, float value) {
    // Rounded half away from zero to the item's steps, as a point value is stored.
    return std::int32_t(std::round(double(float(item.scale) * value)));
  };
  for (int i = 0; i < pointCount(); ++i) {
    float position[3] = {0, 0, 0};
    // findTarget guarantees just one effect in the chain, so the size is tested before the second
    // one is asked for its view.
    if (std::shared_ptr<Edit::Object> object = findTarget(context, int(valueAt(i)));
        object && object->chain.size() >= 2) {
      // The copy makes the target the current object, so its view is computed for the target and
      // not for the object holding this item.
      Render::ObjectContext copy = context;
      copy.setCurrent(object);
      OutputView view;
      object->chain[1]->getOutputView(view, copy);
      position[0] = view.x;
      position[1] = view.y;
      position[2] = view.z;
    }
    // setPointCount may settle on another count than this item's, so the index is checked per
    // axis.
    for (int a = 0; a < 3; ++a)
      if (i < axes[a]->pointCount())
        axes[a]->points[std::size_t(i)] = stored(*axes[a], position[a]);
  }
  return {float(axes[0]->getValue(context)), float(axes[1]->getValue(context)), float(axes[2]->getValue(context)), 1};
}

} // namespace Effect
