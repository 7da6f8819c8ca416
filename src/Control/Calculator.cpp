#include "Control/Calculator.h"

#include <stdexcept>

namespace Control {
namespace {

CalculatorFunction& calculator()
{
  static CalculatorFunction f;
  return f;
}

} // namespace

void setCalculator(CalculatorFunction f) { calculator() = std::move(f); }

double executeCalc(const std::wstring& text)
{
  if (!calculator())
    // the slider falls back to plain numbers at once: no log line for every key typed
    throw std::runtime_error("no default script plugin.\n\n[Place]\nPlugin::ScriptService::executeCalc()");
  return calculator()(text);
}

} // namespace Control
