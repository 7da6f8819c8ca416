#pragma once
// The target layer of the camera control: a number item whose value is a layer number counted
// from 1 (0 = no target). It carries hidden X, Y, Z number items, linked in a group, that take the
// aimed objects' positions; they live in the item's own list, so they are neither shown nor saved.
#include <memory>

#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Media/Gpu/Matrix.h"

namespace Edit {
class Object;
}

namespace Effect {

class EffectItemLayerObject : public EffectItemNumber {
public:
  EffectItemLayerObject(ItemList* list, double defaultValue, double minimum, double maximum, double step);
  std::unique_ptr<EffectItem> clone() const override;

  // The object a target layer number (from 1) aims at in the context's scene at its frame: the
  // object of that layer when the layer is in use and shown and the object's first effect is an
  // enabled video input; otherwise none.
  static std::shared_ptr<Edit::Object> findTarget(const Render::ObjectContext& context, int targetLayer);
  // X, Y and Z take over this item's point count, movement, curve, parameters and flags, so the
  // aimed positions (one per point) are interpolated as the layer number is.
  void followPoints();
  // The point aimed at, at the context's frame (w 1): per point of this item, the position of
  // the object its layer number aims at (0, 0, 0 when none), interpolated with this item's
  // movement. Computed on copies: the item and its X, Y, Z stay as they are.
  Media::Float4 getPosition(const Render::ObjectContext& context) const;

  ItemList targetItems;
  EffectItemNumber x;
  EffectItemNumber y;
  EffectItemNumber z;
  EffectItemNumberGroup xyz;
};

} // namespace Effect
