/*
 * Backs a menu entry with an alias file: loading is passed to the edit commands by path, while the
 * media and attribute bytes are looked up from the first effect the file names and then cached.
 */
#include "Effect/Preset/AliasDefine.h"

#include <exception>

#include "Edit/Command/EditCommand.h"
#include "Effect/EffectService.h"
#include "System/FileName.h"
#include "System/IniFile.h"

namespace Effect {

// The base is initialised first, from strings still intact; only then are they moved into the
// members. "object" and "Title" give "object.Title".
AliasDefine::AliasDefine(std::wstring aliasName, std::wstring extension, uint8_t kind, int order)
    : EffectMenuDefine("Effect", extension + L"." + aliasName, order, L"", true), aliasName_(std::move(aliasName)),
      extension_(std::move(extension)), kind_(kind)
{}

std::wstring AliasDefine::getPath() const
{
  return System::FileName::toExpandedPath(L"%Alias%/" + aliasName_ + L"." + extension_);
}

void AliasDefine::readAliasType()
{
  try {
    System::IniFile ini;
    ini.loadFile(getPath());
    const auto section = ini.findIndexedSection("Effect", 0);
    if (section.empty())
      return;
    EffectService* effects = EffectService::Get();
    if (!effects)
      return;
    EffectDefine& define = effects->findEffect(section.getValue("effect.name").toString());
    media_ = define.getMedia();
    attribute_ = define.getAttribute();
  } catch (const std::exception&) {
    // The alias then offers itself only where no media is asked for.
  }
}

// 0 also stands for "not read yet", so a file that yielded no media is read again on each query.
uint8_t AliasDefine::getMedia()
{
  if (media_ == 0)
    readAliasType();
  return media_;
}

// Tests media_, since one read fills both and an attribute of 0 may be a real result.
uint8_t AliasDefine::getAttribute()
{
  if (media_ == 0)
    readAliasType();
  return attribute_;
}

void AliasDefine::createObject(int layer, int frame) { Edit::EditCommand::loadObjectAlias(getPath(), layer, frame); }

void AliasDefine::applyToObject(const std::shared_ptr<Edit::Object>& object, EffectBase* effect, bool replace)
{
  Edit::EditCommand::loadEffectAlias(object, getPath(), effect, replace);
}

} // namespace Effect
