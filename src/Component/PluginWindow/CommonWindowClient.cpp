#include "Component/PluginWindow/CommonWindowClient.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdint>

#include "Control/TitleHeaderControl.h"
#include "System/Exception.h"
#include "System/Log.h"
#include "System/Text.h"
#include "Window/ProgramWindow.h"
#include "Window/WindowService.h"

namespace Component {
namespace {

constexpr Window::ClientPlacement kPlacement{0.0f, 0.7f, 1.0f, 1.0f, 4, false};
constexpr const char* kPlace = "Component::CommonWindowClient::create";

Window::ProgramWindow* mainWindow()
{
  Window::WindowService* service = Window::WindowService::Get();
  return service ? service->mainWindow : nullptr;
}

} // namespace

CommonWindowClient::Control::Control(Window::ControlContainer* c, int y, QWidget* h, std::wstring n)
    : WindowControl(c, 0, y, 0, 0), host(h), name(std::move(n))
{}

void CommonWindowClient::Control::procMove()
{
  Window::ProgramWindow* main = mainWindow();
  if (shown && host && main)
    host->setGeometry(full.x, full.y + main->clientTop(), full.width, full.height);
}

void CommonWindowClient::Control::setShown(bool show)
{
  shown = show;
  if (!host)
    return;
  if (show) {
    procMove();
    host->show();
  } else {
    host->hide();
  }
}

CommonWindowClient::CommonWindowClient(const std::wstring& n, const std::string& windowKey, void* nativeWindow)
    : CommonWindowClientParams{n, windowKey},
      WindowClientRenderTarget(CommonWindowClientParams::name.c_str(), key.c_str(), kPlacement, Window::CannotFloat),
      controls(this, 0, 0, priority, &clientRect, &clientRect)
{
  Window::ProgramWindow* main = mainWindow();
  QWindow* foreign = main ? QWindow::fromWinId(WId(reinterpret_cast<std::uintptr_t>(nativeWindow))) : nullptr;
  if (!foreign)
    throw System::makeException("Component::CommonWindowClient::CommonWindowClient", "invalid window handle");
  // The container re-parents the plug-in's window into the main window; hidden until the first
  // paint of a shown panel.
  embedded_ = foreign;
  container_ = QWidget::createWindowContainer(foreign, main);
  container_->hide();
  header = std::make_unique<::Control::TitleHeaderControl>(&controls, L"");
  host = std::make_unique<Control>(&controls, header->anchorH, container_, CommonWindowClientParams::name);
  procMove();
}

CommonWindowClient::~CommonWindowClient()
{
  host.reset();
  header.reset();
  if (container_) {
    // The plug-in's window is not ours to destroy: hidden and handed back to the screen first
    // (Qt lets go of a foreign window without destroying it).
    container_->hide();
    if (embedded_) {
      embedded_->hide();
      embedded_->setParent(nullptr);
    }
    delete container_;
    delete embedded_.data(); // when the container did not take it down with itself
  }
}

std::shared_ptr<void> CommonWindowClient::create(const std::wstring& name, void* nativeWindow)
{
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
    System::Log::errorWide(kPlace, L"window clients need the X11 platform. [%ls]", name.c_str());
    return nullptr;
  }
  Window::WindowService* service = Window::WindowService::Get();
  if (!service || !service->mainWindow) {
    System::Log::errorWide(kPlace, L"window clients need the main window. [%ls]", name.c_str());
    return nullptr;
  }
  // A plug-in may not take the place of another panel in the display menu.
  for (Window::WindowClient* client : service->clientsByNumber())
    if (client && client->title && name == client->title) {
      System::Log::errorWide(kPlace, L"a window of that name exists. [%ls]", name.c_str());
      return nullptr;
    }
  return std::make_shared<CommonWindowClient>(name, "Window." + System::wideToUtf8(name), nativeWindow);
}

void CommonWindowClient::procPaint()
{
  if (isHidden())
    return;
  if (host && !host->shown)
    host->setShown(true);
  paintControls(controls);
}

void CommonWindowClient::procMove() { controls.layout(); }

void CommonWindowClient::procShow(bool show)
{
  hide = show ? 0 : 1;
  updatePlacement(false);
  // Shown again at the next paint.
  if (!show && host && host->shown)
    host->setShown(false);
}

void CommonWindowClient::recreateInstance()
{
  throw System::makeException("Component::CommonWindowClient::recreateInstance", "not support floating window");
}

} // namespace Component
