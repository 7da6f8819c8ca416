// window 1 (with a window manager on a 1280x720 screen): the main window opens with its frame
// inside the screen's available area, the object setting window wide enough for its values and
// every player button inside the preview; then quit.
#include <QApplication>
#include <QScreen>
#include <QWidget>

#include "Component/Preview/PlayerNavigateControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Component/Setting/SettingComponent.h"
#include "Scenarios.h"
#include "Window/WindowService.h"

using E2E::Driver;

namespace E2E {

void windowScenario(Driver& d, int, const QString&)
{
  addStartSteps(d);
  d.add("framed", [&d] {
    // the window manager frames the window shortly after it is shown
    static int waited = 0;
    QWidget* w = Driver::mainWindow();
    const bool framed = w->frameGeometry() != w->geometry();
    if (!framed && ++waited < 30)
      return false;
    const QRect f = w->frameGeometry(), a = w->screen()->availableGeometry();
    d.report(QStringLiteral("frame %1 %2 %3 %4 in %5 %6 %7 %8 framed %9")
                 .arg(f.x())
                 .arg(f.y())
                 .arg(f.width())
                 .arg(f.height())
                 .arg(a.x())
                 .arg(a.y())
                 .arg(a.width())
                 .arg(a.height())
                 .arg(framed ? 1 : 0));
    d.report(a.contains(f) ? QStringLiteral("frame inside") : QStringLiteral("frame outside"));
    Window::WindowService& windows = *Window::WindowService::Get();
    const Window::Rect setting = windows.pixelRect(&Component::SettingComponent::getInstance());
    const Window::Rect preview = windows.pixelRect(&Component::PreviewEditComponent::getInstance());
    const Component::PlayerNavigateControl& bar = *Component::PreviewEditComponent::getInstance().player();
    const Window::Rect last = bar.button(7).full;
    d.report(QStringLiteral("setting width %1").arg(setting.width));
    d.report(last.width > 0 && last.x + last.width <= preview.x + preview.width ? QStringLiteral("buttons inside")
                                                                                : QStringLiteral("buttons cut"));
    return true;
  });
  addQuitSteps(d);
}

} // namespace E2E
