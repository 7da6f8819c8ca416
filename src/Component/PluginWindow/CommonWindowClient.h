#pragma once
// The panel of a general plug-in's own window: a panel like the built-in ones (title header,
// placement, window menu, show and hide) that cannot float; below the header it shows the
// plug-in's native X11 window, re-parented into the main window through a Qt window container.
// The plug-in service makes one per registered window through the factory installed at start-up
// (Plugin::CommonPluginService::setWindowClientFactory); only the X11 platform embeds windows.
#include <QPointer>
#include <QWindow>
#include <memory>
#include <string>

#include "Window/WindowClient.h"
#include "Window/WindowControl.h"

class QWidget;

namespace Control {
class TitleHeaderControl;
}

namespace Component {

// The panel's texts, set before the panel base that keeps pointers to them.
struct CommonWindowClientParams {
  std::wstring name;
  std::string key;
};

class CommonWindowClient : private CommonWindowClientParams, public Window::WindowClientRenderTarget {
public:
  // The host control: the plug-in's window moves and sizes with its rectangle once shown.
  class Control : public Window::WindowControl {
  public:
    Control(Window::ControlContainer* container, int y, QWidget* host, std::wstring name);
    void procPaint() override {}
    void procMove() override;
    // Shows the window at the control's rectangle, or hides it.
    void setShown(bool shown);

    QWidget* host; // the container of the plug-in's window, a child of the main window
    std::wstring name;
    bool shown = false;
  };

  // name, "Window." + the UTF-8 name, the plug-in's native window (an X11 window id).
  CommonWindowClient(const std::wstring& name, const std::string& windowKey, void* nativeWindow);
  ~CommonWindowClient() override;

  // The factory of the plug-in service: null (and a log line) off the X11 platform.
  static std::shared_ptr<void> create(const std::wstring& name, void* nativeWindow);

  void procPaint() override;
  void procMove() override;
  void procShow(bool show) override;
  [[noreturn]] void recreateInstance() override;

  Window::ControlContainer controls;
  std::unique_ptr<::Control::TitleHeaderControl> header;
  std::unique_ptr<Control> host;

private:
  QWidget* container_ = nullptr; // owned by the main window until the destructor
  QPointer<QWindow> embedded_;   // the plug-in's window as Qt sees it, owned by the container
};

} // namespace Component
