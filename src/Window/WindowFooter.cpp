/*
 * Holds the texts of the status strip and redraws it at once when one of them changes. A progress
 * message covers the left text without replacing it, so the left text returns when the message
 * becomes empty; the right text is drawn in both cases.
 */
#include "Window/WindowFooter.h"

#include <QFontMetricsF>
#include <cmath>

#include "Window/Style.h"
#include "Window/Translate.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace Window {

WindowFooter::WindowFooter(WindowService* service) : service_(service), render_(service)
{
  font = QFont(QString::fromStdWString(Style::defaultFamily));
  font.setPixelSize(12);
}

void WindowFooter::setText(const wchar_t* left, const wchar_t* right)
{
  bool changed = false;
  if (left && leftText != left) {
    leftText = left;
    changed = true;
  }
  if (right && rightText != right) {
    rightText = right;
    changed = true;
  }
  // Both texts are compared before this, so changing the two together costs one redraw.
  if (changed)
    draw();
}

void WindowFooter::setProgress(const std::wstring& message, const wchar_t* detail, float fraction)
{
  std::wstring text = message.empty() ? std::wstring() : translate("Message", message);
  // The detail is added untranslated, and is ignored when the message is empty.
  if (!message.empty() && detail)
    text += L" " + std::wstring(detail);
  // With the same text only the bar can have moved, so the cursor is left alone.
  if (text == progressText) {
    if (fraction != progress) {
      progress = fraction;
      draw();
    }
    return;
  }
  progressText = text;
  progress = fraction;
  if (auto* mouse = WindowMouseService::Get()) {
    mouse->requestedCursor = text.empty() ? mouse->defaultCursor : MouseCursor::Wait;
    mouse->applyCursor();
  }
  draw();
}

void WindowFooter::draw()
{
  // The texts are already stored by now, so a later draw shows them once there is a target.
  if (!service_ || !service_->hasRenderTarget())
    return;
  const int s = Style::windowSeparatorSize;
  const int lw = service_->layoutWidth, lh = service_->layoutHeight;
  Media::RenderTarget::DrawScope scope(render_, 0, lh - s, lw + 2 - s, lh + Style::footerHeight - s, true);
  const int w = render_.width, h = render_.height, d = h / 3;
  auto& brushes = service_->brushes;
  if (!progressText.empty()) {
    render_.fillBackground(brushes.get(StyleBrushList::FooterProgress0));
    // The bar ends on a whole pixel: a width of 301 at 0.5 fills 150.
    if (progress > 0)
      render_.fillRect(0, 0, std::trunc(w * progress), float(h), brushes.get(StyleBrushList::FooterProgress1));
  } else {
    render_.fillBackground(brushes.get(StyleBrushList::Footer));
  }
  const QFontMetricsF fm(font);
  const QString right = QString::fromStdWString(rightText);
  const int rw = int(std::ceil(fm.horizontalAdvance(right)));
  const int th = int(std::ceil(fm.height()));
  // d is the margin at both ends. With w 400, h 24 and a right text 60 wide, d is 8 and the right
  // text starts at 332.
  const int rx = w - rw - d;
  const Media::Brush& text = brushes.get(StyleBrushList::Text);
  if (!rightText.empty())
    render_.drawText(rightText, font, text, rx, (h - th) / 2, 0, 0);
  const std::wstring& left = progressText.empty() ? leftText : progressText;
  if (left.empty())
    return;
  // The left text is cut one margin before the right one, at 324 in that example, or at the full
  // width if there is no right text. A negative edge becomes 0.
  int edge = std::min(w, rx - d);
  if (rightText.empty())
    edge = w;
  if (edge < 1)
    edge = 0;
  Media::RenderTarget::DrawScope clip(render_, 0, 0, edge, h);
  render_.drawText(left, font, text, d, (h - th) / 2, 0, 0);
}

} // namespace Window
