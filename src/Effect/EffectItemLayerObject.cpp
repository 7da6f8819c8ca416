/*
 * Finds the object that a target layer number refers to at the current frame, and keeps the X, Y
 * and Z items in step with the layer item's movement and points.
 */
#include "Effect/EffectItemLayerObject.h"

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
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
  // A null list keeps the copy out of any effect's items; 1.0 / scale turns the stored scale back
  // into a step.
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
  // Layer numbers count from 1: value 1 reads index 0, while value 0 gives -1 and finds no target.
  const int layer = targetLayer - 1;
  if (!scene || layer < 0 || layer > scene->getHighestLayer())
    return {};
  const Edit::LayerEntry& entry = scene->getLayerEntry(layer);
  if (entry.settings()->hide)
    return {};
  std::shared_ptr<Edit::Object> object = entry.findObjectAt(context.frame);
  if (!object || object->chain.empty())
    return {};
  // The first effect of the chain decides: it must be an enabled input that delivers video.
  const EffectBase& input = *object->chain.front();
  if (input.type != EffectType::Input || input.disabled)
    return {};
  if (input.media != MediaType::Video && input.media != MediaType::VideoAudio)
    return {};
  return object;
}

// Gives X, Y and Z the same point count as the layer item, so that each of its points has a
// matching coordinate.
void EffectItemLayerObject::followPoints()
{
  for (EffectItemNumber* item : {&x, &y, &z}) {
    item->flags = flags;
    item->setMovement(movement);
    item->curve = curve;
    item->parameters = parameters;
    item->setPointCount(pointCount());
  }
}

} // namespace Effect
