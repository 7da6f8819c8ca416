#pragma once
// A global value computed from the settings: it starts at 0 (empty) and registers a settings
// listener that stores what the reading function gives, once the settings service has loaded.
//   Setting::SettingValue separatorWidth{[](Setting::SettingService& s) {
//     return s.styleLayout.getValue("WindowSeparatorSize").toInt(5); }};
#include <functional>
#include <utility>

#include "Setting/SettingService.h"

namespace Setting {

template <class T = int>
class SettingValue {
public:
  explicit SettingValue(std::function<T(SettingService&)> read) : value_()
  {
    SettingService::addListener(this, [this, read = std::move(read)](SettingService& s) { value_ = read(s); });
  }
  SettingValue(const SettingValue&) = delete;
  SettingValue& operator=(const SettingValue&) = delete;

  const T& get() const { return value_; }
  operator const T&() const { return value_; }

private:
  T value_;
};

} // namespace Setting
