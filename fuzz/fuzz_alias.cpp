// Object and effect alias files: a list alias, a one-object alias placed with and without the
// search for free room, and an effect alias, into a scene that keeps the rules of the layers
// (each placement is an edit of its own: the layers are brought up to date after each, as the
// close of an update section does).
#include <exception>
#include <string_view>

#include "Edit/ObjectList.h"
#include "Edit/Scene.h"
#include "ModelHarness.h"
#include "System/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Fuzz::modelServices();
  System::IniFile ini;
  ini.loadMemory(std::string_view(reinterpret_cast<const char*>(data), size));
  Edit::Scene scene(1, 1);
  try {
    Edit::LayerObjectManager::loadObjectList(ini);
  } catch (const std::exception&) {
  }
  try {
    scene.createLayerObject(L"図形", 1, 40, 59);
  } catch (const std::exception&) {
  }
  Fuzz::checkLayers(scene);
  for (bool avoid : {false, true}) {
    try {
      scene.loadObjectAliasFile(ini, 1, 30, 99, avoid);
    } catch (const std::exception&) {
    }
    Fuzz::checkLayers(scene);
  }
  try {
    scene.loadObjectAliasFileEffect(ini, 1, 0, 99);
  } catch (const std::exception&) {
  }
  Fuzz::checkLayers(scene);
  scene.clearLayers();
  Fuzz::forgetBoxes();
  return 0;
}
