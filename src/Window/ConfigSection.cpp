#include "Window/ConfigSection.h"

#include "System/FileName.h"

namespace Window {

void ConfigSection::addInt(const char* key, int* value, int def)
{
  params_.push_back(std::make_unique<System::Config::Int>(section_, key, value, def));
  *value = def;
}

void ConfigSection::addFloat(const char* key, float* value, float def)
{
  params_.push_back(std::make_unique<System::Config::Float>(section_, key, value, def));
  *value = def;
}

void ConfigSection::addString(const char* key, std::wstring* value, const std::wstring& def)
{
  params_.push_back(std::make_unique<System::Config::String>(section_, key, value, def));
  *value = def;
}

void ConfigSection::load()
{
  binding_.reset();
  binding_ = std::make_unique<Setting::SectionBinding>(section_);
}

void ConfigSection::save() const
{
  if (binding_)
    binding_->save();
}

std::filesystem::path appDataFolder() { return std::filesystem::path(System::FileName::getVariable(L"%AppData%")); }

} // namespace Window
