/*
 * Loads palette files into a map by name and derives a second map, of preset colours, from their
 * named slots. reloadPalette is the full pass: it registers the files, falls back to a default
 * palette if none was registered, and rebuilds the colours last, since they are read from the
 * finished palettes. Errors while loading or saving a file become dialogs, so the pass carries on
 * with the next file. Palettes are handed out with shared ownership, colours as bare pointers that
 * end with the next rebuild.
 */
#include "Effect/PaletteManager.h"

#include <algorithm>

#include "Dialog/MessageBox.h"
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
  palettes_.clear();
  for (const System::FileEntry& entry : System::FileName::getFileList(L"%Default%/*.palette", L"%Default%"))
    registerPalette(entry.path);
  if (palettes_.empty()) {
    auto palette = std::make_shared<Palette>(L"default", std::vector<PaletteColor>{});
    palette->setDefaultColors();
    // Registered before it is saved, so the default palette is usable even if the file cannot be
    // written.
    palettes_.emplace(palette->name, PaletteDefine{palette});
    savePalette(*palette);
  }
  reloadPresetColor();
}

// Only the last dot is cut: "%Default%/a.b.palette" gives the name "a.b". A path without a slash
// works too, because npos + 1 wraps to 0. A loader that returns no colours ends the call without a
// message.
void PaletteManager::registerPalette(const std::wstring& path)
{
  try {
    std::wstring name = path.substr(path.rfind(L'/') + 1);
    if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos)
      name.erase(dot);
    auto colors = PaletteDefine::loadPaletteFile(System::FileName::toExpandedPath(path));
    if (!colors)
      return;
    auto palette = std::make_shared<Palette>(name, std::move(*colors));
    // emplace leaves an existing entry alone, so the palette registered first keeps the name.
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
      // The counter advances for a duplicate name too, so orders can have gaps: slots red, red,
      // blue counted from 0 give red 0 and blue 2.
      if (registerPresetColor(slot.name, slot.color, counter_++).second)
        System::Log::infoWide("Effect::PaletteManager::reloadPresetColor", L"register preset color [%ls]",
                              slot.name.c_str());
    }
}

// A known name returns the stored entry with false, and its colour and order stay as they were.
std::pair<PresetColorDefine*, bool> PaletteManager::registerPresetColor(const std::wstring& name,
                                                                        const Media::ColorF& color, int order)
{
  if (auto it = presetColors_.find(name); it != presetColors_.end())
    return {it->second.get(), false};
  auto define = std::make_unique<PresetColorDefine>(name, color, order);
  // Taken before the move empties define. The entry sits behind a unique_ptr, so its address
  // survives a rehash of the map.
  PresetColorDefine* p = define.get();
  presetColors_.emplace(name, std::move(define));
  return {p, true};
}

// The hash map has no useful order, hence the sort. The manager keeps ownership of the entries.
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

void PaletteManager::savePalette(const Palette& palette)
{
  try {
    const std::wstring path = palettePath(palette.name);
    System::File::createDirectory(System::FileName::getDirectory(path)); // the folder may have gone
    PaletteDefine::savePaletteFile(path, palette.colors);
  } catch (const std::exception&) {
    Dialog::showError(L"パレットの保存に失敗しました");
  }
}

} // namespace Effect
