#pragma once
// The frame window of a floating panel, owned by the main window, with its own render target.
#include "Media/Draw/RenderTargetWindow.h"
#include "Window/WindowProcHook.h"

namespace Window {

class WindowClient;
class ProgramWindow;

class WindowFloating : public Media::RenderTargetWindow, public WindowProcHook {
public:
  explicit WindowFloating(WindowClient* client);
  ~WindowFloating() override;

  static constexpr int kDockCommand = 50000; // "ウィンドウを統合" of the system menu

  void createWindow();
  // The frame's title: the panel's title in the interface's language.
  void updateTitle();
  intptr_t procWindow(WindowHandle window, const Message& msg) override;

  WindowClient* client;
  ProgramWindow* frameWindow = nullptr;
};

} // namespace Window
