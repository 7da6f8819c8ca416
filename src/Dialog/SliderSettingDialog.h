#pragma once
// "スライダーの移動量の設定": the basis of a slider's movement per pixel and its sensitivity.
#include <cstdint>

namespace Dialog {

struct SliderSettingValues {
  int32_t moveMode = 1;    // 0 fixed, 1 value range over the screen width, 2 over the slider's width
  int32_t moveRatio = 100; // percent, 1 to 1000
};

// Shows the dialog with the values; OK stores both and returns true, cancel changes nothing.
bool showSliderSettingDialog(SliderSettingValues& values);

} // namespace Dialog
