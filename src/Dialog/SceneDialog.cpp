/*
 * Edits a scene's name, size, rates and background in one dialog whose rows depend on which
 * pointers the caller passes. Each row holds its own copy of the value: submit() checks the typed
 * text and stores it there, and SceneDialog::show copies the rows back to the caller once create()
 * has succeeded. The colour row also sends a command on each text change, which procDialog uses to
 * repaint the swatch while the dialog is open.
 */
#include "Dialog/SceneDialog.h"

#include <QPainter>
#include <QRegularExpressionValidator>
#include <cmath>

#include "Dialog/DialogCheck.h"
#include "Dialog/DialogHost.h"
#include "Dialog/DialogItemNumber.h"
#include "Dialog/DialogItemText.h"
#include "System/Text.h"

namespace Dialog {

namespace {

// The validator keeps out everything but digits, though it allows an empty field and sets no
// range, so limits are left to submit(). It is a child of the edit and is deleted with it.
QLineEdit* digitsEdit(QWidget* parent, int x, int y, int w, int h, int value)
{
  auto* e = DialogItem::createControl<QLineEdit>(parent, L"", 0, x, y, w, h);
  e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
  e->setText(QString::number(value));
  return e;
}

// The colour swatch: the colour, or grey with a diagonal line when there is none.
class Swatch : public QWidget {
public:
  // Keeps a reference to the row and reads its colour at each paint, so a repaint is enough after
  // a change, and the row must outlive the swatch.
  Swatch(QWidget* parent, const DialogItemColor& row) : QWidget(parent), row_(row) {}

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    const auto& c = row_.color;
    // Alpha decides only whether there is a colour; a partly transparent one is painted opaque.
    if (c[3] > 0) {
      p.fillRect(rect(), QColor::fromRgbF(c[0], c[1], c[2]));
    } else {
      p.fillRect(rect(), QColor(240, 240, 240));
      p.setPen(Qt::black);
      p.drawLine(rect().topLeft(), rect().bottomRight());
    }
    p.setPen(Qt::black);
    // One pixel smaller, because drawRect with a one-pixel pen draws its right and bottom edges
    // just outside the given rectangle.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }

private:
  const DialogItemColor& row_;
};

// Clamping keeps the result within two hexadecimal digits, and rounding brings a parsed byte back
// unchanged: 128 / 255 times 255 gives 128 again, where plain truncation could give 127.
int toByte(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

} // namespace

DialogItemImageSize::DialogItemImageSize(int w, int h)
    : DialogItem(L"\u89E3\u50CF\u5EA6"), imageWidth(w), imageHeight(h)
{}

void DialogItemImageSize::create(QWidget* parent, int x, int y, int w, int h)
{
  // Two equal fields with a gap of 4: a width of 204 gives 100 each, the second starting at x +
  // 104. A row narrower than the gap gets width 0 instead of a negative one.
  const int half = std::max(0, (w - 4) / 2);
  widthEdit = digitsEdit(parent, x, y, half, h, imageWidth);
  heightEdit = digitsEdit(parent, x + half + 4, y, half, h, imageHeight);
  control = widthEdit;
  hookControl();
}

// The height is checked only after the width has been accepted, so one faulty field is reported at
// a time.
bool DialogItemImageSize::submit()
{
  return parseIntegerText(widthEdit, imageWidth, kMinimum, kMaximum) &&
         parseIntegerText(heightEdit, imageHeight, kMinimum, kMaximum);
}

DialogItemColor::DialogItemColor(const std::array<float, 4>& c) : DialogItem(L"\u80CC\u666F\u8272"), color(c) {}

// Reads pairs of digits into bytes and leaves out untouched on failure. "ff800080" gives 255, 128,
// 0, 128, so about 1, 0.5, 0, 0.5; a text of seven digits is refused.
bool DialogItemColor::parseColor(const std::wstring& text, std::array<float, 4>& out)
{
  if (text.empty()) {
    out = {0, 0, 0, 0};
    return true;
  }
  if (text.size() != 6 && text.size() != 8)
    return false;
  // Alpha starts at 255 and keeps that value when six digits are given.
  int bytes[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = System::hexDigitValue(char32_t(text[i])), lo = System::hexDigitValue(char32_t(text[i + 1]));
    if (hi < 0 || lo < 0)
      return false;
    bytes[i / 2] = hi * 16 + lo;
  }
  out = {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
  return true;
}

std::wstring DialogItemColor::formatColor(const std::array<float, 4>& c)
{
  if (!(c[3] > 0))
    return {};
  // The rounded alpha decides the length: 0.999 becomes 255 and gives six digits, 0.5 becomes 128
  // and appends "80".
  const int alpha = toByte(c[3]);
  if (alpha >= 255)
    return System::formatText(L"%02x%02x%02x", toByte(c[0]), toByte(c[1]), toByte(c[2]));
  return System::formatText(L"%02x%02x%02x%02x", toByte(c[0]), toByte(c[1]), toByte(c[2]), alpha);
}

void DialogItemColor::create(QWidget* parent, int x, int y, int w, int h)
{
  // The swatch is a square of the row's height at the right end. With w 200 and h 20 the edit is
  // 176 wide and the swatch starts at x + 180, leaving a gap of 4.
  auto* e = createControl<QLineEdit>(parent, L"", 0, x, y, std::max(0, w - h - 4), h);
  e->setAttribute(Qt::WA_InputMethodEnabled, false);
  // Set before textChanged is connected, so filling in the initial text sends no command to the
  // dialog.
  e->setText(QString::fromStdWString(formatColor(color)));
  control = e;
  if (dialog)
    QObject::connect(e, &QLineEdit::textChanged, e, [d = dialog, e] { d->command(0, kEditUpdate, e); });
  swatch = new Swatch(parent, *this);
  swatch->setGeometry(x + w - h, y, h, h);
  swatch->show();
  hookControl();
}

bool DialogItemColor::submit()
{
  std::array<float, 4> c;
  // Without an edit the stored colour is formatted and parsed again, which succeeds because
  // formatColor writes only forms that parseColor accepts.
  if (!parseColor(edit() ? edit()->text().toStdWString() : formatColor(color), c)) {
    showTip(control, kInvalidValue);
    return false;
  }
  color = c;
  return true;
}

bool SceneDialog::procDialog(QWidget*, const DialogMessage& m)
{
  // Other rows may send the same code, hence the comparison with the colour row's own control. A
  // half-typed text, say five digits, does not parse and leaves the last valid colour in the
  // swatch.
  if (m.type == DialogMessage::Command && m.code == kEditUpdate && colorRow && m.control &&
      m.control == colorRow->control) {
    std::array<float, 4> c;
    if (DialogItemColor::parseColor(colorRow->edit()->text().toStdWString(), c)) {
      colorRow->color = c;
      if (colorRow->swatch)
        colorRow->swatch->repaint();
    }
  }
  return false;
}

bool SceneDialog::show(std::wstring* name, int* width, int* height, int* videoRate, int* videoScale, int* audioRate,
                       std::array<float, 4>* background)
{
  // The row pointers double as flags for what to write back. Size and frame rate need both of
  // their pointers; with one missing the row is left out.
  DialogItemText* nameRow = name ? &addText(*name, false) : nullptr;
  DialogItemImageSize* sizeRow =
      width && height ? &addItem(std::make_unique<DialogItemImageSize>(*width, *height)) : nullptr;
  DialogItemNumber* rateRow = videoRate && videoScale ? &addNumber(L"\u30D5\u30EC\u30FC\u30E0\u30EC\u30FC\u30C8",
                                                                   rateToNumber(*videoRate, *videoScale), 0.001, 1000)
                                                      : nullptr;
  DialogItemInteger* audioRow =
      audioRate ? &addInteger(L"\u30B5\u30F3\u30D7\u30EA\u30F3\u30B0\u30EC\u30FC\u30C8", *audioRate, 1, 3072000)
                : nullptr;
  // Has to be set before create(), since procDialog looks at it while the dialog runs.
  colorRow = background ? &addItem(std::make_unique<DialogItemColor>(*background)) : nullptr;
  if (!create(0, mainWindow()))
    return false;
  if (nameRow)
    *name = nameRow->value;
  if (sizeRow) {
    *width = sizeRow->imageWidth;
    *height = sizeRow->imageHeight;
  }
  if (rateRow)
    numberToRate(rateRow->value, *videoRate, *videoScale);
  if (audioRow)
    *audioRate = audioRow->value;
  if (colorRow)
    *background = colorRow->color;
  return true;
}

} // namespace Dialog
