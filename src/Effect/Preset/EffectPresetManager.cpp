/*
 * Saves the settings of an effect, alone or with those after it in the object's chain, as an ini
 * file, and applies such files back. createPreset builds the list of items, lets the dialog edit
 * it, then writes the file; showPresetMenu lists the files and leads to either loading or
 * creating. The effect's display name, an optional label and the preset name are joined by dots
 * into the file name, and the lists are rebuilt by taking it apart again. Sections are numbered
 * from the chosen effect, so saving and loading must agree on that start. Unchecked items are
 * remembered on the effect definitions.
 */
#include "Effect/Preset/EffectPresetManager.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <regex>
#include <unordered_map>

#include "Dialog/MessageBox.h"
#include "Edit/Command/EditCommandSupport.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectItem.h"
#include "System/Exception.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/IniFile.h"
#include "System/Log.h"
#include "System/Text.h"
#include "Undo/UndoService.h"

namespace Effect {

namespace {

constexpr const char* kSavePlace = "Effect::EffectPresetManager::saveEffectPresetFile";
constexpr const char* kLoadPlace = "Effect::EffectPresetManager::loadMultiEffectPresetFile";
constexpr const char* kApplyPlace = "Effect::EffectPresetManager::loadEffectPresetFile";

// Compares addresses, not names, because a chain may hold the same kind of effect twice. -1 means
// the effect is not in this object's chain.
int positionOf(const Edit::Object& object, const EffectBase* effect)
{
  for (size_t i = 0; i < object.chain.size(); ++i)
    if (object.chain[i].get() == effect)
      return int(i);
  return -1;
}

// The end of the "self" range: the effect, and the output of an input.
int selfEndOf(const EffectBase& effect, int position)
{
  // An effect at position 2 gives 3, an input at position 0 gives 2. The result can lie past the
  // end of the chain, so code that indexes with it has to clamp.
  return position + 1 + (effect.type == EffectType::Input ? 1 : 0);
}

std::string sectionName(int index)
{
  char name[64];
  std::snprintf(name, sizeof name, "%s.%d", "Effect", index);
  return name;
}

std::wstring fileNameOf(const std::wstring& path)
{
  const size_t slash = path.rfind(L'/');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The files of the pattern, sorted by name in code-unit order, as full paths.
std::vector<std::wstring> listPresetFiles(const std::wstring& pattern)
{
  // The sort yields pointers to entries, so the list is kept in a local while the paths are copied
  // out.
  const auto list = System::FileName::getFileList(pattern, L"%Preset%");
  std::vector<std::wstring> paths;
  for (const System::FileEntry* entry : System::FileName::sortFileList(list))
    paths.push_back(entry->path);
  return paths;
}

} // namespace

// One set of callbacks for the whole program, created on first use. Both presetDialog and
// presetMenu can be unset and are tested before a call.
EffectPresetManager::Hooks& EffectPresetManager::hooks()
{
  static Hooks h;
  return h;
}

// Effect "Blur", label "soft" and name "a" give "%Preset%/Blur.soft.a.preset"; without a label
// that part and its dot are dropped. The list functions pass "*" as name or label to get a search
// pattern.
std::wstring EffectPresetManager::getPresetFilePath(const EffectBase& effect, const std::wstring& name,
                                                    const std::wstring& label)
{
  std::wstring path = L"%Preset%/" + std::wstring(effect.displayName);
  if (!label.empty())
    path += L"." + label;
  return System::FileName::toExpandedPath(path + L"." + name + L".preset");
}

// Separators and ".." are refused so that the text cannot lead out of the preset folder; a single
// dot is accepted.
bool EffectPresetManager::isFileNamePart(const std::wstring& text, bool allowEmpty)
{
  if (text.empty())
    return allowEmpty;
  if (text.find(L"..") != std::wstring::npos)
    return false;
  for (wchar_t c : text)
    if (c == L'/' || c == L'\\' || std::iswcntrl(static_cast<wint_t>(c)))
      return false;
  return true;
}

// The wildcard also spans dots, so one search finds names with and without a label. The number of
// parts tells them apart: "Blur.soft.a.preset" gives label "soft" and name "a", "Blur.a.preset"
// gives name "a" and no label. Names with any other number of parts are left out.
std::vector<EffectPresetManager::PresetEntry> EffectPresetManager::getPresetList(const EffectBase& effect)
{
  static const std::wregex four(L"^[^.]+?\\.([^.]+?)\\.([^.]+?)\\.[^.]+?$");
  static const std::wregex three(L"^[^.]+?\\.([^.]+?)\\.[^.]+?$");
  std::vector<PresetEntry> list;
  for (const std::wstring& path : listPresetFiles(getPresetFilePath(effect, L"*", L""))) {
    const std::wstring name = fileNameOf(path);
    std::wsmatch m;
    if (std::regex_match(name, m, four))
      list.push_back({path, m[2].str(), m[1].str()});
    else if (std::regex_match(name, m, three))
      list.push_back({path, m[1].str(), L""});
  }
  return list;
}

// Labels keep the order in which the sorted files first show them; the linear search drops repeats
// without disturbing it.
std::vector<std::wstring> EffectPresetManager::getPresetLabelList(const EffectBase& effect)
{
  static const std::wregex four(L"^[^.]+?\\.([^.]+?)\\.[^.]+?\\.[^.]+?$");
  std::vector<std::wstring> labels;
  for (const std::wstring& path : listPresetFiles(getPresetFilePath(effect, L"*", L"*"))) {
    const std::wstring name = fileNameOf(path);
    std::wsmatch m;
    if (!std::regex_match(name, m, four))
      continue;
    const std::wstring label = m[1].str();
    if (std::find(labels.begin(), labels.end(), label) == labels.end())
      labels.push_back(label);
  }
  return labels;
}

// Covers the chain from the effect to its end, with one target per display name. Later effects of
// the same name share the choices of the first, and the first also decides inSelfRange: for Blur,
// Glow, Blur, started at the first Blur, the single Blur target is in the self range. An effect
// outside the chain gives an empty list.
EffectPresetTargetList EffectPresetManager::makeTargetList(const Edit::Object& object, const EffectBase& effect)
{
  EffectPresetTargetList list;
  const int k = positionOf(object, &effect);
  if (k < 0)
    return list;
  const int selfEnd = selfEndOf(effect, k);
  for (size_t d = size_t(k); d < object.chain.size(); ++d) {
    const EffectBase& e = *object.chain[d];
    if (list.findTarget(e.displayName))
      continue;
    // Starts empty, so an effect without a registered definition has all its items checked.
    std::vector<std::wstring> excluded;
    if (const EffectDefine* define = EffectService::findEffectDefine(e.displayName))
      excluded = System::splitWideString(define->PresetExclude, L'|');
    EffectPresetTarget target;
    target.name = e.displayName;
    target.inSelfRange = int(d) < selfEnd;
    for (const EffectItem* item : e.items) {
      if (static_cast<int>(item->kind) >= 199)
        continue;
      const bool out = std::find(excluded.begin(), excluded.end(), item->name) != excluded.end();
      target.items.push_back({item->name, !out});
    }
    list.targets.push_back(std::move(target));
  }
  return list;
}

// The reverse of the split in makeTargetList: with X checked and Y and Z unchecked, PresetExclude
// becomes "Y|Z". The old text is replaced as a whole, so checking everything clears it.
void EffectPresetManager::storeExcludedItems(const EffectPresetTargetList& targets)
{
  for (const EffectPresetTarget& target : targets.targets) {
    EffectDefine* define = EffectService::findEffectDefine(target.name);
    if (!define)
      continue;
    std::wstring text;
    bool first = true;
    for (const auto& item : target.items) {
      if (item.checked)
        continue;
      if (!first)
        text += L"|";
      text += item.name;
      first = false;
    }
    define->PresetExclude = text;
  }
}

// Throws if the effect is not in the chain, before anything is written. The items to save are
// looked up by display name, so two effects of one name are saved with the same selection but each
// with its own values.
bool EffectPresetManager::saveEffectPresetFile(const std::wstring& path, const Edit::Object& object,
                                               const EffectBase& effect, bool all,
                                               const EffectPresetTargetList& targets)
{
  const int i = positionOf(object, &effect);
  if (i < 0)
    throw System::makeException(kSavePlace, "invalid effect index");
  const int size = int(object.chain.size());
  // The clamp matters for an input that is last in the chain: position 3 of 4 would otherwise end
  // at 5.
  const int end = all ? size : std::min(size, selfEndOf(effect, i));
  System::File::createDirectory(System::FileName::getDirectory(path));
  System::IniFile::Save save(path);
  save.writeSection(std::string("Preset"));
  save.writeValue("target", all ? "all" : "self");
  for (int j = i; j < end; ++j) {
    const EffectBase& e = *object.chain[size_t(j)];
    const EffectPresetTarget* target = targets.findTarget(e.displayName);
    if (!target)
      continue;
    std::unordered_map<std::wstring, bool> selection;
    for (const auto& item : target->items)
      selection.emplace(item.name, item.checked);
    // Numbered by distance from the chosen effect, not by chain position, so the preset can be
    // applied where the effect sits elsewhere.
    save.writeSection(sectionName(j - i));
    e.saveIniSectionParameter(save, selection);
  }
  save.close();
  return true;
}

// Walks the file's sections and the chain side by side. An effect whose name matches its section
// is reused; otherwise one is created, except at the start, where a mismatch throws. With all set,
// the chain is first cut to selfEnd and the rest rebuilt from the file: with start 2 and selfEnd
// 3, a chain of five keeps three effects, and section 1 then creates the next.
void EffectPresetManager::loadEffectPresetFile(const System::IniFile& ini, Edit::UpdateSection& section,
                                               const std::shared_ptr<Edit::Object>& object, int start, int selfEnd,
                                               bool all)
{
  Undo::UndoService* undo = section.service.getUndoService();
  Edit::CommandSupport::changeChain(section, object, [&](Edit::Object& o) {
    if (all)
      while (int(o.chain.size()) > selfEnd)
        o.chain.pop_back();
    // With all set there is no upper bound; the first section number not in the file ends the
    // loop.
    for (int i = start; all || i < selfEnd; ++i) {
      const auto effectSection = ini.findIndexedSection("Effect", i - start);
      if (effectSection.empty())
        return; // the chain stays as the preset left it
      const std::wstring name = effectSection.getValue("effect.name").toString();
      std::shared_ptr<EffectBase> target;
      if (i < int(o.chain.size()) && name == o.chain[size_t(i)]->displayName) {
        target = o.chain[size_t(i)];
      } else if (i == start) {
        throw System::makeException(kApplyPlace, "different top effect");
      } else {
        EffectService* registry = o.effectService ? o.effectService : EffectService::Get();
        if (!registry)
          throw System::makeException(kApplyPlace, "not found effect.", name);
        // The new effect's place is decided by setEffectByDefine, so it is fetched by the returned
        // position and not by i.
        const int position = o.setEffectByDefine(registry->findEffect(name));
        target = o.chain[size_t(position)];
      }
      // Recorded before the parameters are loaded, while the effect still holds its old values.
      if (undo)
        undo->pushEffectUpdate(target);
      target->loadIniSectionParameter(effectSection, true);
      Edit::EffectManager::setItemSectionCount(*target, o.sectionCount());
    }
    // Reached only when each position of the self range had a section; the return above leaves
    // without it.
    o.normalizeEffectChain();
  });
}

// The file's own "target" value decides between self and all. Any exception, from reading or
// applying, ends in the log and one dialog and does not reach the caller.
void EffectPresetManager::loadMultiEffectPresetFile(const std::wstring& path,
                                                    const std::shared_ptr<Edit::Object>& object,
                                                    const EffectBase* effect)
{
  try {
    System::IniFile ini;
    ini.loadFile(path);
    const std::wstring target = ini.findSection("Preset").getValue("target").toString();
    bool all = false;
    if (target == L"all")
      all = true;
    else if (target != L"self")
      throw System::makeException(kLoadPlace, "invalid preset target");
    Edit::EditService* edit = Edit::EditService::Get();
    if (!edit || !object)
      throw System::makeException(kLoadPlace, "invalid effect index");
    Edit::UpdateSection section(*edit);
    section.beginUndoStep();
    Edit::CommandSupport::setEffectFlags(section, object);
    // A file that fails part-way keeps what it applied: the section closes on the way out and
    // commits the records, so one undo takes the whole back.
    const int k = positionOf(*object, effect);
    if (k < 0)
      throw System::makeException(kLoadPlace, "invalid effect index");
    const int selfEnd = selfEndOf(*effect, k);
    // Collected before the first load, because loading changes the very chain that the other
    // objects are compared with. They are then loaded with the same start and end positions.
    std::vector<std::shared_ptr<Edit::Object>> others;
    if (section.scene && !section.scene->selection.objects.empty())
      for (const auto& [other, same] : section.scene->getSameEffectObjects(object.get(), effect))
        others.push_back(other);
    loadEffectPresetFile(ini, section, object, k, selfEnd, all);
    for (const auto& other : others)
      loadEffectPresetFile(ini, section, other, k, selfEnd, all);
  } catch (const std::exception& e) {
    System::Log::warn(kLoadPlace, "%s", e.what());
    Dialog::showError(L"%ls", L"プリセットの読み込みに失敗しました");
  }
}

// Name, label, the all choice and the checks live outside the loop, so a refused name or a
// declined overwrite reopens the dialog with what was entered.
void EffectPresetManager::createPreset(const std::shared_ptr<Edit::Object>& object,
                                       const std::shared_ptr<EffectBase>& effect, bool all)
{
  if (!object || !effect)
    return;
  const std::vector<std::wstring> labels = getPresetLabelList(*effect);
  EffectPresetTargetList targets = makeTargetList(*object, *effect);
  std::wstring name, label;
  for (;;) {
    if (!hooks().presetDialog || !hooks().presetDialog(effect->displayName, name, label, all, targets, labels)) {
      // Cancelling still keeps the changed checks for the next time; only the file is not written.
      storeExcludedItems(targets);
      return;
    }
    // The name and the label become part of a file name.
    if (!isFileNamePart(name, false) || !isFileNamePart(label, true)) {
      Dialog::showError(L"%ls", L"使用できない文字が含まれています");
      continue;
    }
    const std::wstring path = getPresetFilePath(*effect, name, label);
    // With an error code exists() does not throw; a failed query counts as "not there" and the
    // save goes ahead.
    std::error_code error;
    if (std::filesystem::exists(System::File::nativePath(path), error) &&
        !Dialog::showConfirm(L"同名のプリセットが存在しています\n変更しますか？"))
      continue;
    storeExcludedItems(targets);
    try {
      saveEffectPresetFile(path, *object, *effect, all, targets);
    } catch (const std::exception& e) {
      System::Log::warn(kSavePlace, "%s", e.what());
      Dialog::showError(L"%ls", L"プリセットの保存に失敗しました");
    }
    return;
  }
}

// The callbacks hold shared pointers by value, so object and effect stay alive while the menu is
// open. The all flag only preselects the scope of a new preset; loading follows what the file
// says.
void EffectPresetManager::showPresetMenu(const std::shared_ptr<Edit::Object>& object,
                                         const std::shared_ptr<EffectBase>& effect, bool all)
{
  if (!object || !effect || !hooks().presetMenu)
    return;
  hooks().presetMenu(
      getPresetList(*effect),
      [object, effect](const PresetEntry& entry) { loadMultiEffectPresetFile(entry.path, object, effect.get()); },
      [object, effect, all] { createPreset(object, effect, all); });
}

} // namespace Effect
