#include "Window/ListBox.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>

#include "Event/EventService.h"
#include "Window/ProgramWindow.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace Window {
namespace {

struct State {
  QPointer<QListWidget> list; // dies with the main window that owns it
  bool open = false;
  const void* owner = nullptr;
  int initial = -1;
  std::map<int, std::function<void()>> functions;
};

State& state()
{
  static State s;
  return s;
}

// Qt drops the release of a press that closed a popup. A press the list handed on to a program
// window gets its release from here, once: the first release that reaches any window goes to
// that window too, so the press ends there as it would have without the list.
class HandedPressRelease : public QObject {
public:
  HandedPressRelease(ProgramWindow* window, Qt::MouseButton button) : QObject(window), window_(window), button_(button)
  {
    qApp->installEventFilter(this);
  }
  ~HandedPressRelease() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override
  {
    Event::EventService::receivePosted();
    if (!o->isWindowType() || (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease))
      return false;
    auto* m = static_cast<QMouseEvent*>(e);
    if (e->type() == QEvent::MouseButtonPress || m->button() != button_) {
      // another press: the handed-on one ended unseen
      if (WindowMouseService* mouse = WindowMouseService::Get())
        mouse->mouseTaken();
      done();
      return false;
    }
    QPointer<ProgramWindow> window = window_;
    done();
    if (!window)
      return false;
    QMouseEvent release(QEvent::MouseButtonRelease, window->mapFromGlobal(m->globalPosition()), m->globalPosition(),
                        m->button(), m->buttons(), m->modifiers());
    QCoreApplication::sendEvent(window, &release);
    return true;
  }

private:
  void done()
  {
    qApp->removeEventFilter(this);
    deleteLater();
  }
  QPointer<ProgramWindow> window_;
  Qt::MouseButton button_;
};

class Filter : public QObject {
  // The open list gets every press, also those outside it: one there closes the list without a
  // choice and goes on to the program window under the pointer, as when the list loses the focus
  // to the window clicked.
  static void pressOutside(const QMouseEvent& m)
  {
    const QPoint global = m.globalPosition().toPoint();
    ListBox::hide();
    QPointer<ProgramWindow> window = qobject_cast<ProgramWindow*>(QApplication::widgetAt(global));
    if (!window)
      return;
    QMouseEvent press(QEvent::MouseButtonPress, window->mapFromGlobal(m.globalPosition()), m.globalPosition(),
                      m.button(), m.buttons(), m.modifiers());
    QCoreApplication::sendEvent(window, &press);
    if (window)
      new HandedPressRelease(window, m.button());
  }

public:
  bool eventFilter(QObject* o, QEvent* e) override
  {
    QListWidget* list = state().list;
    if (!list || (o != list && o != list->viewport()))
      return false;
    switch (e->type()) {
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (QListWidgetItem* it = list->itemAt(list->viewport()->mapFromGlobal(m->globalPosition().toPoint())))
        list->setCurrentItem(it);
      return false;
    }
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      const QPoint global = m->globalPosition().toPoint();
      if (!list->rect().contains(list->mapFromGlobal(global))) {
        pressOutside(*m);
        return true;
      }
      if (m->button() != Qt::LeftButton)
        return false;
      if (QListWidgetItem* it = list->itemAt(list->viewport()->mapFromGlobal(global)))
        list->setCurrentItem(it);
      return ListBox::handleEvent(WM_LBUTTONDOWN, 0, 0, m->modifiers() & Qt::ControlModifier, 0);
    }
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(e)->key();
      return ListBox::handleEvent(WM_KEYDOWN, 0, 0, false,
                                  key == Qt::Key_Escape                           ? VK_ESCAPE
                                  : key == Qt::Key_Return || key == Qt::Key_Enter ? VK_RETURN
                                                                                  : 0);
    }
    case QEvent::FocusOut:
      return ListBox::handleEvent(WM_KILLFOCUS, 0, 0, false, 0);
    case QEvent::Wheel: {
      auto* w = static_cast<QWheelEvent*>(e);
      list->scrollToItem(
          list->item(std::max(0, list->indexAt(QPoint(1, 1)).row() + (w->angleDelta().y() < 0 ? 2 : -2))),
          QAbstractItemView::PositionAtTop);
      return true;
    }
    default:
      return false;
    }
  }
};

