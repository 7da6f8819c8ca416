/*
 * Copies a section in from a settings model and back out, looking the model up again at each load
 * and save.
 */
#include "Setting/SectionBinding.h"

#include "Setting/SettingService.h"

namespace Setting {

SectionBinding::SectionBinding(System::Config::Section& section) : section_(section) { load(); }

void SectionBinding::load()
{
  if (System::IniFile* m = model()) {
    section_.load(*m);
  } else {
    section_.reset();
  }
}

// The given model must outlive the binding, because the destructor saves through the stored
// pointer.
SectionBinding::SectionBinding(System::Config::Section& section, System::IniFile& model)
    : section_(section), explicitModel_(&model)
{
  section_.load(model);
}

SectionBinding::~SectionBinding() { save(); }

void SectionBinding::save() const
{
  if (System::IniFile* m = model()) {
    section_.save(*m);
  }
}

System::IniFile* SectionBinding::model() const
{
  return explicitModel_ ? explicitModel_ : SettingService::getMainSettings();
}

} // namespace Setting
