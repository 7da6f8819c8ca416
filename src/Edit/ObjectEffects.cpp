// The parts of objects, layers and scenes that act on effect chains and number items.
#include <algorithm>
#include <cwchar>
#include <typeinfo>

#include "Edit/LayerObjectManager.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectDefine.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Movement/MovementBase.h"
#include "Render/ObjectContext.h"
#include "Render/SectionInfo.h"

namespace Edit {

namespace {

// True for items that keep a point for each section boundary; the others keep their points when a
// boundary goes.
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
    // Point 0 belongs to the start, so the boundary at sections[index - 1] has point index; an
    // item with fewer points loses its last one.
    const int at = std::min(index, item.pointCount() - 1);
    item.points.erase(item.points.begin() + at);
  });
}

// With a curve movement and forSplitting, the value lies on the straight line between the
// section's two points; in the other cases the movement computes it. The segment index is recorded
// only for a curve movement when not splitting.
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
    // A copy for each item, so that treating the whole object as one section here does not affect
    // the next item.
    Render::SectionInfo info = context.section;
    if (item.flags & Effect::EffectItemNumber::kIgnoreSections) {
      info.index = 0;
      info.count = 1;
      info.offset = frame - startFrame;
      // A one-frame object has equal start and end; the minimum of 1 avoids a division by zero.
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
      // With points 10 and 30, 5 frames into a section of length 20, this gives 10 + 20 * 5 / 20 =
      // 15.
      v.value = a + (b - a) * context.section.offset / std::max(context.section.length, 1);
    } else {
      v.value = item.movement->getValue(item, info, context);
      v.index = item.movement->getSegmentIndex(item, info);
    }
    values[&item] = v;
  });
  return values;
}

bool Object::splitAt(const std::shared_ptr<Object>& self, int frame, Object& first, Object& second, Scene* scene) const
{
  // Each part needs at least one frame: 100..139 can be cut from 101 (100..100 and 101..139) to
  // 139 (100..138 and 139..139).
  if (frame <= startFrame || frame > endFrame)
    return false;
  for (Object* part : {&first, &second}) {
    part->clipping = clipping;
    part->camera = camera;
    part->layerIndex = layerIndex;
    part->startFrame = startFrame;
    part->endFrame = endFrame;
    part->sections = sections;
    part->effectService = effectService;
    copyEffectChain(*part);
  }
  // Values by item of this object, then mapped to the items of each copy by position.
  const SectionValues before = captureSectionValues(scene, self, frame - 1, true);
  const SectionValues at = captureSectionValues(scene, self, frame, true);
  std::vector<const Effect::EffectItemNumber*> own;
  forEachNumberItem([&](Effect::EffectItemNumber& item) { own.push_back(&item); });
  // The captured values are keyed by this object's items, so a running index pairs them with the
  // items of the copied chain, which come in the same order.
  auto apply = [&](Object& part, const SectionValues& values, bool last) {
    size_t i = 0;
    part.forEachNumberItem([&](Effect::EffectItemNumber& item) {
      auto found = values.find(own[i++]);
      if (found == values.end())
        return;
      SectionValues one{{&item, found->second}};
      one[&item].index = -1;
      item.setPointValue(last ? item.pointCount() - 1 : 0, &one);
    });
  };
  // The new end values go in before the trimming: with points for the start, n boundaries and the
  // end, erasing points n down to 1 leaves the first and the last alone.
  apply(first, before, true);
  apply(second, at, false);
  // Counting down keeps the lower indexes valid in both parts. For 100..139 with boundaries at 110
  // and 125, cut at 120, the first part keeps 110 and the second keeps 125. A boundary at frame -
  // 1 or frame would sit on a part's end or start, so both parts drop it.
  for (int k = static_cast<int>(sections.size()); k >= 1; --k) {
    const int boundaryFrame = startFrame + sections[static_cast<size_t>(k - 1)];
    if (boundaryFrame >= frame - 1)
      first.eraseSectionPoints(k);
    if (boundaryFrame <= frame)
      second.eraseSectionPoints(k);
  }
  first.endFrame = frame - 1;
  // Taken before the start changes; in the example above it is 20, and offset 25 becomes 5, still
  // frame 125.
  const int shift = frame - second.startFrame;
  second.startFrame = frame;
  for (int& b : second.sections)
    b -= shift;
  return true;
}

