#pragma once
// The document readers' harnesses: the settings service and the effect registry with the
// built-in effects, undo and the edit service, made once per process; and the checks that a
// reader's result keeps the rules of the model.
#include <string>

#include "Edit/EditService.h"
#include "Edit/LayerObjectManager.h"
#include "Edit/Object.h"
#include "Effect/EffectService.h"
#include "Event/EventService.h"
#include "FuzzSupport.h"
#include "Setting/SettingService.h"
#include "Undo/UndoService.h"

namespace Fuzz {

inline Edit::EditService& modelServices()
{
  initialise();
  static Edit::EditService* edit = [] {
    Setting::SettingService::acquire();
    Event::EventService::acquire();
    Undo::UndoService::acquire();
    Effect::EffectService::acquire();
    return &Edit::EditService::acquire();
  }();
  return *edit;
}

// Every object of a layer lists that layer and no two overlap (every lookup by frame relies on it).
inline int checkLayers(Edit::LayerObjectManager& scene)
{
  scene.updateLayers();
  int objects = 0;
  for (int l = 0; l < scene.getLayerCount(); ++l) {
    const auto& list = scene.getLayerEntry(l).objects;
    for (size_t i = 0; i < list.size(); ++i) {
      check(list[i]->layerIndex == l, "an object lists another layer than the one that holds it");
      check(list[i]->startFrame <= list[i]->endFrame, "an object ends before it starts");
      if (i > 0)
        check(list[i - 1]->endFrame < list[i]->startFrame, "two objects of one layer overlap");
    }
    objects += static_cast<int>(list.size());
  }
  return objects;
}

} // namespace Fuzz
