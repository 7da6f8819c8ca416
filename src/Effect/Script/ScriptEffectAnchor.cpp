// The anchors a script places with obj.setanchor: the values its "track" anchors show, and the
// drag of an anchor written back into the track items or the table value item it names.
#include <algorithm>
#include <cmath>

#include "Anchor/AnchorDrag.h"
#include "Anchor/AnchorFlags.h"
#include "Edit/Object.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Script/ScriptEffect.h"
#include "Render/ObjectContext.h"

namespace Effect {

std::vector<float> ScriptEffect::getTrackAnchorValues(const Render::ObjectContext& context, int trackCount,
                                                      int anchorCount) const
{
  std::vector<float> values;
  if (trackCount <= 0 || anchorCount <= 0)
    return values;
  values.reserve(std::size_t(trackCount) * std::size_t(anchorCount));
  const Edit::Object* object = context.object.get();
  const int boundaries = object ? int(object->sections.size()) : 0;
  for (int i = 0; i < anchorCount; ++i)
    for (int j = 0; j < trackCount; ++j) {
      const EffectItemNumber* track = getTrackItem(j);
      if (!track || track->pointCount() == 0) {
        values.push_back(0);
        continue;
      }
      const int points = track->pointCount();
      double value;
      if (points >= 2 && i >= 1) {
        if (i > boundaries)
          value = track->valueAt(points - 1);
        else if (points == boundaries + 2)
          value = track->valueAt(i);
        else
          value = track->getValueAtFrame(context, object->startFrame + object->sections[std::size_t(i - 1)]);
      } else {
        value = track->valueAt(0);
      }
      values.push_back(float(value));
    }
  return values;
}

bool ScriptEffect::anchorEvent(Anchor::AnchorDrag& drag)
{
  if (drag.event != Anchor::AnchorDrag::DragLeft)
    return false;
  moveAnchor(drag);
  return true;
}

void ScriptEffect::moveAnchor(Anchor::AnchorDrag& drag)
{
  const Media::Float4 target =
      drag.getDraggedPosition(drag.pointA, drag.dragMatrix, float(drag.offsetX), float(drag.offsetY));
  const int components = (drag.flags & Anchor::AnchorFlags::kScriptPoint3D) ? 3 : 2;
  const float moved[3] = {target.x - drag.pointB.x, target.y - drag.pointB.y, target.z - drag.pointB.z};
  float* stored[3] = {&drag.pointB.x, &drag.pointB.y, &drag.pointB.z};

  if (drag.name == "track") {
    const int boundaries = drag.object ? int(drag.object->sections.size()) : 0;
    for (int j = 0; j < components; ++j) {
      EffectItemNumber* track = getTrackItem(j);
      if (!track || !std::isfinite(moved[j]))
        continue;
      // Rounded to the item's step; what is left over moves with the next step, so that a slow
      // drag at a high preview zoom still arrives.
      const double step = std::round(double(moved[j]) * track->scale) / track->scale;
      if (step == 0)
        continue;
      track->addAnchorValue(drag.id, boundaries, step);
      *stored[j] += float(step);
    }
    return;
  }

  std::vector<float> values = readValueList(drag.name);
  values.resize(std::size_t(std::max(drag.value, 0)), 0.0f);
  const std::size_t first = std::size_t(std::max(drag.id, 0)) * std::size_t(components);
  drag.pointB = {target.x, target.y, target.z, drag.pointB.w};
  if (first + std::size_t(components) > values.size())
    return;
  for (int j = 0; j < components; ++j)
    values[first + std::size_t(j)] += moved[j];
  writeValueList(drag.name, values);
}

} // namespace Effect
