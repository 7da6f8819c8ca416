/*
 * Turns Qt events of a program window into messages and passes them to dispatchWindowMessage,
 * mostly through send(), which keeps exceptions out of Qt. Mouse positions are shifted by the menu
 * bar's height first, so receivers see client coordinates. Input handlers bring the shared
 * modifier state up to date before sending, because shortcuts read it from the mouse service. A
 * registry lists the live windows from constructor to destructor, and destroyed_ limits WM_DESTROY
 * to one per window, whichever way it ends.
 */
#include "Window/ProgramWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>

#include "Dialog/MessageBox.h"
#include "Media/Draw/RenderTargetWindow.h"
#include "System/Log.h"
#include "Window/KeyCode.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace Window {
namespace {

// A function-local static is built on first use, so the set exists however early a window is
// created.
std::set<ProgramWindow*>& registry()
{
  static std::set<ProgramWindow*> windows;
  return windows;
}

// Qt hands out a free event number here, so event() can recognise its own commands by type alone.
const QEvent::Type kCommandEvent = QEvent::Type(QEvent::registerEventType());
bool g_discardChars = false;

class CommandEvent : public QEvent {
public:
  // The payload pointer is only carried: deleting the event does not free it, so its ownership is
  // settled between poster and receiver.
  CommandEvent(int c, void* p) : QEvent(kCommandEvent), command(c), payload(p) {}
  int command;
  void* payload;
};

int buttonsOf(const QMouseEvent* e)
{
  int b = 0;
  if (e->buttons() & Qt::LeftButton)
    b |= MK_LBUTTON;
  if (e->buttons() & Qt::RightButton)
    b |= MK_RBUTTON;
  if (e->modifiers() & Qt::ShiftModifier)
    b |= MK_SHIFT;
  if (e->modifiers() & Qt::ControlModifier)
    b |= MK_CONTROL;
  return b;
}

// Copies the modifiers from the event rather than counting key presses, so a key released while
// another program had the focus is corrected by the next input event.
void trackModifiers(Qt::KeyboardModifiers m)
{
  if (auto* mouse = WindowMouseService::Get()) {
    mouse->setKeyState(VK_CONTROL, m & Qt::ControlModifier);
    mouse->setKeyState(VK_SHIFT, m & Qt::ShiftModifier);
    mouse->setKeyState(VK_MENU, m & Qt::AltModifier);
  }
}

Message mouseMessage(int id, const QMouseEvent* e, int top)
{
  Message m;
  m.id = id;
  // With a menu bar 22 pixels high, a click at widget y 30 becomes client y 8; a position over the
  // bar comes out negative.
  const QPoint p = e->position().toPoint() - QPoint(0, top);
  m.x = p.x();
  m.y = p.y();
  m.buttons = buttonsOf(e);
  return m;
}

} // namespace

// With an owner the widget becomes a separate top-level window that Qt deletes along with its
// owner.
ProgramWindow::ProgramWindow(QWidget* owner) : QWidget(owner, owner ? Qt::Window : Qt::WindowFlags())
{
  registry().insert(this);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  setAttribute(Qt::WA_KeyCompression); // queued auto-repeats of a key arrive as one
  // One start gives at most one WM_MOUSEHOVER; starting again while it runs begins the 400 ms
  // anew.
  hoverTimer_.setSingleShot(true);
  hoverTimer_.setInterval(400); // the system's default hover time
  connect(&hoverTimer_, &QTimer::timeout, this, [this] {
    Message m;
    m.id = WM_MOUSEHOVER;
    send(m);
  });
}

// The window leaves the registry first, so code reached by WM_DESTROY no longer finds it in all().
// By now the QWidget part still exists, but overrides of a derived class no longer run.
ProgramWindow::~ProgramWindow()
{
  registry().erase(this);
  if (!destroyed_) {
    destroyed_ = true;
    Message m;
    m.id = WM_DESTROY;
    dispatchWindowMessage(this, m);
  }
}

const std::set<ProgramWindow*>& ProgramWindow::all() { return registry(); }

void ProgramWindow::setCursorForAll(Qt::CursorShape shape)
{
  for (ProgramWindow* w : registry())
    w->setCursor(shape);
}

// A failed message returns 0, the same as an unhandled one; for a right button release that means
// WM_CONTEXTMENU follows.
intptr_t ProgramWindow::send(const Message& msg)
{
  // nothing may escape into Qt's event delivery: a failure of an input object or of drawing is
  // reported after the event (the exception box), and the program goes on
  try {
    return dispatchWindowMessage(this, msg);
  } catch (const std::exception& e) {
    System::Log::error("Window::WindowService::dispatchWindowMessage", "%s", e.what());
    Dialog::postException(e);
  } catch (...) {
    System::Log::error("Window::WindowService::dispatchWindowMessage", "unknown exception.");
  }
  return 0;
}

