/*
 * Wraps one prototype effect: it hands out new instances, answers menu queries and keeps the
 * user's defaults in an ini file. loadDefaultEffect reads the file into the prototype, and
 * saveDefaultEffect writes it and clears the loaded flag so that the next load reads it again. For
 * an input, section 0 holds the effect and section 1 its output effect, which is kept beside the
 * prototype for EffectService::getOutputEffect.
 */
#include "Effect/EffectDefine.h"

#include <cstdio>
#include <filesystem>

#include "Edit/Command/EditCommand.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectService.h"
#include "Setting/SettingService.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Effect {

namespace {

// Runs while the definition is being constructed; without a setting service the default is empty.
std::wstring presetExcludeDefault(const EffectBase& prototype)
{
  const Setting::SettingService* settings = Setting::SettingService::Get();
  if (!settings)
    return {};
  const auto section = settings->system.presetExclude.getSection();
  return section.findValue(System::wideToUtf8(prototype.displayName)).toString(L"");
}

std::string sectionName(int index)
{
  char name[64];
  std::snprintf(name, sizeof name, "%s.%d", "Effect", index);
  return name;
}

} // namespace

// The base and the settings read the prototype's name and category, so the pointer is moved into
// prototype_ only in the last initializer.
EffectDefine::EffectDefine(std::shared_ptr<EffectBase> prototype, int order)
    : EffectMenuDefine("Effect", prototype->displayName, order, prototype->category, true),
      settings_("Effect." + System::wideToUtf8(prototype->displayName)),
      pPresetExclude_(settings_, "PresetExclude", &PresetExclude, presetExcludeDefault(*prototype)),
      binding_(settings_), prototype_(std::move(prototype))
{
  prototype_->createCommonResource();
}

EffectDefine::~EffectDefine() = default;

std::wstring EffectDefine::getName() const { return prototype_->displayName; }

void EffectDefine::createObject(int layer, int frame) { Edit::EditCommand::createObject(getName(), layer, frame); }

void EffectDefine::applyToObject(const std::shared_ptr<Edit::Object>& object, EffectBase* effect, bool replace)
{
  Edit::EditCommand::setEffect(object, getName(), effect, replace);
}

// The effect's own name (translated), not what an instance shows for its content (a figure's name).
std::wstring EffectDefine::getMenuText() const { return prototype_->EffectBase::getDisplayName(); }

uint8_t EffectDefine::getKind() { return static_cast<uint8_t>(prototype_->type); }

uint8_t EffectDefine::getMedia() { return static_cast<uint8_t>(prototype_->media); }

uint8_t EffectDefine::getAttribute() { return prototype_->attribute; }

// The pointer test settles the usual case without building a string; the text test accepts an
// equal name held at another address.
bool EffectDefine::isDefineOf(const EffectBase& effect) const
{
  // Every instance of one definition shares the prototype's name text.
  return effect.displayName == prototype_->displayName || std::wstring(effect.displayName) == prototype_->displayName;
}

std::shared_ptr<EffectBase> EffectDefine::createEffect() const
{
  auto effect = prototype_->create();
  // Without this step an instance of a class with its own CommonResource would make
  // commonResource() throw.
  effect->shareResource(*prototype_);
  return effect;
}

std::wstring EffectDefine::getDefaultFilePath() const
{
  return System::FileName::toExpandedPath(std::wstring(L"%Default%/") + prototype_->displayName + L".effect");
}

void EffectDefine::loadDefaultEffect()
{
  if (defaultsLoaded_)
    return;
  defaultsLoaded_ = 1;
  if (prototype_->type == EffectType::Output)
    return;
  const std::wstring path = getDefaultFilePath();
  std::error_code error;
  if (!std::filesystem::exists(System::File::nativePath(path), error))
    return;
  System::IniFile file;
  file.loadFile(path);
  prototype_->loadIniSectionParameter(file.findIndexedSection("Effect", 0));
  // Drops the output of an earlier load, so a file without a second section leaves the choice to
  // EffectService::getOutputEffect.
  defaultOutput_.reset();
  defaultOutputDefine_ = nullptr;
  if (prototype_->type != EffectType::Input)
    return;
  const auto output = file.findIndexedSection("Effect", 1);
  if (!output.exists())
    return;
  const std::wstring name = output.getValue("effect.name").toString();
  EffectService* service = EffectService::Get();
  auto instance = service ? service->createEffect(name) : nullptr;
  if (!instance || instance->type != EffectType::Output)
    return;
  defaultOutput_ = instance;
  // createEffect found this name in the same map just above, so findEffect does not throw here.
  defaultOutputDefine_ = &service->findEffect(name);
  defaultOutput_->loadIniSectionParameter(output);
}

void EffectDefine::saveDefaultEffect(const EffectBase& effect, const EffectBase* output)
{
  if (!isDefineOf(effect))
    return;
  defaultsLoaded_ = 0;
  System::IniFile::Save writer(getDefaultFilePath());
  writer.writeSection(sectionName(0));
  effect.saveIniSectionParameter(writer);
  // The output is written only for an input, because loadDefaultEffect reads section 1 for inputs
  // alone.
  if (output && effect.type == EffectType::Input && output->type == EffectType::Output) {
    writer.writeSection(sectionName(1));
    output->saveIniSectionParameter(writer);
  }
  writer.close();
}

bool EffectDefine::resetDefaultEffect()
{
  std::error_code error;
  std::filesystem::remove(System::File::nativePath(getDefaultFilePath()), error);
  if (error && error != std::errc::no_such_file_or_directory)
    return false;
  auto fresh = prototype_->create();
  fresh->onRegistered();
  // Copies values into the existing prototype instead of replacing it, so getPrototype() keeps
  // returning the same instance with its shared resource.
  prototype_->setItemData(*fresh);
  defaultOutput_.reset();
  defaultOutputDefine_ = nullptr;
  return true;
}

} // namespace Effect
