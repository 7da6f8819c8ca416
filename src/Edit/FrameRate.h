#pragma once
// Frame rates: rate/scale pairs to and from the decimal numbers people read, through the
// configured list of named rates (key = the number as shown, value = "rate/scale").
#include <string>
#include <utility>
#include <vector>

namespace Edit {

class FrameRate {
public:
  using Entries = std::vector<std::pair<std::string, std::string>>;

  // Against the configured list.
  static double toNumber(int rate, int scale);
  static void fromNumber(double number, int& rate, int& scale);

  // Against a given list, visited in order.
  static double toNumber(const Entries& entries, int rate, int scale);
  static void fromNumber(const Entries& entries, double number, int& rate, int& scale);

  // The configured list; empty until a list is installed.
  static const Entries& configuredEntries();
  static void setConfiguredEntries(Entries entries);
};

} // namespace Edit