void ProgramWindow::post(int command, void* payload)
{
  // The event must come from the heap, as Qt's queue takes ownership and deletes it after delivery
  // or when the window is deleted first.
  QCoreApplication::postEvent(this, new CommandEvent(command, payload));
}

void ProgramWindow::setMenuBarWidget(QWidget* bar)
{
  menuBar_ = bar;
  bar->setParent(this);
  bar->setGeometry(0, 0, width(), bar->sizeHint().height());
  bar->show();
}

// Uses the size hint, not the current height, so the offset agrees with the geometry given to the
// bar in setMenuBarWidget() and resizeEvent().
int ProgramWindow::clientTop() const { return menuBar_ ? menuBar_->sizeHint().height() : 0; }

void ProgramWindow::takeKeyboardFocus() { setFocus(Qt::OtherFocusReason); }

void ProgramWindow::setInputMethod(bool on) { setAttribute(Qt::WA_InputMethodEnabled, on); }

void ProgramWindow::trackMouse(bool on)
{
  if (on)
    hoverTimer_.start();
  else
    hoverTimer_.stop();
}

// Works only when called while a key-down message is being handled: keyPressEvent() clears the
// flag just before sending and reads it right after.
void ProgramWindow::discardCharMessages() { g_discardChars = true; }

void ProgramWindow::destroyWindow()
{
  if (destroyed_)
    return;
  // Set before hiding and dispatching, so a second call made from either returns at once. The
  // object itself is not deleted here.
  destroyed_ = true;
  hide();
  Message m;
  m.id = WM_DESTROY;
  dispatchWindowMessage(this, m);
}

bool ProgramWindow::event(QEvent* e)
{
  if (e->type() == kCommandEvent) {
    // The cast is sound because the registered type is given to CommandEvent alone.
    auto* c = static_cast<CommandEvent*>(e);
    Message m;
    m.id = WM_USER;
    m.key = c->command;
    m.payload = c->payload;
    send(m);
    return true;
  }
  if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) {
    Message m;
    m.id = WM_ACTIVATE;
    // 1 means activated, 0 deactivated. On deactivation the lost capture is reported before
    // WM_ACTIVATE, so a held press has ended by then.
    m.delta = e->type() == QEvent::WindowActivate ? 1 : 0;
    if (!m.delta) {
      activationClickSeen_ = false;
      // a window that is left loses the mouse capture with it: a held press ends
      if (auto* mouse = WindowMouseService::Get(); mouse && mouse->pressTarget && mouse->pressTarget->window == this) {
        Message c;
        c.id = WM_CAPTURECHANGED;
        send(c);
      }
    }
    send(m);
  } else if (e->type() == QEvent::WindowStateChange) {
    windowPosChanged();
  }
  return QWidget::event(e);
}

void ProgramWindow::paintEvent(QPaintEvent*)
{
  // The back buffer is drawn below the menu bar; before there is a render target the widget is
  // filled with black, since Qt was told not to erase the background.
  QPainter p(this);
  if (target && target->hasRenderTarget())
    p.drawImage(0, clientTop(), target->backBuffer());
  else
    p.fillRect(rect(), Qt::black);
}

void ProgramWindow::resizeEvent(QResizeEvent*)
{
  Message m;
  m.id = WM_SIZE;
  // The bar is in no layout, so it has to be stretched by hand. The message carries the client
  // size: a widget of 800 by 600 with a bar of 22 reports 800 by 578.
  if (menuBar_)
    menuBar_->setGeometry(0, 0, width(), menuBar_->sizeHint().height());
  m.x = width();
  m.y = clientHeight();
  send(m);
  windowPosChanged();
}

void ProgramWindow::moveEvent(QMoveEvent*) { windowPosChanged(); }

// Shared by moves, resizes and state changes; the message carries no position, so a receiver has
// to ask the window.
void ProgramWindow::windowPosChanged()
{
  Message m;
  m.id = WM_WINDOWPOSCHANGED;
  send(m);
}

void ProgramWindow::closeEvent(QCloseEvent* e)
{
  // the window procedure decides; it destroys the window itself when the close goes ahead
  e->ignore();
  Message m;
  m.id = WM_CLOSE;
  send(m);
}

