/*
 * Offers the installed font families as a select list whose values are positions in name order.
 * The list and the default position come from one pass on first use and are shared by the items
 * from then on, so the two always belong together.
 */
#include "Effect/Item/EffectItemFontSelect.h"

#include "Media/Text/FontManager.h"
#include "Setting/SettingService.h"
#include "System/Text.h"

namespace Effect {
namespace {

struct FontList {
  EffectItemSelect::SharedList options;
  int32_t defaultIndex = 0;
};

const FontList& fontList()
{
  // The initializer runs once, even when several threads arrive together. The object is never
  // deleted, so references handed out stay valid until the process ends.
  static const FontList* list = [] {
    auto* l = new FontList;
    l->defaultIndex = EffectItemFontSelect::buildFontList(Media::FontManager::Get(),
                                                          Setting::SettingService::getDefaultFontFamily(), l->options);
    return l;
  }();
  return *list;
}

} // namespace

int32_t EffectItemFontSelect::buildFontList(const Media::FontManager& fonts, const std::wstring& defaultFamily,
                                            SharedList& list)
{
  int32_t defaultIndex = 0;
  int32_t position = 0;
  for (const Media::FontDefine* font : fonts.getFontListByName()) {
    // With families A, B, C and default B, defaultIndex becomes 1; without a match it stays 0.
    if (font->name == defaultFamily)
      defaultIndex = position;
    list.addItem(position++, font->name);
  }
  return defaultIndex;
}

const EffectItemSelect::SharedList& EffectItemFontSelect::getFontList() { return fontList().options; }

int32_t EffectItemFontSelect::getDefaultFontIndex() { return fontList().defaultIndex; }

EffectItemFontSelect::EffectItemFontSelect(ItemList* list, std::wstring name, const wchar_t* defaultFont)
    : EffectItemSelect(list, EffectItemKind::FontSelect, std::move(name), 0, &getFontList(), nullptr)
{
  value = defaultFont ? options->getValue(defaultFont) : getDefaultFontIndex();
}

void EffectItemFontSelect::fromString(const std::string& text)
{
  const std::wstring name = System::utf8ToWide(text);
  // An exact list name takes precedence. Otherwise findFont may return a font with a different
  // name, which counts only if the list holds that name; everything else is left to the base
  // class.
  if (!options->hasName(name)) {
    const Media::FontDefine* font = Media::FontManager::Get().findFont(name);
    if (font && options->hasName(font->name)) {
      value = options->getValue(font->name);
      return;
    }
  }
  EffectItemSelect::fromString(text);
}

std::unique_ptr<EffectItem> EffectItemFontSelect::clone() const
{
  auto item = std::make_unique<EffectItemFontSelect>(nullptr, name);
  item->copySelect(*this);
  return item;
}

} // namespace Effect
