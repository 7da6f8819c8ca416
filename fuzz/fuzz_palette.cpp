// Palette files: what is read, once saved, reads back the same.
#include "Effect/Preset/PaletteDefine.h"
#include "FuzzSupport.h"
#include "Media/Draw/Color.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Fuzz::initialise();
  const std::wstring path = Fuzz::writeInput(L"", L"input.palette", data, size);
  const auto read = Effect::PaletteDefine::loadPaletteFile(path);
  // The first load is the reference for the rest: the bytes of the input are never compared, only
  // what the loader made of them.
  Fuzz::check(read.has_value(), "a palette file that exists did not read");
  Fuzz::check(read->size() == 64, "a palette without 64 slots");
  const std::wstring again = Fuzz::scratchPath(L"again.palette");
  Effect::PaletteDefine::savePaletteFile(again, *read);
  const auto back = Effect::PaletteDefine::loadPaletteFile(again);
  // The sizes must agree before the loop, which indexes both palettes by the count of the first.
  Fuzz::check(back.has_value() && back->size() == read->size(), "a saved palette did not read back");
  for (size_t i = 0; i < read->size(); ++i) {
    Fuzz::check((*back)[i].name == (*read)[i].name, "a slot name reads back different");
    // Colours are compared as 8-bit RGB text, so a difference that this form drops does not count.
    Fuzz::check(Media::colorToRGB8((*back)[i].color).toString() == Media::colorToRGB8((*read)[i].color).toString(),
                "a slot colour reads back different");
  }
  return 0;
}
