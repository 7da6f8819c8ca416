// Registration of the script files: effects and movements made from the installation's script
// files and from %Script% (one level of sub-folders), each file passing the trust list first.
#include <algorithm>
#include <cwctype>
#include <filesystem>

#include "Effect/EffectService.h"
#include "Effect/Movement/ScriptMovement.h"
#include "Effect/Script/ScriptEffects.h"
#include "Plugin/Host/ModuleService.h"
#include "Setting/SettingService.h"
#include "System/Exception.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Log.h"

namespace Effect {

namespace {

// The class of a script file's extension ("anm2" or legacy "anm"); none for other extensions.
std::shared_ptr<ScriptEffect> makeScriptPrototype(const std::wstring& extension, const std::wstring& name)
{
  // One trailing 2 is dropped, so "obj2" and "obj" both become "obj" and give a ScriptInput.
  // "tra2" becomes "tra", matches no case and gives an empty pointer.
  std::wstring kind = extension;
  if (!kind.empty() && kind.back() == L'2')
    kind.pop_back();
  if (kind == L"obj")
    return std::make_shared<ScriptInput>(name);
  if (kind == L"anm")
    return std::make_shared<ScriptFilter>(name);
  if (kind == L"cam")
    return std::make_shared<CameraScript>(name);
  if (kind == L"scn")
    return std::make_shared<SceneChangeScript>(name);
  return {};
}

// True when the main settings hold the definition's own section (its stored label then stays).
bool hasSettingsSection(const Menu::MenuDefineBase& define)
{
  System::IniFile* settings = Setting::SettingService::getMainSettings();
  return settings && settings->findSection(define.getSectionName()).exists();
}

} // namespace

bool EffectService::registerPrototype(const std::shared_ptr<EffectBase>& prototype)
{
  try {
    // The number is taken before the insertion, so a refused prototype leaves a gap: with the
    // counter at 40, a refusal uses 40 and the next prototype gets 41. onRegistered runs once the
    // definition is in the registry.
    const int order = counter_++;
    if (!insertEffect(prototype, order))
      return false;
    prototype->onRegistered();
    return true;
  } catch (const std::exception& e) {
    reportFailure("effect", typeid(*prototype).name(), e.what());
    return false;
  }
}

bool EffectService::registerMovementInstance(const std::shared_ptr<MovementBase>& movement)
{
  try {
    // Movements draw from the same counter as effects, so order numbers run across both maps.
    const int order = counter_++;
    return insertMovement(movement, order);
  } catch (const std::exception& e) {
    reportFailure("movement", typeid(*movement).name(), e.what());
    return false;
  }
}

bool EffectService::isTrustedScriptFile(const std::wstring& path, const std::wstring* sub)
{
  Plugin::ModuleService* modules = Plugin::ModuleService::Get();
  // Without a module service nothing is trusted, so loadScriptFolder registers no file. A script
  // directly in %Script% has a null sub, passed on as an empty folder name.
  return modules && modules->isTrustedScript(path, sub ? *sub : std::wstring());
}

// Works in two modes. While the registry is being built, each script in the file becomes a
// prototype, is registered and then loads its text. Once ready_ is set the maps must stay as they
// are, so a script whose name is already registered just gets its new text.
void EffectService::registerScriptEffect(const std::wstring& path, const std::wstring* sub, bool split, bool ansi,
                                         const std::string* engine)
{
  const std::wstring extension = System::FileName::getExtension(path);
  const std::wstring folder = System::FileName::getDirectory(path);
  for (const ScriptFileParser::Script& script : ScriptFileParser::loadScriptFile(path, ansi, split)) {
    if (ready_) {
      const auto it = effects_.find(script.name);
      // A new name is ignored here, and so is a name held by an effect that is not a ScriptEffect.
      if (it != effects_.end())
        if (auto* effect = dynamic_cast<ScriptEffect*>(it->second->getPrototype().get()))
          effect->setScriptText(script);
      continue;
    }
    auto prototype = makeScriptPrototype(extension, script.name);
    if (!prototype || !registerPrototype(prototype))
      continue;
    const auto it = effects_.find(script.name);
    if (it == effects_.end())
      throw System::makeException("Effect::EffectService::registerScriptEffect", "not found script effect.");
    EffectDefine& define = *it->second;
    // Stays null when the settings hold a section, so loadScript gets no label to write to.
    // Otherwise the label starts as the sub-folder's name, if there is one, and loadScript can
    // replace it through the pointer.
    std::wstring* label = nullptr;
    if (!hasSettingsSection(define)) {
      if (sub)
        define.label = *sub;
      label = &define.label;
    }
    prototype->loadScript(script, folder, label, engine);
  }
}

void EffectService::registerScriptMovement(const std::wstring& path, const std::wstring* sub, bool split, bool ansi,
                                           const std::string* engine)
{
  const std::wstring folder = System::FileName::getDirectory(path);
  for (const ScriptFileParser::Script& script : ScriptFileParser::loadScriptFile(path, ansi, split)) {
    // As in registerScriptEffect, a ready registry takes new text for known ScriptMovement entries
    // and nothing else.
    if (ready_) {
      const auto it = movements_.find(script.name);
      if (it != movements_.end())
        if (auto* movement = dynamic_cast<ScriptMovement*>(it->second->movement.get()))
          movement->setScriptText(script);
      continue;
    }
    auto movement = std::make_shared<ScriptMovement>(script.name);
    if (!registerMovementInstance(movement))
      continue;
    const auto it = movements_.find(script.name);
    if (it == movements_.end())
      throw System::makeException("Effect::EffectService::registerScriptMovement", "not found script movement.");
    MovementDefine& define = *it->second;
    std::wstring* label = nullptr;
    if (!hasSettingsSection(define)) {
      if (sub)
        define.label = *sub;
      label = &define.label;
    }
    movement->loadScript(script, folder, label, engine);
  }
}

void EffectService::loadScriptFolder(const std::wstring* sub)
{
  std::wstring folder = System::FileName::toExpandedPath(L"%Script%");
  if (sub)
    folder = System::FileName::toExpandedPath(folder + L"/" + *sub);
  // The pattern below adds its own slash, so trailing ones are cut; a lone "/" is kept as the
  // root.
  while (folder.size() > 1 && folder.back() == L'/')
    folder.pop_back();
  // Files are registered in this order, so it decides their order numbers: within one folder the
  // obj2 scripts come before the anm2 ones, and the legacy extensions follow after tra2.
  static const wchar_t* const kPatterns[] = {L"obj2", L"anm2", L"cam2", L"scn2", L"tra2",
                                             L"obj",  L"anm",  L"cam",  L"scn",  L"tra"};
  const std::string legacyEngine = "lua";
  for (const wchar_t* extension : kPatterns) {
    // The fourth character tells the formats apart: in "obj" it is the terminating zero, in "obj2"
    // it is '2'. Legacy files are read as ANSI with the engine "lua"; the others get a null
    // engine.
    const bool legacy = extension[3] == 0;
    for (const System::FileEntry& file : System::FileName::getFileList(folder + L"/*." + extension, folder)) {
      if (!isTrustedScriptFile(file.path, sub))
        continue;
      const std::string* engine = legacy ? &legacyEngine : nullptr;
      if (std::wstring(extension).rfind(L"tra", 0) == 0)
        registerScriptMovement(file.path, sub, false, legacy, engine);
      else
        registerScriptEffect(file.path, sub, false, legacy, engine);
    }
  }
}

void EffectService::loadScripts()
{
  // The installation's script files are optional: an absent one is skipped without a word, one
  // that is there but cannot be read is still reported by the parser.
  const auto installed = [](const wchar_t* name) {
    const std::wstring path = System::FileName::toExpandedPath(std::wstring(L"%AppInstall%/") + name);
    // With the error_code overload, a path that cannot be examined counts as absent instead of
    // throwing out of start-up.
    std::error_code ec;
    return std::filesystem::exists(System::File::nativePath(path), ec) ? path : std::wstring();
  };
  // Installed files come first, so their scripts get lower order numbers than those of %Script%.
  // They are read with split set, unlike the files of %Script%, and without asking
  // isTrustedScriptFile.
  for (const wchar_t* name : {L"script.obj2", L"script.anm2", L"script.cam2", L"script.scn2"})
    if (const std::wstring path = installed(name); !path.empty())
      registerScriptEffect(path, nullptr, true, false, nullptr);
  if (const std::wstring path = installed(L"script.tra2"); !path.empty())
    registerScriptMovement(path, nullptr, true, false, nullptr);
  loadScriptFolder(nullptr);
  for (const System::FileEntry& entry : System::FileName::getDirectoryList(L"%Script%/*")) {
    const std::wstring sub = entry.path;
    loadScriptFolder(&sub);
  }
}

std::vector<std::pair<std::wstring, std::wstring>> EffectService::getScriptInfoList() const
{
  std::wstring folder = System::FileName::toExpandedPath(L"%Script%/");
  while (!folder.empty() && folder.back() == L'/')
    folder.pop_back();
  // A prefix test that ignores case: with folder "C:/Script", a script in "c:/script/Sub" passes
  // and one in "C:/App" does not. The trailing slashes were cut so that a script lying directly in
  // %Script% matches whether or not its folder ends in a slash.
  auto inFolder = [&folder](const std::wstring& scriptFolder) {
    if (scriptFolder.size() < folder.size())
      return false;
    for (size_t i = 0; i < folder.size(); ++i)
      if (std::towlower(scriptFolder[i]) != std::towlower(folder[i]))
        return false;
    return true;
  };
  std::vector<std::pair<std::wstring, std::wstring>> rows;
  auto addRow = [&rows](const ScriptEffect::CommonResource& info, const wchar_t* caption) {
    rows.emplace_back(info.information.empty() ? info.name : info.information, caption);
  };
  // effects_ has no fixed order, so the matches are gathered and sorted by order number first.
  // isKind must accept nothing but ScriptEffect classes, since the cast below is unchecked.
  auto effectPass = [&](auto isKind, const wchar_t* caption) {
    std::vector<EffectDefine*> defines;
    for (const auto& [name, define] : effects_)
      if (isKind(define->getPrototype().get()))
        defines.push_back(define.get());
    Menu::MenuDefineBase::sortByOrder(defines);
    for (EffectDefine* define : defines) {
      const auto& info = *static_cast<ScriptEffect*>(define->getPrototype().get())->getScriptResource();
      if (inFolder(info.folder))
        addRow(info, caption);
    }
  };
  effectPass([](EffectBase* e) { return dynamic_cast<ScriptFilter*>(e) != nullptr; }, L"フィルタ効果");
  effectPass([](EffectBase* e) { return dynamic_cast<ScriptInput*>(e) != nullptr; }, L"オブジェクト");
  // SceneChangeScript has no pass of its own.
  effectPass([](EffectBase* e) { return dynamic_cast<CameraScript*>(e) != nullptr; }, L"カメラ効果");
  std::vector<MovementDefine*> movements;
  for (const auto& [name, define] : movements_)
    if (dynamic_cast<ScriptMovement*>(define->movement.get()))
      movements.push_back(define.get());
  Menu::MenuDefineBase::sortByOrder(movements);
  for (MovementDefine* define : movements) {
    const auto& info = *static_cast<ScriptMovement*>(define->movement.get())->getScriptInfo();
    if (inFolder(info.folder))
      addRow(info, L"トラックバー");
  }
  return rows;
}

} // namespace Effect
