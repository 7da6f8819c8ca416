/*
 * Sets up the sound image effect apart from its drawing: shaders, item texts, the preset menu, the
 * display name and the answers to item events. The preset button leads from showPresetMenu through
 * the installed hook to choosePreset, which wraps applyPreset in one edit section with an undo
 * record. itemEvent hands speed, file and range changes to inherited handlers. inputVideo later
 * reads the item values and draws with the shared shaders loaded here.
 */
#include "Effect/Input/WaveImageInput.h"

#include "Edit/EditService.h"
#include "Edit/LayerEntry.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/Item/EffectEvent.h"
#include "Plugin/InputService.h"
#include "Shader/BuiltinShaders.h"
#include "Undo/UndoService.h"

namespace Effect {

const std::array<WaveImageInput::Preset, 5>& WaveImageInput::presets()
{
  // Spaces are percentages of a cell: Type2's 50 becomes a pad of (100 - 50) * 0.005 = 0.25 in
  // fillCommon, so half of each cell's width stays lit.
  static const std::array<Preset, 5> table{{
      {L"Type1", 0, 0, 0, 0, false, false},
      {L"Type2", 200, 100, 50, 50, false, false},
      {L"Type3", 32, 40, 25, 25, true, false},
      {L"Type4", 0, 0, 0, 0, true, false},
      {L"Type5", 40, 40, 80, 0, true, true},
  }};
  return table;
}

namespace {
// The preset table exists before the registry is filled.
const bool builtEarly = (WaveImageInput::presets(), true);
} // namespace

WaveImageInput::CommonResource::CommonResource()
{
  wave.loadBuiltin(Shader::findBuiltinShader("waveImageWavePixel"));
  waveVertex.loadBuiltin(Shader::findBuiltinShader("waveImageVertex"));
  waveLoaded.loadBuiltin(Shader::findBuiltinShader("waveImageWaveLoadedPixel"));
  spectrum.loadBuiltin(Shader::findBuiltinShader("waveImageSpectrumPixel"));
  mirror.loadBuiltin(Shader::findBuiltinShader("waveImageMirrorPixel"));
  // Created without initial data; inputVideo updates it before each draw.
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
}

WaveImageInput::WaveImageInput()
    : EffectClass(L"音声波形表示", EffectType::Input, MediaType::Video),
      InputMovieEffect(playPosition, speed, &file, nullptr, nullptr, 2)
{
  speed.notify = 1;
  file.notify = 1;
  file.emptyText = kSceneSoundText;
  if (const Plugin::InputService* input = Plugin::InputService::Get())
    file.filter = input->getAudioFilter();
  // Zero has its own meaning here: a resolution of 0 falls back to the image's size in pixels, a
  // space of 0 leaves no gap.
  for (EffectItemInteger* item : {&horizontalResolution, &verticalResolution, &horizontalSpace, &verticalSpace})
    item->zeroText = L"---";
  setupPlayPosition();
  preset.callback = [this] { showPresetMenu(); };
  category = L"カスタムオブジェクト";
}

WaveImageInput::Hooks& WaveImageInput::hooks()
{
  static Hooks installed;
  return installed;
}

void WaveImageInput::showPresetMenu()
{
  if (!hooks().presetMenu)
    return;
  std::vector<std::wstring> names;
  for (const Preset& p : presets())
    names.push_back(p.name);
  // The callback captures this effect, which must still exist when the choice arrives. An index
  // outside the table, such as -1, changes nothing.
  hooks().presetMenu(names, [this](int index) {
    if (index >= 0 && index < int(presets().size()))
      choosePreset(presets()[std::size_t(index)]);
  });
}

void WaveImageInput::choosePreset(const Preset& p)
{
  Edit::EditService* edit = Edit::EditService::Get();
  // Without an edit service there is no undo list or panel to update, so the values are written
  // directly.
  if (!edit) {
    applyPreset(p);
    return;
  }
  Edit::UpdateSection section(*edit);
  // The object that carries this effect: the focused one as a rule, else any of the scene.
  std::shared_ptr<Edit::Object> owner;
  std::shared_ptr<EffectBase> self;
  // Tolerates null objects and returns true once the effect is found, which ends the search.
  const auto find = [&](const std::shared_ptr<Edit::Object>& object) {
    if (object)
      for (const auto& effect : object->chain)
        if (effect.get() == this) {
          owner = object;
          self = effect;
        }
    return self != nullptr;
  };
  // The break leaves one layer's list; the loop over layers stops by itself because self is then
  // set.
  if (const auto& scene = edit->getCurrentScene(); scene && !find(scene->focusObject))
    for (int layer = 0; layer < scene->getLayerCount() && !self; ++layer)
      for (const auto& object : scene->getLayerEntry(layer).objects)
        if (find(object))
          break;
  // The record is pushed before applyPreset, while the items still hold their old values. If no
  // object carries the effect, the preset is applied without one.
  if (Undo::UndoService* undo = edit->getUndoService(); undo && self) {
    section.beginUndoStep();
    undo->pushEffectUpdate(self);
  }
  applyPreset(p);
  section.refreshSettingValues = true;
  section.refreshTimeSetting = true;
  section.refreshColorSetting = true;
  section.notifyObjectEdited = owner != nullptr;
  section.editedObject = owner;
}

void WaveImageInput::applyPreset(const Preset& p)
{
  horizontalResolution.value = p.horizontalResolution;
  verticalResolution.value = p.verticalResolution;
  horizontalSpace.value = p.horizontalSpace;
  verticalSpace.value = p.verticalSpace;
  // inputVideo looks at mirror only when spectrum is on, so Type5 sets both.
  spectrum.value = p.spectrum ? 1 : 0;
  mirror.value = p.mirror ? 1 : 0;
}

std::wstring WaveImageInput::getDisplayName()
{
  if (file.path.empty())
    return EffectBase::getDisplayName();
  // Either separator counts, so "a\b/c.wav" shows as "c.wav".
  const std::size_t slash = file.path.find_last_of(L"/\\");
  return slash == std::wstring::npos ? file.path : file.path.substr(slash + 1);
}

bool WaveImageInput::itemEvent(EffectEvent& event)
{
  switch (event.code) {
  case kItemChanged:
    if (event.item() == &speed)
      return fitLengthToSpeed(event);
    // Reached for every changed item except speed, and before checkFile looks at a new path. An
    // emptied path skips that check, as the scene's sound is used then.
    clearMediaGeneration();
    return event.item() == &file && !file.path.empty() && checkFile(event);
  case kFileDropped:
    return setDroppedFile(event);
  case kObjectSplit:
  case kStartFrameMoved:
  case kEndFrameMoved:
    return keepMediaOnRangeChange(event);
  case kShowFilePath:
    return showMediaInformation();
  default:
    return false;
  }
}

bool WaveImageInput::acceptsDroppedFile(const std::wstring& path)
{
  Plugin::InputService* input = Plugin::InputService::Get();
  return input && input->getInputFile(path, 2) != nullptr;
}

} // namespace Effect
