#pragma once
// The program's tool tip for code below the window layer (the model's information tips): shown
// by the window layer's tool tip, which installs itself here with the window service. Without it
// the tip is not shown.
#include <functional>
#include <string>

namespace Dialog {

// At the mouse, moved down by the cursor height; timeout as the window layer's tool tip takes
// it (> 0 milliseconds, < 0 until the next mouse move, 0 until hidden).
void showToolTipAtCursor(const std::wstring& text, int timeout);

using ToolTipPresenter = std::function<void(const std::wstring& text, int timeout)>;
void setToolTipPresenter(ToolTipPresenter presenter);

} // namespace Dialog
