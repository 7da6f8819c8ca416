#pragma once
// A named list of numbers to apply to a number item's movement, above all a time curve, with the
// menu settings of the section "Params.<name>". Read from and written to "*.params" files.
#include <string>
#include <vector>

#include "Menu/MenuDefineBase.h"

namespace Effect {

class MovementParamsDefine : public Menu::MenuDefineBase {
public:
  // The values as the text of a file line; anything but finite decimals separated by "," throws.
  // An empty text is the empty list (the straight curve is saved that way).
  MovementParamsDefine(std::wstring name, const std::string& valueText, int order);

  std::wstring getName() const override { return name; }

  // The one line "params=<values>" with CR LF, each value the shortest text that reads back as
  // the same number; the old file is replaced only by a complete new one. Throws on failure.
  static void saveMovementParamsFile(const std::wstring& path, const std::vector<double>& values);
  static std::vector<double> parseValues(const std::string& text);
  static std::string formatValues(const std::vector<double>& values);

  std::vector<double> values;
  std::wstring name;
};

} // namespace Effect
