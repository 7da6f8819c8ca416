#pragma once
// The registry entry of a palette, with the reader and writer of palette files: one line per
// slot, "index=rrggbb" or "index=rrggbb|name" (names in UTF-8).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Effect/Preset/Palette.h"

namespace Effect {

struct PaletteDefine {
  std::shared_ptr<Palette> palette;

  // 64 slots (black, unnamed, where the file says nothing); none when the file cannot be read.
  // Lines that do not read (no single "=", an index outside 0..63, a colour that is no colour)
  // are skipped.
  static std::optional<std::vector<PaletteColor>> loadPaletteFile(const std::wstring& path);
  // Every slot in order; the old file is replaced only by a complete new one. Throws on failure.
  static void savePaletteFile(const std::wstring& path, const std::vector<PaletteColor>& colors);
};

} // namespace Effect
