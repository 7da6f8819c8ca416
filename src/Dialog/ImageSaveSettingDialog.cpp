/*
 * Asks for two image settings in a list box and an integer row, clamping the incoming values into
 * range first and writing both back only when create succeeds.
 */
#include "Dialog/ImageSaveSettingDialog.h"

#include <algorithm>

#include "Dialog/DialogItemListBox.h"
#include "Dialog/DialogItemNumber.h"

namespace Dialog {

bool ImageSaveSettingDialog::show(QWidget* owner, int& transparent, int& quality)
{
  auto& alpha = addListBox(L"PNG透明色", std::clamp(transparent, 0, 1));
  alpha.addItem(L"なし");
  alpha.addItem(L"あり");
  auto& jpeg = addInteger(L"JPEG品質", std::clamp(quality, 1, 100), 1, 100);
  if (!create(0, owner))
    return false;
  transparent = std::clamp(alpha.index, 0, 1);
  quality = jpeg.value;
  return true;
}

} // namespace Dialog