// Effects count as the same when they stand at the same chain position and have the same display
// name; objects with shorter chains are passed over.
std::vector<std::pair<std::shared_ptr<Object>, std::shared_ptr<Effect::EffectBase>>>
Scene::getSameEffectObjects(const Object* object, const Effect::EffectBase* effect) const
{
  std::vector<std::pair<std::shared_ptr<Object>, std::shared_ptr<Effect::EffectBase>>> list;
  if (selection.objects.empty() || !object)
    return list;
  const int k = object->findEffectIndex([effect](const auto& e) { return e.get() == effect; });
  if (k < 0)
    return list;
  for (const auto& other : selection.objects) {
    if (other.get() == object || static_cast<int>(other->chain.size()) <= k)
      continue;
    const auto& candidate = other->chain[static_cast<size_t>(k)];
    if (std::wcscmp(candidate->displayName, effect->displayName) == 0)
      list.emplace_back(other, candidate);
  }
  return list;
}

std::vector<std::shared_ptr<Effect::EffectBase>> Scene::getSameEffects(const Object* object,
                                                                       const Effect::EffectBase* effect) const
{
  std::vector<std::shared_ptr<Effect::EffectBase>> list;
  for (auto& [other, e] : getSameEffectObjects(object, effect))
    list.push_back(e);
  return list;
}

// Compares the class of the first effect alone; the effect half of each pair stays null, so
// callers can use only the object.
std::vector<std::pair<std::shared_ptr<Object>, std::shared_ptr<Effect::EffectBase>>>
Scene::getSameInputObjects(const Object* object) const
{
  std::vector<std::pair<std::shared_ptr<Object>, std::shared_ptr<Effect::EffectBase>>> list;
  if (selection.objects.empty() || !object || object->chain.empty())
    return list;
  const Effect::EffectBase& first = *object->chain[0];
  for (const auto& other : selection.objects)
    if (other.get() != object && !other->chain.empty() && typeid(*other->chain[0]) == typeid(first))
      list.emplace_back(other, nullptr);
  return list;
}

void Object::initializeEffect(const std::wstring& name, const Effect::EffectBase* before)
{
  Effect::EffectDefine& define = registry().findEffect(name);
  // Read before the chain grows: only an input placed into an empty chain sets up the output that
  // comes with it at position 1.
  const bool wasEmpty = chain.empty();
  const int position = setEffectByDefine(define);
  auto& effect = chain[static_cast<size_t>(position)];
  if (effect->type != Effect::EffectType::Output) {
    define.loadDefaultEffect();
    effect->setItemData(*define.getPrototype());
    if (wasEmpty && effect->type == Effect::EffectType::Input && chain.size() >= 2) {
      auto& output = chain[1];
      // The stored output data is used only for an output of the same display name; otherwise the
      // output takes the data of its own prototype.
      const auto& stored = define.getDefaultOutput();
      if (stored && std::wcscmp(stored->displayName, output->displayName) == 0)
        output->setItemData(*stored);
      else
        output->setItemData(*registry().findEffect(output->displayName).getPrototype());
      setItemSectionCount(*output, sectionCount());
    }
  }
  // Follows the copying of item data, so that the section count is applied to the copied items.
  setItemSectionCount(*effect, sectionCount());
  if (before)
    moveLastFilterEffectBefore(effect.get(), before);
}

std::shared_ptr<Object> LayerObjectManager::createLayerObject(const std::wstring& effectName, int layer, int start,
                                                              int end)
{
  LayerEntry& entry = ensureLayer(layer);
  auto object = std::make_shared<Object>(layer, start, end);
  entry.objects.push_back(object);
  entry.needsSorting = true;
  try {
    object->initializeEffect(effectName, nullptr);
  } catch (...) {
    // The object was appended last, so this removes exactly that one; layer index -1 then marks it
    // as being in no scene.
    entry.objects.pop_back();
    object->layerIndex = -1;
    throw;
  }
  if (object->isControlObject())
    entry.rangeListStale = true;
  return object;
}

void Object::removeEffect(const Effect::EffectBase* effect)
{
  if (chain.empty())
    return;
  // The leading effect goes only when another filter can take its place, so a lone filter or a
  // leading input stays.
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
