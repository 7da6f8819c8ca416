#pragma once
// The registry of the installed font families, each under its name in the user's language (else
// its English name), findable by every name the family has in any language, so a project saved
// under one locale finds its font under another.
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Media/Text/FontDefine.h"

namespace Media {

// What the font database says about one family.
struct FontFamilyNames {
  std::wstring family; // the name the database asks faces for
  // (language, name) pairs, languages lower case ("en", "ja", "zh-tw").
  std::vector<std::pair<std::string, std::wstring>> names;
  bool hasUpright = true; // a face that is neither italic nor oblique
  int32_t weight = 400;   // of the upright face nearest to regular
};

// The face a name and style flags select.
struct FontRequest {
  std::wstring family;
  int32_t weight = 400;
  bool italic = false;
};

class FontManager {
public:
  FontManager() = default;
  FontManager(const FontManager&) = delete;
  FontManager& operator=(const FontManager&) = delete;

  // The process-wide registry, filled from the system font database on first use (start-up makes
  // it right after the GPU service, so the definitions read their saved menu settings).
  static FontManager& Get();

  // Registers the system's families (needs the GUI application): the listing startListing began,
  // else one made now.
  void registerFont();
  // Begins listing the system's families (the font configuration and the toolkit's font database,
  // tens of milliseconds) on a thread of its own, so that it runs beside the rest of start-up;
  // nothing is registered until Get(). Needs the GUI application, and waitListing() before it goes.
  static void startListing();
  // Waits for a listing begun by startListing (its result stays for the registry).
  static void waitListing();
  // The system's families as the font configuration and the toolkit's font database list them.
  static std::vector<FontFamilyNames> systemFamilies();
  // Registers families in the given order under plain names; a name already registered is skipped.
  void registerFont(const std::vector<std::wstring>& families);
  // Registers families with their names by language for a user language ("ja"; empty = none, then
  // every family goes under its English name and is hidden by default).
  void registerFamilies(const std::vector<FontFamilyNames>& families, const std::string& userLanguage);

  // By any name of the family.
  const FontDefine* findFont(const std::wstring& name) const;
  // The face for a name: an unknown name falls back to the style's default family (weight 600
  // bold, else 400); a known one in bold is 200 heavier (clamped to 1..999).
  FontRequest getFont(const std::wstring& name, bool bold, bool italic) const;
  // Sorted by "order" (the registration order unless the user changed it).
  std::vector<const FontDefine*> getFontList() const;
  // The same, for the menu-define dialog that rearranges them.
  std::vector<FontDefine*> getFontList();
  // Sorted by name, by UTF-16 code units.
  std::vector<const FontDefine*> getFontListByName() const;
  size_t size() const { return fonts_.size(); }
  // Writes every family's menu settings into the main settings file; the registry lives to the
  // end of the process, so this runs at exit before the settings service saves the file.
  void saveSettings() const;

  // The user's language as font names are tagged: "ja" for ja_JP; C and POSIX count as English.
  static std::string userLanguage();

private:
  std::unordered_map<std::wstring, std::unique_ptr<FontDefine>> fonts_;
  std::unordered_map<std::wstring, const FontDefine*> byAnyName_;
  std::vector<const FontDefine*> inOrder_;
  int32_t counter_ = 0;
};

} // namespace Media
