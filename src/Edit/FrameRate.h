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

  // Against the "FrameRate" section of system.conf.
  static double toNumber(int rate, int scale);
  static void fromNumber(double number, int& rate, int& scale);

  // Against a given list, visited in order.
  static double toNumber(const Entries& entries, int rate, int scale);
  static void fromNumber(const Entries& entries, double number, int& rate, int& scale);

  // The entries of the "FrameRate" section of system.conf (empty without a settings service).
  static Entries configuredEntries();
};

} // namespace Edit
