#pragma once
// The project the file benchmarks work on: objects of a figure input with one filter and two
// sections, 100 to a layer.
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectService.h"

namespace Bench {

inline void fillScene(Edit::Scene& scene, int count)
{
  auto& filter = Effect::EffectService::Get()->findEffect(L"座標");
  for (int i = 0; i < count; ++i) {
    const int layer = i % 100;
    const int start = (i / 100) * 100;
    auto object = scene.createLayerObject(L"図形", layer, start, start + 89);
    object->insertSection(start + 30);
    object->setFilterEffect(filter);
    Edit::EffectManager::setItemSectionCount(*object->chain.back(), object->sectionCount());
  }
  scene.updateLayers();
}

} // namespace Bench
