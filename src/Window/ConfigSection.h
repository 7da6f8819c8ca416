#pragma once
// Typed settings of one owner, stored as texts in a section of the main settings file and kept
// across runs: loaded when the owner is built, written back when it is destroyed.
#include <map>
#include <string>
#include <vector>

namespace Window {

// The in-memory main settings file the sections are bound to.
class ConfigStore {
public:
  using Sections = std::map<std::string, std::map<std::string, std::string>>;
  static Sections& data();
};

class ConfigSection {
public:
  explicit ConfigSection(std::string name = {}) : name_(std::move(name)) {}
  ~ConfigSection() { save(); }
  ConfigSection(const ConfigSection&) = delete;
  ConfigSection& operator=(const ConfigSection&) = delete;

  void setName(std::string name) { name_ = std::move(name); }
  const std::string& name() const { return name_; }
  void addInt(const char* key, int* value, int def);
  void addFloat(const char* key, float* value, float def);
  // Missing section: every value takes its default; a missing or unreadable key: that value.
  void load();
  void save() const;

private:
  struct Param {
    const char* key;
    bool isFloat;
    void* value;
    float def;
  };
  std::string name_;
  std::vector<Param> params_;
};

} // namespace Window

#include <filesystem>

namespace Window {
// "%AppData%": the portable "data" folder beside the program when it exists, else the user's.
std::filesystem::path appDataFolder();
// "%AppInstall%": the folder of the program.
std::filesystem::path installFolder();
} // namespace Window
