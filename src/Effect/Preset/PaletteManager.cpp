/*
 * Keeps the registered palettes in one map and derives the preset colours from their named slots
 * in a second one. reloadPalette fills the first map from the folder and then rebuilds the second;
 * setColorName edits slots in memory, saves the palettes concerned and rebuilds only the colours.
 * Both maps are hashed, so the list methods sort before they return. Changes made through
 * setColorName and renamePalette refresh inside an edit section when an edit service exists.
 */
#include "Effect/Preset/PaletteManager.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <system_error>

#include "Dialog/MessageBox.h"
#include "Edit/EditService.h"
#include "Edit/UpdateSection.h"
#include "System/Exception.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Effect {

std::wstring PaletteManager::palettePath(const std::wstring& name)
{
  return System::FileName::toExpandedPath(L"%Default%/" + name + L".palette");
}

void PaletteManager::reloadPalette()
{
  // A Palette still held elsewhere through its shared_ptr lives on, but is no longer the
  // registered one after this.
  palettes_.clear();
  for (const System::FileEntry& entry : System::FileName::getFileList(L"%Default%/*.palette", L"%Default%"))
    registerPalette(entry.path);
  if (palettes_.empty()) {
    auto palette = std::make_shared<Palette>(L"default", std::vector<PaletteColor>{});
    palette->setDefaultColors();
    // Registered before it is saved, so there is a usable palette even when the write fails.
    palettes_.emplace(palette->name, PaletteDefine{palette});
    savePalette(*palette);
  }
  reloadPresetColor();
}

void PaletteManager::registerPalette(const std::wstring& path)
{
  try {
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole path is the name. Only the
    // last extension is cut: "warm.sunset.palette" becomes "warm.sunset", which keeps the group
    // for splitPaletteName.
    std::wstring name = path.substr(path.rfind(L'/') + 1);
    if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos)
      name.erase(dot);
    auto colors = PaletteDefine::loadPaletteFile(System::FileName::toExpandedPath(path));
    if (!colors)
      return;
    auto palette = std::make_shared<Palette>(name, std::move(*colors));
    if (palettes_.emplace(name, PaletteDefine{palette}).second) {
      System::Log::infoWide("Effect::PaletteManager::registerPalette", L"register palette [%ls]", name.c_str());
      return;
    }
    Dialog::showError(L"Failed to register palette. [%ls]\n\n%ls", name.c_str(),
                      L"Duplicate params with the same key exist.");
  } catch (const std::exception& e) {
    Dialog::showError(L"Failed to register palette. [%ls]\n\n%ls", path.c_str(), System::utf8ToWide(e.what()).c_str());
  }
}

void PaletteManager::reloadPresetColor()
{
  // Destroys the PresetColorDefine objects, so raw pointers handed out earlier by findPresetColor
  // or getPresetColorList must not be used after a reload.
  presetColors_.clear();
  // by palette name, so that a name given twice in hand-edited files always goes to the same slot
  std::vector<const PaletteDefine*> palettes;
  for (const auto& [name, define] : palettes_)
    palettes.push_back(&define);
  std::sort(palettes.begin(), palettes.end(), [](const PaletteDefine* a, const PaletteDefine* b) {
    return System::toUtf16(a->palette->name) < System::toUtf16(b->palette->name);
  });
  for (const PaletteDefine* define : palettes)
    for (const PaletteColor& slot : define->palette->colors) {
      if (slot.name.empty())
        continue;
      // The counter also advances for a refused duplicate; the numbers may have gaps but still
      // rise in palette and slot order.
      if (registerPresetColor(slot.name, slot.color, counter_++).second)
        System::Log::infoWide("Effect::PaletteManager::reloadPresetColor", L"register preset color [%ls]",
                              slot.name.c_str());
    }
}

std::pair<PresetColorDefine*, bool> PaletteManager::registerPresetColor(const std::wstring& name,
                                                                        const Media::ColorF& color, int order)
{
  // A name already taken gives back the existing entry with its colour and order unchanged, and
  // false.
  if (auto it = presetColors_.find(name); it != presetColors_.end())
    return {it->second.get(), false};
  auto define = std::make_unique<PresetColorDefine>(name, color, order);
  // Taken before the move. The map holds a unique_ptr, so the object keeps its address when the
  // map rehashes.
  PresetColorDefine* p = define.get();
  presetColors_.emplace(name, std::move(define));
  return {p, true};
}

std::vector<PresetColorDefine*> PaletteManager::getPresetColorList() const
{
  std::vector<PresetColorDefine*> list;
  for (const auto& [name, define] : presetColors_)
    list.push_back(define.get());
  Menu::MenuDefineBase::sortByOrder(list);
  return list;
}

PresetColorDefine* PaletteManager::findPresetColor(const std::wstring& name) const
{
  const auto it = presetColors_.find(name);
  return it == presetColors_.end() ? nullptr : it->second.get();
}

std::shared_ptr<Palette> PaletteManager::findPalette(const std::wstring& name) const
{
  const auto it = palettes_.find(name);
  return it == palettes_.end() ? nullptr : it->second.palette;
}

bool PaletteManager::savePalette(const Palette& palette)
{
  // Exceptions end here, so callers such as setColorName only have to test the result.
  try {
    const std::wstring path = palettePath(palette.name);
    System::File::createDirectory(System::FileName::getDirectory(path)); // the folder may have gone
    PaletteDefine::savePaletteFile(path, palette.colors);
    return true;
  } catch (const std::exception&) {
    Dialog::showError(L"パレットの保存に失敗しました");
    return false;
  }
}

