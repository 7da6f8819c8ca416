/*
 * Converts a list of numbers to comma-separated text and back, and saves such a list as a one-line
 * params file. Parsing and formatting share the separator, so a saved line can be read back into
 * the same list.
 */
#include "Effect/Movement/MovementParamsDefine.h"

#include "System/Exception.h"
#include "System/FileName.h"
#include "System/IniFile.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Effect {

// Initialisation runs base, values, name, so name is moved from after the base has used it. A bad
// number throws here and no object comes into being.
MovementParamsDefine::MovementParamsDefine(std::wstring name, const std::string& valueText, int order)
    : MenuDefineBase("Params", name, order, L"", true), values(parseValues(valueText)), name(std::move(name))
{}

std::vector<double> MovementParamsDefine::parseValues(const std::string& text)
{
  std::vector<double> list;
  if (text.empty())
    return list;
  for (const std::string& piece : System::splitString(text, ',')) {
    double value = 0;
    if (!System::parseDecimal(piece, value))
      throw System::makeException("Effect::MovementParamsDefine::MovementParamsDefine", "invalid number.", piece);
    list.push_back(value);
  }
  return list;
}

std::string MovementParamsDefine::formatValues(const std::vector<double>& values)
{
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    // The comma goes before each value except the first, so {0, 0.5} becomes "0,0.5" and an empty
    // list becomes an empty text.
    if (i)
      text += ',';
    text += System::wideToUtf8(System::toNumberText(values[i]));
  }
  return text;
}

void MovementParamsDefine::saveMovementParamsFile(const std::wstring& path, const std::vector<double>& values)
{
  System::Log::infoWide("Effect::MovementParamsDefine::saveMovementParamsFile", L"save movement params file : %ls",
                        path.c_str());
  System::IniFile::Save save(System::FileName::toExpandedPath(path));
  save.write("params=" + formatValues(values) + "\r\n");
  save.close();
}

} // namespace Effect
