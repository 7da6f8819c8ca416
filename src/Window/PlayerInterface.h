#pragma once
// What the window layer gives the movie player: its timer served by the message loop, the
// footer's progress, the mouse cursor, and playback stopped by every modal box and dialog.
namespace Window {

void installPlayerInterface();
void removePlayerInterface();

} // namespace Window
