#pragma once
// While a dialog or message box is open nothing else of the program can be used: playback stops
// and every program window is disabled, and enabled again however the scope is left.
#include <map>

#include "Window/Message.h"

namespace Window {

class ModalScope {
public:
  ModalScope();
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

  // Scopes open right now (UI thread only): timers that fire in a box's nested loop ask it.
  static int openCount() { return openCount_; }
  // How many scopes were opened so far (a press can tell whether a dialog ran inside its click).
  static inline int opened = 0;

private:
  std::map<WindowHandle, bool> enabled_;
  static inline int openCount_ = 0;
};

} // namespace Window
