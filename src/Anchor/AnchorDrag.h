#pragma once
// The record of one dragged handle as the owning effect receives it: the handle's identity and
// drag data, the event, and the mouse offset from the press point with its change since the
// previous event of this record.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Media/Gpu/Matrix.h"

namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
}

namespace Anchor {

class AnchorView;
struct AnchorItem;

struct AnchorDrag {
  enum Event { DragLeft = 1, Press = 2, DoubleClick = 3, DragRight = 4 };

  AnchorView* control = nullptr;
  std::shared_ptr<Edit::Object> object;
  std::shared_ptr<Effect::EffectBase> effect;
  int id = 0;
  std::uint32_t flags = 0;
  int event = 0;
  Media::Float4x4 dragMatrix{};
  Media::Float4 pointA, pointB, vectorC, vectorD, pointE;
  std::string name;
  int value = 0;
  int offsetX = 0, offsetY = 0;
  int stepX = 0, stepY = 0;
  // Shift held during the last movement; Ctrl for a wheel step of a right-button record (the
  // wheel amount is then the step in y).
  bool shift = false;
  bool ctrl = false;
  // The points the drag snaps with (clip space), as they were at the press: the handle's own, or
  // for a handle whose points are snap targets, those of its object and every selected object.
  std::vector<std::pair<float, float>> snapPoints;

  // A record of an item's identity; withData also copies its drag data (drag events), else the
  // matrix and points stay zero (press and double click).
  static AnchorDrag fromItem(AnchorView* control, const AnchorItem& item, int event, bool withData);

  // The point (in the matrix's space, its own w used) moved on the screen by a pixel offset at
  // the depth it had. A matrix that cannot be inverted or a result that is not finite gives the
  // point back unchanged, so a drag never writes NaN or infinity into an item.
  Media::Float4 getDraggedPosition(const Media::Float4& point, const Media::Float4x4& matrix, float dx, float dy) const;
  // The handle this record drags among the control's interactive items (same object, effect, id
  // and flags), or none.
  const AnchorItem* findItem() const;
};

} // namespace Anchor