void ProgramWindow::press(QMouseEvent* e)
{
  trackModifiers(e->modifiers());
  const int id = e->button() == Qt::LeftButton ? WM_LBUTTONDOWN : e->button() == Qt::RightButton ? WM_RBUTTONDOWN : 0;
  // Buttons other than left and right end here without a message, though the modifier state has
  // already been updated.
  if (!id)
    return;
  const Message m = mouseMessage(id, e, clientTop());
  // first click into an inactive window: it activates; it is eaten when it lands on the object
  // of the previous left press
  // (one click per time the window was inactive: where activation is slow or absent, as on a
  // bare X server, later clicks are delivered)
  if (!isActiveWindow() && !activationClickSeen_) {
    activationClickSeen_ = true;
    activateWindow();
    if (auto* mouse = WindowMouseService::Get()) {
      WindowMouse* hit = mouse->hitTest(this, m.x, m.y);
      // Also true when both pointers are null. The unlock is done for an eaten click as well,
      // which is why the result is stored before it: unlock() could change what is compared.
      const bool eat = hit == mouse->lastLeftPressObject;
      mouse->unlock();
      if (eat)
        return;
    }
  }
  send(m);
}

void ProgramWindow::mousePressEvent(QMouseEvent* e) { press(e); }

// Qt sends the second press of a double click here instead of to mousePressEvent(), so without
// this every second quick click would be lost.
void ProgramWindow::mouseDoubleClickEvent(QMouseEvent* e) { press(e); }

void ProgramWindow::mouseReleaseEvent(QMouseEvent* e)
{
  trackModifiers(e->modifiers());
  const int id = e->button() == Qt::LeftButton ? WM_LBUTTONUP : e->button() == Qt::RightButton ? WM_RBUTTONUP : 0;
  if (!id)
    return;
  const Message m = mouseMessage(id, e, clientTop());
  // A nonzero reply marks the release as used and keeps the context menu away; otherwise the same
  // position and buttons are sent again as WM_CONTEXTMENU.
  const bool handled = send(m) != 0;
  if (id == WM_RBUTTONUP && !handled) {
    Message c = m;
    c.id = WM_CONTEXTMENU;
    send(c);
  }
}

void ProgramWindow::mouseMoveEvent(QMouseEvent* e)
{
  trackModifiers(e->modifiers());
  send(mouseMessage(WM_MOUSEMOVE, e, clientTop()));
}

void ProgramWindow::wheelEvent(QWheelEvent* e)
{
  trackModifiers(e->modifiers());
  Message m;
  m.id = WM_MOUSEWHEEL;
  const QPoint p = e->position().toPoint() - QPoint(0, clientTop());
  m.x = p.x();
  m.y = p.y();
  m.delta = e->angleDelta().y(); // 120 per notch, the same unit as the system's wheel delta
  send(m);
}

void ProgramWindow::keyPressEvent(QKeyEvent* e)
{
  trackModifiers(e->modifiers());
  const bool alt = e->modifiers() & Qt::AltModifier;
  Message m;
  m.id = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
  m.key = virtualKeyFromEvent(*e);
  // Cleared first, so that only a request made by this key's own handler drops its characters. The
  // key-down message goes out before the text for that reason.
  g_discardChars = false;
  if (m.key)
    send(m);
  if (g_discardChars) {
    g_discardChars = false;
    return;
  }
  // Sent in UTF-16 units: a character outside the basic plane arrives as two messages. Text is
  // sent even if the key had no virtual code.
  for (char16_t u : e->text().toStdU16String()) {
    Message c;
    c.id = alt ? WM_SYSCHAR : WM_CHAR;
    c.key = u;
    send(c);
  }
}

void ProgramWindow::keyReleaseEvent(QKeyEvent* e)
{
  trackModifiers(e->modifiers());
  Message m;
  m.id = (e->modifiers() & Qt::AltModifier) ? WM_SYSKEYUP : WM_KEYUP;
  m.key = virtualKeyFromEvent(*e);
  if (m.key)
    send(m);
}

void ProgramWindow::focusOutEvent(QFocusEvent*)
{
  Message m;
  m.id = WM_KILLFOCUS;
  send(m);
}

void ProgramWindow::leaveEvent(QEvent*)
{
  // Stopped before the leave message, so no hover can follow for a mouse that is gone.
  hoverTimer_.stop();
  Message m;
  m.id = WM_MOUSELEAVE;
  send(m);
}

