#pragma once
// The two small dialogs of the preview's options: the level meter's thresholds and the camera
// grid's step and range.
#include "Dialog/DialogTemplate.h"

namespace Dialog {

class LevelMeterDialog : public DialogTemplate {
public:
  LevelMeterDialog() : DialogTemplate(L"音量レベルメーターの設定") {}
  // dB, -60..0 each; a red threshold below the yellow one is taken as entered.
  bool show(int& red, int& yellow);
};

class GridCameraDialog : public DialogTemplate {
public:
  GridCameraDialog() : DialogTemplate(L"グリッド(カメラ制御)の設定") {}
  // Step 1..10000, range 10..100000.
  bool show(float& step, float& range);
};

} // namespace Dialog
