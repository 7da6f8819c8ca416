// The parts of objects, layers and scenes that act on effect chains and number items.
#include <algorithm>
#include <cwchar>

#include "Edit/LayerObjectManager.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectItemNumber.h"
#include "Effect/MovementBase.h"
#include "Render/ObjectContext.h"
#include "Render/SectionInfo.h"

namespace Edit {

namespace {

bool pointsFollowSections(const Effect::EffectItemNumber& item)
{
  return !item.movement->hasFixedPointCount() && (item.flags & Effect::EffectItemNumber::kIgnoreSections) == 0;
}

} // namespace

void Object::insertSection(int frame, const SectionValues* captured)
{
  const int position = insertSection(frame);
  if (position < 0)
    return;
  forEachNumberItem([&](Effect::EffectItemNumber& item) { item.insertPoint(position, captured); });
}

void Object::eraseSectionPoints(int index)
{
  if (!eraseSection(index))
    return;
  forEachNumberItem([&](Effect::EffectItemNumber& item) {
    if (!pointsFollowSections(item))
      return;
    if (item.points.empty())
      item.valueAt(0); // throws the value-index error
    const int at = std::min(index, item.pointCount() - 1);
    item.points.erase(item.points.begin() + at);
  });
}

SectionValues Object::captureSectionValues(Scene* scene, const std::shared_ptr<Object>& self, int frame,
                                           bool forSplitting) const
{
  SectionValues values;
  Render::ObjectContext context;
  context.scene = scene;
  context.layer = layerIndex;
  context.frame = frame;
  context.time = frame;
  context.object = self;
  Render::calcSectionInfo(context.section, startFrame, endFrame, sections, frame, frame);
  forEachNumberItem([&](Effect::EffectItemNumber& item) {
    Render::SectionInfo info = context.section;
    if (item.flags & Effect::EffectItemNumber::kIgnoreSections) {
      info.index = 0;
      info.count = 1;
      info.offset = frame - startFrame;
      info.length = std::max(endFrame - startFrame, 1);
      info.position = info.offset / info.length;
    }
    Effect::EffectItemNumber::CapturedValue v;
    if (!item.movement->offersCurve) {
      v.value = item.movement->getValue(item, info, context);
    } else if (forSplitting) {
      const int k = context.section.index;
      const double a = item.valueAt(k);
      const double b = item.valueAt(k + 1);
      v.value = a + (b - a) * context.section.offset / std::max(context.section.length, 1);
    } else {
      v.value = item.movement->getValue(item, info, context);
      v.index = item.movement->getSegmentIndex(item, info);
    }
    values[&item] = v;
  });
  return values;
}



void Object::removeEffect(const Effect::EffectBase* effect)
{
  if (chain.empty())
    return;
  if (chain[0].get() == effect) {
    if (chain.size() >= 2 && chain[0]->type == Effect::EffectType::Filter &&
        chain[1]->type == Effect::EffectType::Filter)
      chain.erase(chain.begin());
    return;
  }
  for (size_t i = 1; i < chain.size(); ++i)
    if (chain[i].get() == effect) {
      chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}


} // namespace Edit