void ProgramWindow::contextMenuEvent(QContextMenuEvent* e)
{
  // keyboard context-menu requests only; the mouse one follows an unhandled right release
  if (e->reason() == QContextMenuEvent::Mouse)
    return;
  Message m;
  m.id = WM_CONTEXTMENU;
  m.x = e->pos().x();
  m.y = e->pos().y() - clientTop();
  send(m);
}

void ProgramWindow::inputMethodEvent(QInputMethodEvent* e)
{
  // The start message is sent once per composition, at the first non-empty preedit text; text
  // committed without one sends only WM_IME_COMPOSITION.
  if (!composing_ && !e->preeditString().isEmpty()) {
    composing_ = true;
    Message s;
    s.id = WM_IME_STARTCOMPOSITION;
    send(s);
  }
  if (!e->commitString().isEmpty()) {
    Message m;
    m.id = WM_IME_COMPOSITION;
    m.text = e->commitString().toStdWString();
    send(m);
  }
  // the composition is shown by the focus object while the input method is attached
  auto* mouse = WindowMouseService::Get();
  if (mouse && mouse->focusObject && mouse->imeAttached && (composing_ || !e->commitString().isEmpty())) {
    // Stays 0, the start of the text, when the input method sends no cursor attribute.
    int cursor = 0;
    for (const auto& a : e->attributes())
      if (a.type == QInputMethodEvent::Cursor)
        cursor = a.start;
    // This call bypasses send(), so its exceptions need their own handler to stay out of Qt.
    try {
      mouse->focusObject->procImePreedit(e->preeditString().toStdWString(), cursor);
    } catch (const std::exception& x) {
      System::Log::error("Window::ProgramWindow::inputMethodEvent", "%s", x.what());
    }
  }
  // Reset after the preview call: when a composition is cancelled, preedit and commit are both
  // empty, and only composing_ still being true lets the empty text through to clear the display.
  if (e->preeditString().isEmpty())
    composing_ = false;
  e->accept();
}

QVariant ProgramWindow::inputMethodQuery(Qt::InputMethodQuery query) const
{
  if (query == Qt::ImEnabled)
    return testAttribute(Qt::WA_InputMethodEnabled);
  if (query == Qt::ImCursorRectangle) {
    Rect r;
    auto* mouse = WindowMouseService::Get();
    // The rectangle is used only if the focus object belongs to this window, as it is relative to
    // this window's client area; otherwise Qt's default answers.
    if (mouse && mouse->focusObject && mouse->focusObject->window == this && mouse->focusObject->imeCursorRect(r))
      return QRect(r.x, r.y + clientTop(), r.width, r.height);
  }
  return QWidget::inputMethodQuery(query);
}

bool ProgramWindow::dragFiles(QDropEvent* e, int id)
{
  const QPoint global = mapToGlobal(e->position().toPoint());
  drop_.x = global.x();
  drop_.y = global.y();
  // Reset on each call so that a former yes cannot carry over; the receiver answers by writing to
  // the record. Unlike mouse messages, the position is in screen coordinates, while the file list
  // stays from enter until leave or drop.
  drop_.accepted = 0;
  Message m;
  m.id = id;
  m.drop = &drop_;
  send(m);
  return drop_.accepted != 0;
}

void ProgramWindow::dragEnterEvent(QDragEnterEvent* e)
{
  // only lists of files are taken; anything else is refused without telling the window
  drop_.files.clear();
  if (!e->mimeData()->hasUrls()) {
    e->ignore();
    return;
  }
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile())
      drop_.files.push_back(url.toLocalFile().toStdWString());
  if (drop_.files.empty()) {
    e->ignore();
    return;
  }
  // Qt asks again with a move event; the enter itself must be accepted to get it
  e->setDropAction(dragFiles(e, WM_DRAGOVER) ? Qt::CopyAction : Qt::IgnoreAction);
  e->accept();
}

void ProgramWindow::dragMoveEvent(QDragMoveEvent* e)
{
  if (dragFiles(e, WM_DRAGOVER))
    e->acceptProposedAction();
  else
    e->ignore();
}

void ProgramWindow::dragLeaveEvent(QDragLeaveEvent*)
{
  drop_.files.clear();
  Message m;
  m.id = WM_DRAGLEAVE;
  send(m);
}

void ProgramWindow::dropEvent(QDropEvent* e)
{
  if (dragFiles(e, WM_DROP))
    e->acceptProposedAction();
  drop_.files.clear();
  Message m;
  // Sent after a drop too, so that the receiver can end its drag state in one place; the file list
  // is already empty by then.
  m.id = WM_DRAGLEAVE;
  send(m);
}

} // namespace Window
