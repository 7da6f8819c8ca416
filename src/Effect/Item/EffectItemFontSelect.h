#pragma once
// A select item over the installed font families, saved by family name.
#include "Effect/Item/EffectItemSelect.h"

namespace Media {
class FontManager;
}

namespace Effect {

class EffectItemFontSelect : public EffectItemSelect {
public:
  // With a name the value is that font (an unknown font throws the list's unknown-key error);
  // without one it is the default font.
  EffectItemFontSelect(ItemList* list, std::wstring name, const wchar_t* defaultFont = nullptr);
  std::unique_ptr<EffectItem> clone() const override;
  // A family saved under its name in another language (a project from another locale) finds it.
  void fromString(const std::string& text) override;

  // The shared list of the process-wide font registry, built once: value = position by name.
  static const SharedList& getFontList();
  // Position of the style's default family in that list (0 when it is not installed).
  static int32_t getDefaultFontIndex();

  // Fills `list` from `fonts` in name order and returns the position of `defaultFamily`, or 0.
  static int32_t buildFontList(const Media::FontManager& fonts, const std::wstring& defaultFamily, SharedList& list);
};

} // namespace Effect
