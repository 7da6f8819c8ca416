#pragma once
// The registry of the installed font families. Only the list is kept here: text drawing asks the
// font database for faces itself.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Media/FontDefine.h"

namespace Media {

class FontManager {
public:
  FontManager() = default;
  FontManager(const FontManager&) = delete;
  FontManager& operator=(const FontManager&) = delete;

  // The process-wide registry, filled from the system font database on first use.
  static const FontManager& Get();

  // Registers the system's families (needs the GUI application).
  void registerFont();
  // Registers families in the given order; a name already registered is skipped.
  void registerFont(const std::vector<std::wstring>& families);

  const FontDefine* findFont(const std::wstring& name) const;
  // Sorted by "order" (the registration order unless the user changed it).
  std::vector<const FontDefine*> getFontList() const;
  // Sorted by name, by UTF-16 code units.
  std::vector<const FontDefine*> getFontListByName() const;
  size_t size() const { return fonts_.size(); }

private:
  std::unordered_map<std::wstring, std::unique_ptr<FontDefine>> fonts_;
  int32_t counter_ = 0;
};

} // namespace Media
