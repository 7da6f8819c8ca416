#pragma once
// The dialog of a length or a time (insert empty frames, change a length, move to a time): a
// seconds field and a frames field kept in step at the scene's video rate. Typing in one rewrites
// the other; the dialog's own writes are not taken for typing.
#include <string>

#include "Dialog/DialogTemplate.h"

namespace Dialog {

class DialogItemNumber;
class DialogItemInteger;

class FrameLengthDialog : public DialogTemplate {
public:
  FrameLengthDialog(std::wstring title, int videoRate, int videoScale);

  // The two rows: "秒数指定" (seconds) and "フレーム数指定" (frames).
  void addLengthRows(double seconds, double minimumSeconds, double maximumSeconds, int frames, int minimumFrames,
                     int maximumFrames);

  bool procDialog(QWidget* window, const DialogMessage& message) override;
  // The texts the fields start with are the last seen.
  void initDialog() override;

  int videoRate, videoScale;
  DialogItemNumber* secondsRow = nullptr;
  DialogItemInteger* framesRow = nullptr;

private:
  std::wstring lastSeconds_, lastFrames_;
  bool writing_ = false;
  bool ready_ = false;
};

} // namespace Dialog
