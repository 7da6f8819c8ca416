/*
 * Converts between rate/scale pairs and decimal numbers by searching a list of entries first and
 * calculating when none fits. The versions without a list fetch the configured entries on each
 * call and pass them on. An entry whose key or value does not parse is passed over.
 */
#include "Edit/FrameRate.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "Setting/SettingService.h"

namespace Edit {

namespace {

std::optional<double> parseDouble(const std::string& text)
{
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtod sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise reject a good number.
  errno = 0;
  double value = std::strtod(begin, &end);
  if (end == begin || errno == ERANGE)
    return std::nullopt;
  return value;
}

std::optional<int> parseInt(const std::string& text)
{
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(begin, &end, 10);
  // long can be wider than int, so the range is checked before the cast. Text after the digits is
  // ignored: "30x" gives 30.
  if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX)
    return std::nullopt;
  return static_cast<int>(value);
}

// "rate/scale" or "rate" (scale 1).
std::optional<std::pair<int, int>> parsePair(const std::string& value)
{
  const auto slash = value.find('/');
  auto rate = parseInt(value.substr(0, slash));
  if (!rate)
    return std::nullopt;
  if (slash == std::string::npos)
    return std::make_pair(*rate, 1);
  auto scale = parseInt(value.substr(slash + 1));
  if (!scale)
    return std::nullopt;
  return std::make_pair(*rate, *scale);
}

} // namespace

FrameRate::Entries FrameRate::configuredEntries()
{
  Entries entries;
  if (const auto* settings = Setting::SettingService::Get())
    for (const auto& [key, value] : *settings->system.frameRate.getSection().keys)
      entries.emplace_back(key, value.text);
  return entries;
}

double FrameRate::toNumber(int rate, int scale) { return toNumber(configuredEntries(), rate, scale); }

void FrameRate::fromNumber(double number, int& rate, int& scale)
{
  fromNumber(configuredEntries(), number, rate, scale);
}

double FrameRate::toNumber(const Entries& entries, int rate, int scale)
{
  for (const auto& [key, value] : entries) {
    auto pair = parsePair(value);
    auto number = parseDouble(key);
    if (!pair || !number)
      continue;
    // Both parts must match exactly: 60/2 does not find an entry "30/1" and falls through to the
    // division.
    if (pair->first == rate && pair->second == scale)
      return *number;
  }
  return static_cast<double>(rate) / static_cast<double>(scale);
}

void FrameRate::fromNumber(const Entries& entries, double number, int& rate, int& scale)
{
  for (const auto& [key, value] : entries) {
    auto keyNumber = parseDouble(key);
    auto pair = parsePair(value);
    if (!keyNumber || !pair)
      continue;
    if (*keyNumber == number) {
      rate = pair->first;
      scale = pair->second;
      return;
    }
  }
  // Six decimals are kept, then shared factors of ten are dropped: 23.976 becomes 23976000/1000000
  // and ends as 23976/1000. 30 ends as 30/1, because the loop stops at scale 1.
  long long r = std::llround(number * 1000000.0);
  long long s = 1000000;
  while (s > 1 && r % 10 == 0) {
    r /= 10;
    s /= 10;
  }
  rate = static_cast<int>(r);
  scale = static_cast<int>(s);
}

} // namespace Edit
