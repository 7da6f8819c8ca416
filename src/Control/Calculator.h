#pragma once
// The calculator behind typed arithmetic: the default script engine evaluates the text as an
// expression once it is installed. Without one every calculation fails with "no default script
// plugin.", and typed texts are read as plain numbers.
#include <functional>
#include <string>

namespace Control {

using CalculatorFunction = std::function<double(const std::wstring& text)>;

// Installed by the script service while it exists; an empty function removes it.
void setCalculator(CalculatorFunction calculator);
// The value of an arithmetic text; throws when there is no engine or the text does not compute.
double executeCalc(const std::wstring& text);

} // namespace Control
