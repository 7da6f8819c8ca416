// Movement parameter files (*.params): the user's file and the installation's read into the list;
// every entry's values write as text that reads back as the same numbers, and a saved file reads
// back as its values.
#include <cstring>
#include <exception>
#include <string>

#include "Effect/MovementParamsDefine.h"
#include "Effect/MovementParamsManager.h"
#include "ModelHarness.h"

namespace {

bool sameValues(const std::vector<double>& a, const std::vector<double>& b)
{
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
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
      Fuzz::check(sameValues(Effect::MovementParamsDefine::parseValues(text), define->values),
                  "values that do not read back as written");
      const std::wstring saved = Fuzz::scratchPath(L"saved.params");
      try {
        Effect::MovementParamsDefine::saveMovementParamsFile(saved, define->values);
      } catch (const std::exception&) {
        Fuzz::fail("a parameter file cannot be saved");
      }
      Effect::MovementParamsManager again;
      again.registerMovementParams(saved, false);
      const Effect::MovementParamsDefine* back = again.find(L"saved");
      Fuzz::check(back && sameValues(back->values, define->values), "a saved parameter file reads back otherwise");
    }
  }
  Fuzz::forgetBoxes();
  return 0;
}
