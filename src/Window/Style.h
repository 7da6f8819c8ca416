#pragma once
// The style values of the user interface ("Layout" and "Font" of style.conf) and the colour texts
// of its "Color" section, read through one source so the settings service can supply them.
#include <QColor>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace Window {

class StyleError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class Style {
public:
  // Text of a key; empty when the key is missing.
  using Source = std::function<std::string(const std::string& section, const std::string& key)>;

  static void setSource(Source source);
  static std::string text(const std::string& section, const std::string& key);

  // Reads the installed style.conf and the user's copy over it (user keys win).
  static void loadDefaultFiles();
  // Parses ini text into a section/key map (later files do not replace keys already present).
  static void mergeIniText(std::map<std::string, std::map<std::string, std::string>>& into, const std::string& text);

  // Recomputes the values below from the source (run after the settings were loaded).
  static void update();

  static inline int windowSeparatorSize = 5;
  static inline int footerHeight = 24;
  static inline int groupTabHeight = 20;
  static inline int scrollBarSize = 20;
  static inline int titleHeaderHeight = 22;
  static inline int settingItemHeight = 0;
  static inline int settingItemHeight2 = 0;
  static inline int explorerHeaderHeight = 0;
  static inline int listItemHeight = 0;
  static inline std::wstring defaultFamily = L"Yu Gothic UI";

  // Colour of six or eight hex digits (spaces ignored); throws StyleError otherwise.
  static QColor parseColor(const std::string& text, const std::string& key = {});
  // A comma list of colours.
  static std::vector<QColor> parseColorList(const std::string& text, const std::string& key = {});
};

} // namespace Window
