/*
 * Lists the installed font families by joining fontconfig's names and weights to Qt's family list,
 * then registers each under one display name and answers lookups by any of its names. A listing
 * may be started early on its own thread; the first use of the registry waits for it and takes its
 * result, or makes one itself. The mutex guards only that early result, not the registry's maps,
 * so registering must not run beside lookups.
 */
#include "Media/Text/FontManager.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QStringList>
#include <fontconfig/fontconfig.h>

#include "Setting/SettingService.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Media {
namespace {

// The user's language matches a tag exactly or up to the tag's first dash: "zh" matches "zh" and
// "zh-tw", but "zh-tw" does not match a plain "zh" tag.
bool languageMatches(const std::string& lang, const std::string& user)
{
  if (lang == user)
    return true;
  const auto dash = lang.find('-');
  return dash != std::string::npos && lang.compare(0, dash, user) == 0;
}

// Every pattern of the font configuration with its family names by language.
struct FcFace {
  std::vector<std::pair<std::string, std::wstring>> names; // first name per language, in order
  // Every name, including second names in one language that `names` leaves out; systemFamilies
  // matches Qt's family name against these.
  std::vector<std::wstring> all;
  bool upright = true;
  int weight = 400;
};

std::vector<FcFace> listFaces()
{
  std::vector<FcFace> faces;
  FcPattern* pattern = FcPatternCreate();
  // An empty pattern matches all fonts, and the object set limits what is returned to these four
  // properties.
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SLANT, FC_WEIGHT, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  if (!set)
    return faces;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    FcFace face;
    FcChar8* family = nullptr;
    // The strings belong to the pattern, so they are copied before the set is destroyed. A name
    // without a language tag counts as English.
    for (int n = 0; FcPatternGetString(p, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
      FcChar8* lang = nullptr;
      std::string language = FcPatternGetString(p, FC_FAMILYLANG, n, &lang) == FcResultMatch
                                 ? std::string(reinterpret_cast<const char*>(lang))
                                 : std::string("en");
      std::transform(language.begin(), language.end(), language.begin(),
                     [](unsigned char c) { return std::tolower(c); });
      const std::wstring name = System::utf8ToWide(reinterpret_cast<const char*>(family));
      face.all.push_back(name);
      const bool seen =
          std::any_of(face.names.begin(), face.names.end(), [&](const auto& entry) { return entry.first == language; });
      if (!seen)
        face.names.emplace_back(language, name);
    }
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(p, FC_SLANT, 0, &slant);
    face.upright = slant == FC_SLANT_ROMAN;
    double weight = FC_WEIGHT_REGULAR;
    FcPatternGetDouble(p, FC_WEIGHT, 0, &weight);
    // Fontconfig has its own weight scale: its regular 80 becomes 400 and its bold 200 becomes
    // 700.
    face.weight = std::clamp(int(FcWeightToOpenTypeDouble(weight) + 0.5), 1, 999);
    faces.push_back(std::move(face));
  }
  FcFontSetDestroy(set);
  return faces;
}

// The system's families listed ahead on a thread of their own (FontManager::startListing).
struct EarlyListing {
  std::mutex mutex;
  std::thread thread;
  std::optional<std::vector<FontFamilyNames>> families;
  ~EarlyListing()
  {
    // Destroying a std::thread that is still joinable ends the process, so a listing nobody waited
    // for is joined here.
    if (thread.joinable())
      thread.join();
  }
};

EarlyListing& earlyListing()
{
  static EarlyListing early;
  return early;
}

} // namespace

FontManager& FontManager::Get()
{
  // Never deleted, so the registry stays usable while other statics are destroyed at exit.
  static FontManager* manager = [] {
    auto* m = new FontManager;
    m->registerFont();
    return m;
  }();
  return *manager;
}

