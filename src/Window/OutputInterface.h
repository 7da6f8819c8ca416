#pragma once
// The window layer's part of a file export: the locked interface (menus greyed, messages offered
// to the export's filter and swallowed), the footer's progress, the progress timer's handle in the
// loop and the completion balloon.
#include "Window/Message.h"

namespace Window {

// Installs that part into the output service's hooks (start-up, after the window service and
// the output service exist); remove takes it out again.
void installOutputInterface();
void removeOutputInterface();

// Offered every message of a program window while an export runs: closing and Escape ask whether
// to cancel, the right button opens a menu with "ファイル出力を中断". Always false (swallowed).
bool filterLockedMessage(WindowHandle window, const Message& msg);

} // namespace Window
