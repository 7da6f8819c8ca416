#pragma once
// The style values of the user interface ("Layout" and "Font" of style.conf, recomputed whenever
// the settings are loaded) and the colours of its "Color" section.
#include <QColor>
#include <string>
#include <vector>

namespace Setting {
class SettingService;
}

namespace Window {

class Style {
public:
  // Text of a key of style.conf; empty when the key is missing or there is no settings service.
  static std::string text(const std::string& section, const std::string& key);

  // Recomputes the values below from the settings service (the one given, or the current one).
  static void update();
  static void update(Setting::SettingService& service);

  static inline int windowSeparatorSize = 5;
  static inline int footerHeight = 24;
  static inline int groupTabHeight = 20;
  static inline int scrollBarSize = 20;
  static inline int titleHeaderHeight = 22;
  static inline int settingItemHeight = 0;
  static inline int settingItemHeight2 = 0;
  static inline int explorerHeaderHeight = 0;
  static inline int explorerWindowNum = 1; // a count: never scaled
  static inline int listItemHeight = 0;
  static inline std::wstring defaultFamily = L"Yu Gothic UI";

  // The colour of a "Color" key (strict: a missing or malformed value throws), or the colours of
  // its comma list.
  static QColor color(const std::string& key);
  static std::vector<QColor> colorList(const std::string& key);
};

} // namespace Window
