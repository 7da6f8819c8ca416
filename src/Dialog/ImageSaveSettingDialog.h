#pragma once
// The settings of the numbered image sequence writer: "PNG透明色" (なし, あり) and "JPEG品質".
#include "Dialog/DialogTemplate.h"

class QWidget;

namespace Dialog {

class ImageSaveSettingDialog : public DialogTemplate {
public:
  using DialogTemplate::DialogTemplate;
  // On OK both values are written back (transparent 0 or 1, quality 1 to 100).
  bool show(QWidget* owner, int& transparent, int& quality);
};

} // namespace Dialog
