#pragma once
// Binds a typed settings section to a settings model: loads it at once and writes it back into
// the same model when destroyed. By default the model is the main settings file of the settings
// service; without a settings service the section takes its defaults and nothing is written.
#include "System/Config.h"
#include "System/IniFile.h"

namespace Setting {

class SectionBinding {
public:
  explicit SectionBinding(System::Config::Section& section);
  SectionBinding(System::Config::Section& section, System::IniFile& model);
  ~SectionBinding();
  SectionBinding(const SectionBinding&) = delete;
  SectionBinding& operator=(const SectionBinding&) = delete;

  // Reads the section from its model again: parameters added since take their stored values.
  void load();
  // Writes the section into its model now (also done by the destructor).
  void save() const;

private:
  System::IniFile* model() const;
  System::Config::Section& section_;
  System::IniFile* explicitModel_ = nullptr;
};

} // namespace Setting
