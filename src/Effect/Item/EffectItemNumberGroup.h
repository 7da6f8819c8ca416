#pragma once
// Ties two or three number items (X, Y, Z) together: while linked, movement and flag changes
// apply to every member and spatial movements treat the members as one point.
#include <vector>

#include "Effect/Item/EffectItem.h"

namespace Effect {

class EffectItemNumber;

class EffectItemNumberGroup : public EffectItem {
public:
  // Makes the group and points each member's group at it.
  EffectItemNumberGroup(ItemList* list, std::wstring name, std::vector<EffectItemNumber*> members, bool linked = true);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::unique_ptr<EffectItem> clone() const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;

  // "[X,Y,Z]".
  std::wstring getCaption() const;
  bool hasPointAtContext(const Render::ObjectContext& context) const;

  std::vector<EffectItemNumber*> members;
  uint8_t linked;
};

} // namespace Effect
