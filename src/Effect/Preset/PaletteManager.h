#pragma once
// The palettes of "%Default%/*.palette" and the preset colours made of their named slots. Part of
// the effect registry, which loads it last; used on the UI thread.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Effect/Preset/PaletteDefine.h"
#include "Effect/Preset/PresetColorDefine.h"

namespace Effect {

class PaletteManager {
public:
  PaletteManager() = default;
  PaletteManager(const PaletteManager&) = delete;
  PaletteManager& operator=(const PaletteManager&) = delete;

  // Every palette file of the folder; without any, a "default" palette is made and saved. Then
  // the preset colours.
  void reloadPalette();
  // One palette file under its name (the file name without its extension); a name already
  // registered, or a failure, is reported and registers nothing.
  void registerPalette(const std::wstring& path);
  // The named slots of every palette; the first slot of a name keeps it.
  void reloadPresetColor();
  std::pair<PresetColorDefine*, bool> registerPresetColor(const std::wstring& name, const Media::ColorF& color,
                                                          int order);
  // Ascending "order".
  std::vector<PresetColorDefine*> getPresetColorList() const;
  PresetColorDefine* findPresetColor(const std::wstring& name) const;
  // The palette by its full name, or none.
  std::shared_ptr<Palette> findPalette(const std::wstring& name) const;
  size_t paletteCount() const { return palettes_.size(); }

  // Writes the palette's file in "%Default%"; a failure is shown ("パレットの保存に失敗しました")
  // and answers false.
  bool savePalette(const Palette& palette);
  static std::wstring palettePath(const std::wstring& name);

  struct PaletteEntry {
    std::wstring name;  // the name part
    std::wstring group; // empty without a group
    std::shared_ptr<Palette> palette;
  };
  // Every palette, by full name in UTF-16 code-unit order.
  std::vector<PaletteEntry> getPaletteList() const;
  // The distinct non-empty groups of getPaletteList, in its order.
  std::vector<std::wstring> getPaletteGroupList() const;
  // "group.name" (exactly one point with text on both sides) gives (name, group); any other
  // name is its own name part with no group.
  static std::pair<std::wstring, std::wstring> splitPaletteName(const std::wstring& name);
  // The distinct non-empty labels of the preset colours, in the order of getPresetColorList:
  // the label folders offered when a slot is named.
  std::vector<std::wstring> getPresetColorSelection() const;

  // Names a slot (a name held by any other slot of any palette is taken from it) or, without a
  // name, unnames it; saves every palette that changed and rebuilds the preset colours. The
  // first save that fails is reported and stops the saves; false then.
  bool setColorName(Palette& palette, int index, const std::optional<std::wstring>& name);

  // What a rename to a new name would meet in the folder.
  enum class RenameConflict {
    None,      // no other file of the new name
    Overwrite, // another palette's file of the new name (also one that differs only in case):
               // replaced only after the question
  };
  static RenameConflict renameConflict(const std::wstring& oldName, const std::wstring& newName);
  // Moves the palette's file to the new name (replacing another palette's file) and reloads the
  // palettes; a failed move is shown and the palettes are reloaded anyway.
  void renamePalette(const Palette& palette, const std::wstring& newName);

private:
  std::unordered_map<std::wstring, PaletteDefine> palettes_;
  std::unordered_map<std::wstring, std::unique_ptr<PresetColorDefine>> presetColors_;
  int counter_ = 0; // never reset: every preset colour made takes the next number
};

} // namespace Effect
