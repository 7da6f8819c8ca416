#include "Window/ConfigSection.h"

#include <cstdio>
#include <cstdlib>

namespace Window {

std::filesystem::path installFolder()
{
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path(".") : exe.parent_path();
}

std::filesystem::path appDataFolder()
{
  if (std::filesystem::is_directory(installFolder() / "data"))
    return installFolder() / "data";
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const std::filesystem::path base = xdg && *xdg ? std::filesystem::path(xdg)
                                                 : std::filesystem::path(home ? home : ".") / ".config";
  return base / "tavrin2";
}

ConfigStore::Sections& ConfigStore::data()
{
  static Sections sections;
  return sections;
}

void ConfigSection::addInt(const char* key, int* value, int def)
{
  params_.push_back({key, false, value, float(def)});
  *value = def;
}

void ConfigSection::addFloat(const char* key, float* value, float def)
{
  params_.push_back({key, true, value, def});
  *value = def;
}

void ConfigSection::load()
{
  auto& store = ConfigStore::data();
  auto s = name_.empty() ? store.end() : store.find(name_);
  for (const Param& p : params_) {
    const std::string* text = nullptr;
    if (s != store.end()) {
      auto k = s->second.find(p.key);
      if (k != s->second.end())
        text = &k->second;
    }
    char* end = nullptr;
    if (p.isFloat) {
      float v = text ? std::strtof(text->c_str(), &end) : 0;
      *static_cast<float*>(p.value) = text && end != text->c_str() ? v : p.def;
    } else {
      long v = text ? std::strtol(text->c_str(), &end, 10) : 0;
      *static_cast<int*>(p.value) = text && end != text->c_str() ? int(v) : int(p.def);
    }
  }
}

void ConfigSection::save() const
{
  if (name_.empty())
    return;
  auto& keys = ConfigStore::data()[name_];
  for (const Param& p : params_) {
    char buf[64];
    if (p.isFloat)
      std::snprintf(buf, sizeof buf, "%f", double(*static_cast<float*>(p.value)));
    else
      std::snprintf(buf, sizeof buf, "%d", *static_cast<int*>(p.value));
    keys[p.key] = buf;
  }
}

} // namespace Window
