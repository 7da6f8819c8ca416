#pragma once
// The typed settings of one window owner (the main window's rectangle, a panel's placement),
// bound to the main settings file: loaded when the owner is built, written back when it goes.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Setting/SectionBinding.h"
#include "System/Config.h"

namespace Window {

class ConfigSection {
public:
  explicit ConfigSection(std::string name = {}) : name_(std::move(name)) { section_.setName(name_.c_str()); }
  ~ConfigSection() = default; // the binding writes the section back
  ConfigSection(const ConfigSection&) = delete;
  ConfigSection& operator=(const ConfigSection&) = delete;

  const std::string& name() const { return name_; }
  void addInt(const char* key, int* value, int def);
  void addFloat(const char* key, float* value, float def);
  void addString(const char* key, std::wstring* value, const std::wstring& def);
  // Binds the section to the main settings file, which loads it (defaults where keys are missing).
  void load();
  void save() const;
  // Writes the section now and stops binding `variables`: a derived owner whose own keys die before
  // this section (members of a class derived from the section's owner) calls it from its destructor.
  void release(std::initializer_list<const void*> variables);

private:
  std::string name_;
  System::Config::Section section_;
  std::vector<std::unique_ptr<System::Config::Parameter>> params_;
  std::vector<const void*> variables_; // the variable of each parameter, in the same order
  std::unique_ptr<Setting::SectionBinding> binding_;
};

// "%AppData%": where the user's files of the program live.
std::filesystem::path appDataFolder();

} // namespace Window
