/*
 * Edits a slider's movement basis and sensitivity through two dialog rows, whose values are copied
 * back after OK.
 */
#include "Dialog/SliderSettingDialog.h"

#include <algorithm>

#include "Dialog/DialogItemListBox.h"
#include "Dialog/DialogItemNumber.h"
#include "Dialog/DialogTemplate.h"

namespace Dialog {

bool showSliderSettingDialog(SliderSettingValues& values)
{
  DialogTemplate dialog(L"スライダーの移動量の設定");
  // A stored mode outside the three rows is pulled to the nearest one, so 5 selects row 2.
  DialogItemListBox& basis = dialog.addListBox(L"スライダーの移動量の基準", std::clamp(values.moveMode, 0, 2));
  basis.addItem(L"固定の移動量").addItem(L"数値の範囲とスクリーンの幅").addItem(L"数値の範囲とスライダーの幅");
  DialogItemInteger& ratio = dialog.addInteger(L"スライダーの移動量の感度", values.moveRatio, 1, 1000);
  if (!dialog.create())
    return false;
  values.moveMode = basis.index;
  values.moveRatio = ratio.value;
  return true;
}

} // namespace Dialog
