#pragma once
// The one-operation window procedure object every program window keeps.
#include <cstdint>

#include "Window/Message.h"

namespace Window {

class WindowProcHook {
public:
  virtual ~WindowProcHook() = default;
  virtual intptr_t procWindow(WindowHandle window, const Message& msg) = 0;
};

} // namespace Window
