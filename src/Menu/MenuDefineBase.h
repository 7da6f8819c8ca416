#pragma once
// Base of every menu definition: its settings section in the main settings file, named by a
// prefix, a point and the UTF-8 name, with "label", "order" and "hide". Values in the file replace
// the defaults; the destructor writes them back into the in-memory main settings file.
#include <memory>
#include <string>

#include "Setting/SectionBinding.h"
#include "System/Config.h"

namespace Menu {

class MenuDefineBase {
public:
  MenuDefineBase(const char* prefix, const std::wstring& name, int order, const std::wstring& label, bool shown);
  virtual ~MenuDefineBase();
  MenuDefineBase(const MenuDefineBase&) = delete;
  MenuDefineBase& operator=(const MenuDefineBase&) = delete;

  virtual std::wstring getName() const = 0;
  virtual std::wstring getMenuText() const { return getName(); }

  const std::string& getSectionName() const { return section_.getName(); }

  std::wstring label;
  int32_t order;
  int32_t hide;

private:
  System::Config::Section section_;
  System::Config::String pLabel_;
  System::Config::Int pOrder_;
  System::Config::Int pHide_;
  Setting::SectionBinding binding_;
};

} // namespace Menu