std::string FontManager::userLanguage()
{
  const QString name = QLocale::system().name(); // "ja_JP", "C"
  if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
    return "en";
  // The region is dropped, so zh_TW and zh_CN both give "zh" and the first matching name of a
  // family wins.
  return name.section(QLatin1Char('_'), 0, 0).toLower().toStdString();
}

std::vector<FontFamilyNames> FontManager::systemFamilies()
{
  const std::vector<FcFace> faces = listFaces();
  std::vector<FontFamilyNames> families;
  // Qt decides which families exist; fontconfig only adds names, slant and weight to them.
  for (const QString& qtFamily : QFontDatabase::families()) {
    FontFamilyNames entry;
    entry.family = qtFamily.toStdWString();
    bool matched = false;
    int bestWeight = -1;
    entry.hasUpright = false;
    for (const FcFace& face : faces) {
      if (std::find(face.all.begin(), face.all.end(), entry.family) == face.all.end())
        continue;
      matched = true;
      for (const auto& name : face.names)
        if (std::find(entry.names.begin(), entry.names.end(), name) == entry.names.end())
          entry.names.push_back(name);
      if (face.upright) {
        entry.hasUpright = true;
        // The upright face nearest to 400 wins, and a tie keeps the one listed first: of 300 and
        // 500, whichever came earlier.
        if (bestWeight < 0 || std::abs(face.weight - 400) < std::abs(bestWeight - 400))
          bestWeight = face.weight;
      }
    }
    // A family fontconfig does not list under this name is still offered, under Qt's name and as
    // an upright 400.
    if (!matched) {
      entry.names.emplace_back("en", entry.family);
      entry.hasUpright = true;
    }
    entry.weight = bestWeight < 0 ? 400 : bestWeight;
    families.push_back(std::move(entry));
  }
  return families;
}

void FontManager::startListing()
{
  EarlyListing& early = earlyListing();
  std::lock_guard lock(early.mutex);
  // Does nothing while a listing is unjoined or its result has not been taken.
  if (early.thread.joinable() || early.families || !QGuiApplication::instance())
    return;
  early.thread = std::thread([&early] {
    // The slow listing runs without the lock, which is held just to store the result.
    std::vector<FontFamilyNames> families = systemFamilies();
    std::lock_guard lock(early.mutex);
    early.families = std::move(families);
  });
}

void FontManager::waitListing()
{
  EarlyListing& early = earlyListing();
  std::unique_lock lock(early.mutex);
  if (!early.thread.joinable())
    return;
  // The thread is moved out and joined after unlocking, because it needs the same mutex to store
  // its result; joining with the lock held could deadlock.
  std::thread thread = std::move(early.thread);
  lock.unlock();
  thread.join();
}

void FontManager::registerFont()
{
  // The font database needs the GUI application; without one there are no fonts to list.
  if (!QGuiApplication::instance())
    return;
  // The listing begun by startListing, or one made here.
  waitListing();
  std::optional<std::vector<FontFamilyNames>> families;
  {
    EarlyListing& early = earlyListing();
    std::lock_guard lock(early.mutex);
    // The swap takes the result and leaves the slot empty, so one listing is registered once.
    families.swap(early.families);
  }
  if (!families)
    families = systemFamilies();
  registerFamilies(*families, userLanguage());
}

void FontManager::registerFont(const std::vector<std::wstring>& families)
{
  std::vector<FontFamilyNames> plain;
  // Names are tagged "en" and registered for user "en", so each counts as localized and is shown
  // by default.
  for (const std::wstring& name : families)
    if (!name.empty())
      plain.push_back({name, {{"en", name}}, true, 400});
  registerFamilies(plain, "en");
}

