/*
 * Lays out two display rows: a text with an optional icon and frame, and a pair of confirm and
 * cancel buttons. In both, measure() computes the size and create() splits the given area by the
 * same figures, so the two must be changed together.
 */
#include "Dialog/DialogItemStatic.h"

#include <cmath>

#include "Dialog/DialogTemplate.h"
#include "Setting/SettingService.h"

namespace Dialog {

const wchar_t* const kTrustCaption = L"\u3053\u306E\u30D7\u30E9\u30B0\u30A4\u30F3\u30FB\u30B9\u30AF\u30EA\u30D7"
                                     L"\u30C8\u3092\u4FE1\u983C\u3057\u3066\u4F7F\u7528\u3059\u308B";

namespace {

QSize textExtent(const QFontMetrics& metrics, const std::wstring& text)
{
  // The oversized rectangle leaves room for the text's full extent, line breaks included.
  return metrics.boundingRect(QRect(0, 0, 100000, 100000), 0, QString::fromStdWString(text)).size();
}

} // namespace

DialogItemStatic::DialogItemStatic(std::wstring t) : DialogItem(L" "), text(std::move(t)) {}

int DialogItemStatic::iconSide() const
{
  if (icon.isNull())
    return 0;
  // The side is 32 at scale 1, which also applies without a setting service; 1.5 gives 48.
  const float scale = Setting::SettingService::Get() ? Setting::SettingService::Get()->getUiScale() : 1.0f;
  return int(std::lround(32.0f * scale));
}

void DialogItemStatic::measure(const QFontMetrics& metrics)
{
  const QFontMetrics m = bold ? QFontMetrics(dialogFont(true)) : metrics;
  const QSize extent = textExtent(m, translateDialog(text));
  const int side = iconSide();
  // A text of 100 by 16 with a 32 icon needs 100 + 32 + 8 = 140 by 32.
  width = extent.width() + (side ? side + 8 : 0);
  height = std::max(extent.height() + (framed ? 8 : 0), side);
}

void DialogItemStatic::create(QWidget* parent, int x, int y, int w, int h)
{
  const int side = iconSide();
  if (side) {
    // Centres the icon vertically: a height of 40 leaves 4 above a 32 icon.
    iconLabel = createControl<QLabel>(parent, L"", 0, x, y + (h - side) / 2, side, side);
    iconLabel->setPixmap(icon.pixmap(side, side));
    x += side + 8;
    w -= side + 8;
  }
  auto* label = createControl<QLabel>(parent, text, 0, x, y, w, h);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  if (framed)
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
  if (bold)
    label->setFont(dialogFont(true));
  control = label;
  hookControl();
}

DialogItemConfirmButton::DialogItemConfirmButton(std::wstring c) : caption(std::move(c)) {}

void DialogItemConfirmButton::measure(const QFontMetrics&)
{
  const QFontMetrics bold(dialogFont(true));
  // Kept for create(), so measure() has to run first.
  secondWidth = bold.horizontalAdvance(QString::fromStdWString(translateDialog(caption))) + 32;
  width = bold.horizontalAdvance(QString::fromStdWString(translateDialog(kTrustCaption))) + secondWidth * 2 + 32;
  height = bold.height() + 16;
}

void DialogItemConfirmButton::create(QWidget* parent, int x, int y, int w, int h)
{
  // One secondWidth stays free between the buttons: with w = 400 and 80, the first is 240 wide and
  // the second starts at 320.
  acceptButton = createControl<QPushButton>(parent, kTrustCaption, kCommandOk, x, y, w - secondWidth * 2, h);
  secondButton = createControl<QPushButton>(parent, caption, kCommandCancel, x + w - secondWidth, y, secondWidth, h);
  for (QPushButton* b : {acceptButton.data(), secondButton.data()}) {
    b->setFont(dialogFont(true));
    // Keeps Qt from making either button the dialog's default for Enter.
    b->setAutoDefault(false);
    if (dialog)
      QObject::connect(b, &QPushButton::clicked, b, [d = dialog, b] { d->command(controlId(b)); });
  }
  control = acceptButton;
}

} // namespace Dialog
