#pragma once
// The palettes of "%Default%/*.palette" and the preset colours made of their named slots. Part of
// the effect registry, which loads it last; used on the UI thread.
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Effect/PaletteDefine.h"
#include "Effect/PresetColorDefine.h"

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

  // Writes the palette's file in "%Default%"; a failure is shown ("パレットの保存に失敗しました").
  void savePalette(const Palette& palette);
  static std::wstring palettePath(const std::wstring& name);

private:
  std::unordered_map<std::wstring, PaletteDefine> palettes_;
  std::unordered_map<std::wstring, std::unique_ptr<PresetColorDefine>> presetColors_;
  int counter_ = 0; // never reset: every preset colour made takes the next number
};

} // namespace Effect
