/*
 * Keeps a seconds field and a frames field in step, using frames = seconds * videoRate /
 * videoScale. Each edit message reaches procDialog, which compares both trimmed texts with the
 * last ones seen to find the field that changed, then rewrites the other.
 */
#include "Dialog/FrameLengthDialog.h"

#include <climits>
#include <cmath>

#include "Dialog/DialogCheck.h"
#include "Dialog/DialogItemNumber.h"
#include "System/Text.h"

namespace Dialog {

namespace {

// A missing edit control reads as an empty text.
std::wstring trimmed(QLineEdit* e)
{
  std::wstring t = e ? e->text().toStdWString() : std::wstring();
  System::trimSpaces(t);
  return t;
}

} // namespace

FrameLengthDialog::FrameLengthDialog(std::wstring title, int rate, int scale)
    : DialogTemplate(std::move(title)), videoRate(rate), videoScale(scale)
{}

void FrameLengthDialog::addLengthRows(double seconds, double minS, double maxS, int frames, int minF, int maxF)
{
  secondsRow = &addNumber(L"秒数指定", seconds, minS, maxS);
  framesRow = &addInteger(L"フレーム数指定", frames, minF, maxF);
}

// Until ready_ is set, procDialog ignores edit messages, so filling the fields at the start
// converts nothing.
void FrameLengthDialog::initDialog()
{
  lastSeconds_ = secondsRow ? trimmed(secondsRow->edit()) : std::wstring();
  lastFrames_ = framesRow ? trimmed(framesRow->edit()) : std::wstring();
  ready_ = true;
}

// Returns false in every case, even after a conversion. A change of surrounding blanks alone
// converts nothing, because the texts are compared trimmed.
bool FrameLengthDialog::procDialog(QWidget*, const DialogMessage& m)
{
  if (m.type != DialogMessage::Command || m.code != kEditUpdate || !ready_ || writing_ || !secondsRow || !framesRow)
    return false;
  QLineEdit* secondsEdit = secondsRow->edit();
  QLineEdit* framesEdit = framesRow->edit();
  if (!secondsEdit || !framesEdit || (m.control != secondsEdit && m.control != framesEdit))
    return false;
  const std::wstring seconds = trimmed(secondsEdit), frames = trimmed(framesEdit);
  const bool secondsChanged = seconds != lastSeconds_, framesChanged = frames != lastFrames_;
  lastSeconds_ = seconds;
  lastFrames_ = frames;
  if (!secondsChanged && !framesChanged)
    return false;
  // The other field is rewritten; that write is not typing, and its text is the one now seen.
  auto write = [this](QLineEdit* e, std::wstring& last, const std::wstring& text) {
    writing_ = true;
    e->setText(QString::fromStdWString(text));
    writing_ = false;
    last = trimmed(e);
  };
  // At rate 30000 and scale 1001, typing 10 seconds gives 299.7, rounded to 300 frames; typing 300
  // frames gives 10.01 seconds. The typed field is never rewritten. If both texts changed, the
  // frames win.
  if (!framesChanged) {
    double s = 0;
    std::wstring text;
    if (parseNumberValue(seconds, s) && videoScale != 0) {
      const double f = std::round(s * videoRate / videoScale);
      // A number of seconds too large for a frame count empties the field.
      if (std::isfinite(f) && f >= double(INT_MIN) && f <= double(INT_MAX))
        text = std::to_wstring(int(f));
    }
    write(framesEdit, lastFrames_, text);
  } else {
    int f = 0;
    std::wstring text;
    // Converting f to double first keeps the product from overflowing int.
    if (parseIntegerValue(frames, f) && videoRate != 0)
      text = System::toNumberText(double(f) * videoScale / videoRate);
    write(secondsEdit, lastSeconds_, text);
  }
  return false;
}

} // namespace Dialog