// The list takes its filter off before it is torn down: the filter downcasts what it filters,
// and the children's events during destruction would reach a half-destroyed list.
class PopupList : public QListWidget {
public:
  explicit PopupList(QWidget* parent) : QListWidget(parent), filter_(new Filter)
  {
    filter_->setParent(this);
    installEventFilter(filter_);
    viewport()->installEventFilter(filter_);
  }
  ~PopupList() override
  {
    viewport()->removeEventFilter(filter_);
    removeEventFilter(filter_);
    Window::State& s = Window::state();
    s.open = false;
    s.functions.clear();
  }

private:
  Filter* filter_;
};

} // namespace

QListWidget* ListBox::widget() { return state().list; }

void ListBox::initialize()
{
  State& s = state();
  if (!s.list) {
    s.open = false;
    s.functions.clear();
    WindowService* service = WindowService::Get();
    s.list = new PopupList(service ? service->mainWindow : nullptr);
    s.list->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    s.list->setMouseTracking(true);
    s.open = true;
  }
  hide();
  s.initial = -1;
}

int ListBox::addItem(const QString& text, std::function<void()> function)
{
  State& s = state();
  if (!s.list)
    initialize();
  s.list->addItem(text);
  const int index = s.list->count() - 1;
  s.functions[index] = std::move(function);
  return index;
}

void ListBox::setInitialSelection(int index) { state().initial = index; }

int ListBox::listHeight(int mainWindowHeight, int itemHeight, int count)
{
  return std::min(std::max(mainWindowHeight / 4, 256), itemHeight * count) + 4;
}

void ListBox::show(WindowHandle window, int x, int y, int width, int openerHeight, const void* owner)
{
  State& s = state();
  if (!s.list || s.open)
    return;
  s.open = true;
  s.owner = owner;
  QPoint p(x, y);
  if (window)
    p = window->screenFromClient(p);
  const int itemHeight = s.list->count() ? std::max(1, s.list->sizeHintForRow(0)) : 16;
  WindowService* service = WindowService::Get();
  const int mainHeight = service && service->mainWindow ? service->mainWindow->frameGeometry().height() : 0;
  const int height = listHeight(mainHeight, itemHeight, s.list->count());
  int top = p.y() + openerHeight;
  if (QScreen* screen = QGuiApplication::primaryScreen())
    if (top + height > screen->virtualGeometry().bottom() + 1)
      top = p.y() - height;
  s.list->setGeometry(p.x(), top, width, height);
  if (s.initial >= 0 && s.initial < s.list->count()) {
    s.list->setCurrentRow(s.initial);
    s.list->scrollToItem(s.list->item(s.initial), QAbstractItemView::PositionAtTop);
  }
  // the list takes the mouse: the release of the press that opened it goes to the list
  if (WindowMouseService* mouse = WindowMouseService::Get())
    mouse->mouseTaken();
  s.list->show();
  s.list->setFocus();
}

void ListBox::hide()
{
  State& s = state();
  if (!s.open)
    return;
  s.open = false;
  if (s.list) {
    s.list->hide();
    s.list->clear();
  }
  s.functions.clear();
  s.initial = 0;
}

void ListBox::choose()
{
  State& s = state();
  if (!s.open || !s.list)
    return;
  const int row = s.list->currentRow();
  auto it = s.functions.find(row);
  if (row >= 0 && it != s.functions.end() && it->second) {
    auto f = it->second;
    f();
  }
}

void ListBox::moveSelection(int delta)
{
  State& s = state();
  if (!s.list)
    return;
  int row = s.list->currentRow();
  if (row >= 0)
    row = std::max(0, std::min(row + delta, s.list->count() - 1));
  s.list->setCurrentRow(row);
  choose();
}

bool ListBox::isOpen() { return state().open && state().list && state().list->isVisible(); }

bool ListBox::isOpenFor(const void* owner) { return isOpen() && state().owner == owner; }

bool ListBox::handleEvent(int id, int, int, bool ctrl, int key)
{
  switch (id) {
  case WM_LBUTTONDOWN:
    choose();
    if (ctrl)
      return false; // the list stays open
    hide();
    return true;
  case WM_KILLFOCUS:
    hide();
    return false;
  case WM_KEYDOWN:
    if (key == VK_RETURN) { // the keyboard's choice: the marked entry, and the list closes
      choose();
      hide();
      return true;
    }
    if (key == VK_ESCAPE)
      hide();
    return false;
  default:
    return false;
  }
}

} // namespace Window
