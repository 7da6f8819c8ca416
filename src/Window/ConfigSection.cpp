/*
 * Ties an owner's variables to named keys of a settings section. The add methods register a
 * parameter and set the default at once, so a variable is usable before load; load then creates
 * the binding, or reads again through the existing one. The variables are held by pointer, so they
 * must outlive the section or be given to release first.
 */
#include "Window/ConfigSection.h"

#include "System/FileName.h"

namespace Window {

void ConfigSection::addInt(const char* key, int* value, int def)
{
  params_.push_back(std::make_unique<System::Config::Int>(section_, key, value, def));
  variables_.push_back(value);
  *value = def;
}

void ConfigSection::addFloat(const char* key, float* value, float def)
{
  params_.push_back(std::make_unique<System::Config::Float>(section_, key, value, def));
  variables_.push_back(value);
  *value = def;
}

void ConfigSection::addString(const char* key, std::wstring* value, const std::wstring& def)
{
  params_.push_back(std::make_unique<System::Config::String>(section_, key, value, def));
  variables_.push_back(value);
  *value = def;
}

void ConfigSection::load()
{
  // a second load (an owner that added keys after its base loaded) reads again without first
  // writing the new keys' defaults over what the file holds
  if (binding_)
    binding_->load();
  else
    binding_ = std::make_unique<Setting::SectionBinding>(section_);
}

void ConfigSection::save() const
{
  // Before the first load there is no binding, and saving does nothing.
  if (binding_)
    binding_->save();
}

void ConfigSection::release(std::initializer_list<const void*> variables)
{
  // Saving comes first, while the departing keys are still registered, so their last values are
  // written too.
  save();
  for (const void* v : variables) {
    for (std::size_t i = 0; i < variables_.size();) {
      if (variables_[i] == v) {
        // The section is given the raw pointer, so the parameter must leave it before the erase
        // destroys the object. Both vectors are erased at the same index to stay aligned, and i
        // stays put because the next entry moves into its place.
        section_.remove(params_[i].get());
        params_.erase(params_.begin() + static_cast<std::ptrdiff_t>(i));
        variables_.erase(variables_.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }
}

std::filesystem::path appDataFolder() { return std::filesystem::path(System::FileName::getVariable(L"%AppData%")); }

} // namespace Window
