#pragma once
// The status strip at the bottom of the main window: a left and a right text, a progress message
// and a progress bar.
#include <QFont>
#include <string>

#include "Media/Draw/RenderTarget.h"

namespace Window {

class WindowService;

class WindowFooter {
public:
  explicit WindowFooter(WindowService* service);

  // A null argument leaves that text unchanged.
  void setText(const wchar_t* left, const wchar_t* right);
  // An empty message ends the progress display.
  void setProgress(const std::wstring& message, const wchar_t* detail, float fraction);
  void draw();

  std::wstring leftText, rightText, progressText;
  float progress = 0;
  QFont font;

private:
  WindowService* service_;
  Media::RenderTarget render_;
};

} // namespace Window
