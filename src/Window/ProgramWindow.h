#pragma once
// One program window (the main window or a floating frame): a plain Qt widget whose events are
// turned into window messages and run through the window service's common procedure. It draws
// nothing itself: its paint event shows the back buffer of its render target.
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <set>

#include "Window/Message.h"

namespace Media {
class RenderTargetWindow;
}

namespace Window {

class WindowProcHook;

class ProgramWindow : public QWidget {
  Q_OBJECT
public:
  explicit ProgramWindow(QWidget* owner = nullptr);
  ~ProgramWindow() override;

  WindowProcHook* hook = nullptr;
  Media::RenderTargetWindow* target = nullptr;
  int minimumTrack = 128; // smallest client size the user can drag it to

  // The menu bar sits above the client area; client coordinates start below it.
  void setMenuBarWidget(QWidget* bar);
  int clientTop() const;
  int clientHeight() const { return height() - clientTop(); }
  QPoint clientFromScreen(QPoint p) const { return mapFromGlobal(p) - QPoint(0, clientTop()); }
  QPoint screenFromClient(QPoint p) const { return mapToGlobal(p + QPoint(0, clientTop())); }

  // Runs one message through the common procedure, as if the system had sent it.
  intptr_t send(const Message& msg);
  // Posts a command (WM_USER) that runs later on the UI thread.
  void post(int command, void* payload = nullptr);

  bool hasKeyboardFocus() const { return hasFocus(); }
  void takeKeyboardFocus();
  void setInputMethod(bool on);
  // Mouse tracking of the hovered object: hover after a rest, leave when the mouse leaves.
  void trackMouse(bool on);
  bool hoverPending() const { return hoverTimer_.isActive(); }
  // Drops pending characters of the key being handled.
  static void discardCharMessages();

  static void setCursorForAll(Qt::CursorShape shape);
  static const std::set<ProgramWindow*>& all();

  // Ends the window: the window procedure sees WM_DESTROY.
  void destroyWindow();

protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void moveEvent(QMoveEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void keyReleaseEvent(QKeyEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  void leaveEvent(QEvent*) override;
  void contextMenuEvent(QContextMenuEvent*) override;
  void inputMethodEvent(QInputMethodEvent*) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void dragEnterEvent(QDragEnterEvent*) override;
  void dragMoveEvent(QDragMoveEvent*) override;
  void dragLeaveEvent(QDragLeaveEvent*) override;
  void dropEvent(QDropEvent*) override;

private:
  void press(QMouseEvent* e);
  void windowPosChanged();
  bool dragFiles(QDropEvent* e, int id);

  QTimer hoverTimer_;
  QWidget* menuBar_ = nullptr;
  DropRecord drop_;
  bool destroyed_ = false;
  bool composing_ = false;
  bool activationClickSeen_ = false;
};

} // namespace Window