void FontManager::registerFamilies(const std::vector<FontFamilyNames>& families, const std::string& userLanguage)
{
  fonts_.reserve(fonts_.size() + families.size());
  for (const FontFamilyNames& family : families) {
    // italic and oblique faces are never registered: a family of only those has no entry
    if (!family.hasUpright)
      continue;
    const std::wstring* name = nullptr;
    bool localized = false;
    // The user's language is tried first, then English. Only a match in the first pass sets
    // `localized`, which becomes the family's default visibility. A family with neither name is
    // logged and left out.
    if (!userLanguage.empty())
      for (const auto& [lang, n] : family.names)
        if (languageMatches(lang, userLanguage)) {
          name = &n;
          localized = true;
          break;
        }
    if (!name)
      for (const auto& [lang, n] : family.names)
        if (languageMatches(lang, "en")) {
          name = &n;
          break;
        }
    if (!name || name->empty()) {
      System::Log::warnWide("Media::FontManager::registerFont", L"register font failed family=%ls",
                            family.family.c_str());
      continue;
    }
    // The first family to claim a name keeps it. Skipping before counter_ is raised keeps the
    // order numbers free of gaps.
    if (fonts_.count(*name))
      continue;
    auto define = std::make_unique<FontDefine>(*name, counter_++, localized);
    define->family = family.family;
    define->weight = family.weight;
    for (const auto& entry : family.names)
      define->names.push_back(entry.second);
    System::Log::infoWide("Media::FontManager::registerFont", L"register font [%ls]%lc", name->c_str(),
                          wint_t(localized ? L'*' : L' '));
    // The definition lives on the heap, so this pointer stays valid after the move into fonts_ and
    // when the map rehashes.
    const FontDefine* d = define.get();
    fonts_.emplace(*name, std::move(define));
    inOrder_.push_back(d);
    // emplace leaves an existing entry alone, so a name shared by two families finds the one
    // registered first.
    byAnyName_.emplace(d->name, d);
    byAnyName_.emplace(d->family, d);
    for (const std::wstring& other : d->names)
      byAnyName_.emplace(other, d);
  }
}

const FontDefine* FontManager::findFont(const std::wstring& name) const
{
  // Registered names go before aliases; otherwise an alias of an earlier family could hide a later
  // family registered under that very name.
  const auto it = fonts_.find(name);
  if (it != fonts_.end())
    return it->second.get();
  const auto other = byAnyName_.find(name);
  return other == byAnyName_.end() ? nullptr : other->second;
}

FontRequest FontManager::getFont(const std::wstring& name, bool bold, bool italic) const
{
  const FontDefine* define = findFont(name);
  if (!define) {
    // An unknown name tries the default family from the settings, then the first registered one,
    // and with an empty registry passes the setting's name on as it is.
    const FontDefine* fallback = findFont(Setting::SettingService::getDefaultFontFamily());
    if (!fallback && !inOrder_.empty())
      fallback = inOrder_.front();
    return {fallback ? fallback->family : Setting::SettingService::getDefaultFontFamily(), bold ? 600 : 400, italic};
  }
  FontRequest request{define->family, define->weight, italic};
  // A 400 family in bold asks for 600; a 900 one would reach 1100 and is held at 999.
  if (bold)
    request.weight = std::clamp(request.weight + 200, 1, 999);
  return request;
}

std::vector<const FontDefine*> FontManager::getFontList() const
{
  std::vector<const FontDefine*> list;
  for (const auto& [name, font] : fonts_)
    list.push_back(font.get());
  // The map has no useful order of its own, so the list depends on this sort.
  Menu::MenuDefineBase::sortByOrder(list);
  return list;
}

std::vector<FontDefine*> FontManager::getFontList()
{
  std::vector<FontDefine*> list;
  for (const auto& [name, font] : fonts_)
    list.push_back(font.get());
  Menu::MenuDefineBase::sortByOrder(list);
  return list;
}

void FontManager::saveSettings() const
{
  for (const auto& [name, font] : fonts_)
    font->saveSettings();
}

std::vector<const FontDefine*> FontManager::getFontListByName() const
{
  // UTF-16 order differs from code point order beyond U+FFFF: U+1F600 starts with the unit 0xD83D
  // and so sorts before U+FF21. The keys are converted once here, not at each comparison.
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