namespace {

// Runs a change of the palettes inside an edit transaction (refreshing the object listeners and
// the time-curve window); directly when there is no edit service (tools, model tests).
template <class F>
void inUpdateSection(F&& f)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit) {
    f();
    return;
  }
  // The section lives until the function returns, so the change runs while it is open and with
  // both flags already set.
  Edit::UpdateSection section(*edit);
  section.notifyObjectEdited = true;
  section.refreshTimeSetting = true;
  f();
}

} // namespace

std::vector<PaletteManager::PaletteEntry> PaletteManager::getPaletteList() const
{
  // The UTF-16 key is made once per palette and kept beside the entry, so the sort does not
  // convert names at each comparison.
  std::vector<std::pair<std::u16string, PaletteEntry>> sorted;
  for (const auto& [name, define] : palettes_) {
    auto [part, group] = splitPaletteName(name);
    // the order is that of the UTF-16 code units of the full name
    sorted.push_back({System::toUtf16(name), PaletteEntry{std::move(part), std::move(group), define.palette}});
  }
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<PaletteEntry> list;
  for (auto& [key, entry] : sorted)
    list.push_back(std::move(entry));
  return list;
}

std::vector<std::wstring> PaletteManager::getPaletteGroupList() const
{
  std::vector<std::wstring> groups;
  for (const PaletteEntry& entry : getPaletteList())
    if (!entry.group.empty() && std::find(groups.begin(), groups.end(), entry.group) == groups.end())
      groups.push_back(entry.group);
  return groups;
}

std::pair<std::wstring, std::wstring> PaletteManager::splitPaletteName(const std::wstring& name)
{
  // "warm.sunset" gives ("sunset", "warm"). "a.b.c", ".b" and "a." do not match and stay whole,
  // without a group.
  static const std::wregex pattern(L"^([^.]+?)\\.([^.]+?)$");
  std::wsmatch match;
  if (std::regex_match(name, match, pattern))
    return {match[2].str(), match[1].str()};
  return {name, L""};
}

std::vector<std::wstring> PaletteManager::getPresetColorSelection() const
{
  std::vector<std::wstring> labels;
  for (const PresetColorDefine* define : getPresetColorList())
    if (!define->label.empty() && std::find(labels.begin(), labels.end(), define->label) == labels.end())
      labels.push_back(define->label);
  return labels;
}

bool PaletteManager::setColorName(Palette& palette, int index, const std::optional<std::wstring>& name)
{
  // An index outside the palette changes nothing and saves nothing.
  if (index < 0 || size_t(index) >= palette.colors.size())
    return false;
  std::vector<Palette*> changed;
  if (name && !name->empty()) {
    // Takes the name away everywhere first, the given palette included, so that it ends up on one
    // slot only. The given palette is left out of the changed list because it is saved separately
    // below.
    for (auto& [key, define] : palettes_) {
      Palette& other = *define.palette;
      bool cleared = false;
      for (PaletteColor& slot : other.colors)
        if (slot.name == *name) {
          slot.name.clear();
          cleared = true;
        }
      if (cleared && &other != &palette)
        changed.push_back(&other);
    }
    palette.colors[size_t(index)].name = *name;
  } else {
    palette.colors[size_t(index)].name.clear();
  }
  bool saved = true;
  // The palettes that lost the name are written before the one that gains it, so a stop in between
  // does not leave the name in two palettes' files.
  for (Palette* other : changed)
    if (!(saved = savePalette(*other)))
      break;
  if (saved)
    saved = savePalette(palette);
  // Runs after a failed save too: the slots in memory have already changed, and the preset colours
  // must match them.
  inUpdateSection([this] { reloadPresetColor(); });
  return saved;
}

PaletteManager::RenameConflict PaletteManager::renameConflict(const std::wstring& oldName, const std::wstring& newName)
{
  namespace fs = std::filesystem;
  // Compares files rather than names, because only the file system knows whether two spellings
  // mean the same file. The error_code overloads report through the variable instead of throwing.
  const fs::path from = System::File::nativePath(palettePath(oldName));
  const fs::path to = System::File::nativePath(palettePath(newName));
  std::error_code error;
  if (oldName == newName || !fs::exists(to, error))
    return RenameConflict::None;
  // The same file under another spelling (a folder that ignores case) is no other palette.
  if (fs::exists(from, error) && fs::equivalent(from, to, error))
    return RenameConflict::None;
  // On a folder that tells case apart, a name that differs only in case is another palette.
  return RenameConflict::Overwrite;
}

void PaletteManager::renamePalette(const Palette& palette, const std::wstring& newName)
{
  // An unchanged name skips the move but still reloads.
  if (newName != palette.name) {
    try {
      System::File::replaceFile(palettePath(palette.name), palettePath(newName));
    } catch (const std::exception& e) {
      Dialog::showExceptionReport(e);
    }
  }
  // The new name reaches memory only here, read back from the file name. The reload drops the
  // registry's hold on the old Palette, so the argument must not be used afterwards unless the
  // caller owns a share of it.
  inUpdateSection([this] { reloadPalette(); });
}

} // namespace Effect
