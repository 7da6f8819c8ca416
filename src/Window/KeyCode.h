#pragma once
// Qt keys to the virtual-key codes the shortcut table and the input objects use (one table).
class QKeyEvent;

namespace Window {

int virtualKeyFromQt(int qtKey, bool keypad);
int virtualKeyFromEvent(const QKeyEvent& event);
// A Qt key for a virtual key (used to synthesize key events).
int qtKeyFromVirtualKey(int vk);

} // namespace Window
