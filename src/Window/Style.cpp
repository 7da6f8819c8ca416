#include "Window/Style.h"

#include "Setting/SettingService.h"

namespace Window {
namespace {

QColor toColor(const System::IniFile::RGBA& c) { return QColor::fromRgbF(c.r, c.g, c.b, c.a); }

System::IniFile::VALUE& value(const std::string& section, const std::string& key)
{
  Setting::SettingService* s = Setting::SettingService::Get();
  if (!s)
    return const_cast<System::IniFile::VALUE&>(System::IniFile::emptyValue());
  return s->styleConf.getOrCreateValue(section, key);
}

// The values follow the settings each time they are loaded.
const bool g_registered = [] {
  Setting::SettingService::addListener([](Setting::SettingService&) { Style::update(); });
  return true;
}();

} // namespace

std::string Style::text(const std::string& section, const std::string& key) { return value(section, key).text; }

void Style::update()
{
  if (!Setting::SettingService::Get())
    return;
  windowSeparatorSize = value("Layout", "WindowSeparatorSize").toInt(5);
  footerHeight = value("Layout", "FooterHeight").toInt(24);
  groupTabHeight = value("Layout", "GroupTabHeight").toInt(20);
  scrollBarSize = value("Layout", "ScrollBarSize").toInt(20);
  titleHeaderHeight = value("Layout", "TitleHeaderHeight").toInt(22);
  settingItemHeight = value("Layout", "SettingItemHeight").toInt();
  settingItemHeight2 = settingItemHeight + 2;
  explorerHeaderHeight = value("Layout", "ExplorerHeaderHeight").toInt();
  listItemHeight = value("Layout", "ListItemHeight").toInt();
  defaultFamily = Setting::SettingService::getDefaultFontFamily();
  (void)g_registered;
}

QColor Style::color(const std::string& key) { return toColor(value("Color", key).toRGBA()); }

std::vector<QColor> Style::colorList(const std::string& key)
{
  std::vector<QColor> out;
  for (const auto& v : value("Color", key).split(","))
    out.push_back(toColor(v.toRGBA()));
  return out;
}

} // namespace Window
