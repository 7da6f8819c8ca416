#include "Window/Style.h"

#include <algorithm>

#include "Setting/SettingService.h"

namespace Window {
namespace {

QColor toColor(const System::IniFile::RGBA& c) { return QColor::fromRgbF(c.r, c.g, c.b, c.a); }

System::IniFile::VALUE& value(Setting::SettingService* s, const std::string& section, const std::string& key)
{
  if (!s)
    return const_cast<System::IniFile::VALUE&>(System::IniFile::emptyValue());
  return s->styleConf.getOrCreateValue(section, key);
}

System::IniFile::VALUE& value(const std::string& section, const std::string& key)
{
  return value(Setting::SettingService::Get(), section, key);
}

// The values follow the settings each time they are loaded. The listeners run inside the
// service's constructor, before the service can be reached through Get(): the service is passed.
const bool g_registered = [] {
  Setting::SettingService::addListener([](Setting::SettingService& s) { Style::update(s); });
  return true;
}();

} // namespace

std::string Style::text(const std::string& section, const std::string& key) { return value(section, key).text; }

void Style::update()
{
  if (Setting::SettingService* s = Setting::SettingService::Get())
    update(*s);
}

void Style::update(Setting::SettingService& service)
{
  auto value = [&service](const std::string& section, const std::string& key) -> System::IniFile::VALUE& {
    return ::Window::value(&service, section, key);
  };
  windowSeparatorSize = value("Layout", "WindowSeparatorSize").toInt(5);
  footerHeight = value("Layout", "FooterHeight").toInt(24);
  groupTabHeight = value("Layout", "GroupTabHeight").toInt(20);
  scrollBarSize = value("Layout", "ScrollBarSize").toInt(20);
  titleHeaderHeight = value("Layout", "TitleHeaderHeight").toInt(22);
  settingItemHeight = value("Layout", "SettingItemHeight").toInt();
  settingItemHeight2 = settingItemHeight + 2;
  explorerHeaderHeight = value("Layout", "ExplorerHeaderHeight").toInt();
  // 0 or less: no explorer panel; the top keeps a mistyped number from making thousands.
  explorerWindowNum = std::clamp(value("Layout", "ExplorerWindowNum").toInt(1), 0, 16);
  listItemHeight = value("Layout", "ListItemHeight").toInt();
  defaultFamily = service.styleFont.getValue("DefaultFamily").toString(L"Yu Gothic UI");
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
