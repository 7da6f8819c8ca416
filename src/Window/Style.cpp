#include "Window/Style.h"

#include "Window/ConfigSection.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Window {
namespace {

using IniMap = std::map<std::string, std::map<std::string, std::string>>;

Style::Source& sourceRef()
{
  static Style::Source source;
  return source;
}

std::string trim(const std::string& s)
{
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r'))
    ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r'))
    --b;
  return s.substr(a, b - a);
}

std::string readAll(const std::filesystem::path& p)
{
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int readInt(const std::string& section, const std::string& key, int def, bool strict)
{
  const std::string t = trim(Style::text(section, key));
  if (t.empty()) {
    if (strict)
      throw StyleError("ini file parameter invalid format(int) or undefined.\n\n[Note]\n" + section + "." + key);
    return def;
  }
  char* end = nullptr;
  long v = std::strtol(t.c_str(), &end, 10);
  if (end == t.c_str() || *end)
    throw StyleError((strict ? "ini file parameter invalid format(int) or undefined.\n\n[Note]\n"
                             : "ini file parameter invalid format(int).\n\n[Note]\n") + section + "." + key);
  return static_cast<int>(v);
}

} // namespace

void Style::setSource(Source source) { sourceRef() = std::move(source); }

std::string Style::text(const std::string& section, const std::string& key)
{
  if (!sourceRef())
    loadDefaultFiles();
  return sourceRef() ? sourceRef()(section, key) : std::string();
}

void Style::mergeIniText(IniMap& into, const std::string& text)
{
  std::string section;
  std::istringstream in(text);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (first && line.rfind("\xEF\xBB\xBF", 0) == 0)
      line.erase(0, 3); // a byte-order mark must not hide the first section
    first = false;
    line = trim(line);
    if (line.empty() || line[0] == ';')
      continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos)
      continue;
    auto& keys = into[section];
    keys.emplace(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
  }
}

void Style::loadDefaultFiles()
{
  auto map = std::make_shared<IniMap>();
  mergeIniText(*map, readAll(appDataFolder() / "style.conf"));
  mergeIniText(*map, readAll(installFolder() / "style.conf"));
  sourceRef() = [map](const std::string& section, const std::string& key) {
    auto s = map->find(section);
    if (s == map->end())
      return std::string();
    auto k = s->second.find(key);
    return k == s->second.end() ? std::string() : k->second;
  };
}

void Style::update()
{
  windowSeparatorSize = readInt("Layout", "WindowSeparatorSize", 5, false);
  footerHeight = readInt("Layout", "FooterHeight", 24, false);
  groupTabHeight = readInt("Layout", "GroupTabHeight", 20, false);
  scrollBarSize = readInt("Layout", "ScrollBarSize", 20, false);
  titleHeaderHeight = readInt("Layout", "TitleHeaderHeight", 22, false);
  settingItemHeight = readInt("Layout", "SettingItemHeight", 0, true);
  settingItemHeight2 = settingItemHeight + 2;
  explorerHeaderHeight = readInt("Layout", "ExplorerHeaderHeight", 0, true);
  listItemHeight = readInt("Layout", "ListItemHeight", 0, true);
  const std::string family = text("Font", "DefaultFamily");
  defaultFamily = family.empty() ? L"Yu Gothic UI" : QString::fromStdString(family).toStdWString();
}

QColor Style::parseColor(const std::string& text, const std::string& key)
{
  std::string hex;
  for (char c : text)
    if (c != ' ')
      hex += c;
  bool ok = hex.size() == 6 || hex.size() == 8;
  for (char c : hex)
    ok = ok && std::isxdigit(static_cast<unsigned char>(c));
  if (!ok)
    throw StyleError("ini file parameter invalid format(RGB) or undefined.\n\n[Note]\nColor." + key);
  const unsigned long v = std::stoul(hex, nullptr, 16);
  if (hex.size() == 6)
    return QColor(int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255), 255);
  return QColor(int((v >> 24) & 255), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255));
}

std::vector<QColor> Style::parseColorList(const std::string& text, const std::string& key)
{
  std::vector<QColor> out;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    out.push_back(parseColor(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), key));
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  return out;
}

} // namespace Window
