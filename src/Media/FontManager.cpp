/*
 * Collects the font families Qt reports and hands out lookups and sorted lists of them. Get()
 * fills the registry once, on its first call, so the GUI application has to exist by then or the
 * list stays empty. The returned pointers belong to the registry.
 */
#include "Media/FontManager.h"

#include <algorithm>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

#include "System/Text.h"

namespace Media {

const FontManager& FontManager::Get()
{
  static const FontManager* manager = [] {
    auto* m = new FontManager;
    m->registerFont();
    return m;
  }();
  return *manager;
}

void FontManager::registerFont()
{
  // The font database needs the GUI application; without one there are no fonts to list.
  if (!QGuiApplication::instance())
    return;
  std::vector<std::wstring> families;
  for (const QString& family : QFontDatabase::families())
    families.push_back(family.toStdWString());
  registerFont(families);
}

void FontManager::registerFont(const std::vector<std::wstring>& families)
{
  fonts_.reserve(fonts_.size() + families.size());
  for (const std::wstring& name : families) {
    // Skipped names use up no order number: "A", "", "A", "B" on an empty registry give A = 0 and
    // B = 1.
    if (name.empty() || fonts_.count(name))
      continue;
    // every family the database lists has a name the desktop shows: all are offered by default
    fonts_.emplace(name, std::make_unique<FontDefine>(name, counter_++, true));
  }
}

const FontDefine* FontManager::findFont(const std::wstring& name) const
{
  const auto it = fonts_.find(name);
  return it == fonts_.end() ? nullptr : it->second.get();
}

std::vector<const FontDefine*> FontManager::getFontList() const
{
  std::vector<const FontDefine*> list;
  for (const auto& [name, font] : fonts_)
    list.push_back(font.get());
  Menu::MenuDefineBase::sortByOrder(list);
  return list;
}

std::vector<const FontDefine*> FontManager::getFontListByName() const
{
  // Keys are converted once per font, not in each comparison. Surrogates make the order differ
  // from code points: U+1F600 starts with D83D and so sorts before U+FF21.
  std::vector<std::pair<std::u16string, const FontDefine*>> keyed;
  for (const auto& [name, font] : fonts_)
    keyed.emplace_back(System::toUtf16(name), font.get());
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const FontDefine*> list;
  for (const auto& [key, font] : keyed)
    list.push_back(font);
  return list;
}

} // namespace Media
