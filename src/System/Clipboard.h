#pragma once
// The clipboard (UI thread only), through the toolkit's clipboard: Unicode text and images.
#include <cstdint>
#include <string>

namespace System {

class Clipboard {
public:
  // True when the clipboard offers text and it was copied; failures are logged and give false.
  static bool getText(std::wstring& text);
  // True when the text is on the clipboard; a failure is shown in the exception box.
  static bool setText(const std::wstring& text);
  // An image of DXGI format 87 (B8G8R8A8) or 88 (B8G8R8X8, alpha ignored), rows top first;
  // other formats are refused (false). A failure is shown in the exception box.
  static bool setImage(int width, int height, int rowPitch, int dxgiFormat, const void* pixels);
};

} // namespace System
