// Movement parameter files (*.params): the user's file and the installation's read into the list;
// every entry's values write as six-decimal text that reads back within half a millionth and writes
// again as the same text, and a saved file reads back as that text's values.
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#include "Effect/Movement/MovementParamsDefine.h"
#include "Effect/Movement/MovementParamsManager.h"
#include "ModelHarness.h"

namespace {

bool sameValues(const std::vector<double>& a, const std::vector<double>& b)
{
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Within what six decimals keep ("%f" rounds to the nearest millionth).
bool closeValues(const std::vector<double>& a, const std::vector<double>& b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::isfinite(a[i]) && !(std::fabs(a[i] - b[i]) <= 5e-7 + 1e-15 * std::fabs(a[i])))
      return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Fuzz::modelServices();
  const std::wstring path = Fuzz::writeInput(L"%Default%", L"fuzz.params", data, size);
  for (bool installation : {false, true}) {
    Effect::MovementParamsManager manager;
    manager.registerMovementParams(path, installation);
    manager.getLabelList();
    for (Effect::MovementParamsDefine* define : manager.getSortedList()) {
      const std::string text = Effect::MovementParamsDefine::formatValues(define->values);
      const std::vector<double> read = Effect::MovementParamsDefine::parseValues(text);
      Fuzz::check(closeValues(define->values, read), "values that do not read back as written");
      Fuzz::check(Effect::MovementParamsDefine::formatValues(read) == text, "values that write otherwise once read");
      const std::wstring saved = Fuzz::scratchPath(L"saved.params");
      try {
        Effect::MovementParamsDefine::saveMovementParamsFile(saved, define->values);
      } catch (const std::exception&) {
        Fuzz::fail("a parameter file cannot be saved");
      }
      Effect::MovementParamsManager again;
      again.registerMovementParams(saved, false);
      const Effect::MovementParamsDefine* back = again.find(L"saved");
      Fuzz::check(back && sameValues(back->values, read), "a saved parameter file reads back otherwise");
    }
  }
  Fuzz::forgetBoxes();
  return 0;
}
