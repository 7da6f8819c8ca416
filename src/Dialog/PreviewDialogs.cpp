/*
 * Each dialog adds two bounded number rows, runs, and copies the rows' values to the caller's
 * variables.
 */
#include "Dialog/PreviewDialogs.h"

#include "Dialog/DialogHost.h"
#include "Dialog/DialogItemNumber.h"

namespace Dialog {

bool LevelMeterDialog::show(int& red, int& yellow)
{
  auto& r = addInteger(L"音量レベル(赤)のしきい値 [dB]", red, -60, 0);
  auto& y = addInteger(L"音量レベル(黄)のしきい値 [dB]", yellow, -60, 0);
  if (!create(0, mainWindow()))
    return false;
  // Reached after a confirmed dialog only, so cancelling leaves both of the caller's thresholds as
  // they were.
  red = r.value;
  yellow = y.value;
  return true;
}

bool GridCameraDialog::show(float& step, float& range)
{
  auto& s = addNumberFloatMin(L"表示間隔", step, 1, 10000);
  auto& r = addNumberFloatMin(L"表示範囲", range, 10, 100000);
  if (!create(0, mainWindow()))
    return false;
  step = float(s.value);
  range = float(r.value);
  return true;
}

} // namespace Dialog
