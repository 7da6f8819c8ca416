// Effect presets: a preset file applied to the input and to a filter of an image object (the
// manager reports its own failures in a box, which is answered).
#include "Edit/Scene.h"
#include "Effect/Preset/EffectPresetManager.h"
#include "ModelHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Edit::EditService& edit = Fuzz::modelServices();
  const std::wstring path = Fuzz::writeInput(L"%Preset%", L"座標.fuzz.preset", data, size);
  auto scene = edit.getCurrentScene();
  scene->clearLayers();
  auto object = scene->createLayerObject(L"画像ファイル", 0, 0, 99);
  object->initializeEffect(L"座標", nullptr);
  object->initializeEffect(L"透明度", nullptr);
  scene->updateLayers();
  for (size_t effect : {size_t(2), size_t(0)})
    if (effect < object->chain.size())
      Effect::EffectPresetManager::loadMultiEffectPresetFile(path, object, object->chain[effect].get());
  Fuzz::checkLayers(*scene);
  scene->clearLayers();
  Fuzz::forgetBoxes();
  return 0;
}
