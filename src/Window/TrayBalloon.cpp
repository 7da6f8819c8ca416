// The balloon shown when a file export has finished: in the system tray where there is one,
// otherwise (no tray, as on a headless display) in the footer and the log. Like the tray's, the
// footer's balloon goes after a while or when the next export starts: the footer's left text is
// then what it was before, unless something replaced it meanwhile.
#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include "System/Log.h"
#include "Window/ProgramWindow.h"
#include "Window/Translate.h"
#include "Window/WindowFooter.h"
#include "Window/WindowService.h"

namespace Window {
namespace {

struct Balloon {
  bool shown = false;
  QTimer* timer = nullptr;
  QSystemTrayIcon* icon = nullptr;
  bool inFooter = false;
  std::wstring footerText, footerBefore;
};

Balloon& balloon()
{
  static Balloon b;
  if (!b.timer) {
    b.timer = new QTimer(QCoreApplication::instance());
    b.timer->setSingleShot(true);
    QObject::connect(b.timer, &QTimer::timeout, [] {
      if (auto* s = WindowService::Get())
        s->removeOutputBalloon();
    });
  }
  return b;
}

} // namespace

void WindowService::showOutputBalloon()
{
  Balloon& b = balloon();
  const std::wstring text = translate("Message", L"ファイル出力が完了しました");
  if (b.shown)
    removeOutputBalloon();
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    if (!b.icon) {
      b.icon = new QSystemTrayIcon(QApplication::windowIcon(), mainWindow);
    }
    b.icon->show();
    b.icon->showMessage(QString::fromStdWString(title.substr(0, 63)), QString::fromStdWString(text.substr(0, 255)),
                        QSystemTrayIcon::Information, 5000);
  } else {
    if (footer) {
      b.inFooter = true;
      b.footerText = text;
      b.footerBefore = footer->leftText;
      footer->setText(text.c_str(), nullptr);
    }
    System::Log::infoWide("Window::WindowService::showOutputBalloon", L"%ls", text.c_str());
  }
  b.shown = true;
  b.timer->start(5000);
}

void WindowService::removeOutputBalloon()
{
  Balloon& b = balloon();
  if (!b.shown)
    return;
  b.shown = false;
  b.timer->stop();
  if (b.icon)
    b.icon->hide();
  if (b.inFooter) {
    b.inFooter = false;
    if (footer && footer->leftText == b.footerText)
      footer->setText(b.footerBefore.c_str(), nullptr);
  }
}

bool WindowService::balloonShown() const { return balloon().shown; }

} // namespace Window
