#pragma once
// Drives the editor as a user would, by synthesized mouse and key input only: clicks on the menu
// bar and its menus, keys, right clicks and drops on the timeline, buttons and text fields of
// dialogs. Steps run one after another from a timer (also inside the modal loops of dialogs and
// menus); a step that is not ready yet is tried again. What the run saw is written to a report
// file the harness reads.
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

class QWidget;
class QMenu;

namespace E2E {

class Driver : public QObject {
public:
  using Step = std::function<bool()>;
  Driver(QString reportPath, int timeoutMs);
  void add(const QString& name, Step step) { steps_.push_back({name, std::move(step)}); }
  void start();
  void report(const QString& line);

  // Input helpers (all synthesized Qt input).
  static QWidget* mainWindow();
  // A point of the main window's client area in widget coordinates.
  static QPoint client(int x, int y);
  static void moveTo(QWidget* w, QPoint p, Qt::MouseButtons held = Qt::NoButton);
  static void click(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {});
  static void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = {});
  static void drag(QWidget* w, QPoint from, QPoint to, int steps = 8);
  // Opens a menu of the menu bar by clicking its title.
  static bool openMenuBar(const QString& title);
  // Clicks the entry of the open popup menu whose text starts with the prefix (a sub-menu opens).
  static bool clickMenuEntry(const QString& prefix);
  static QMenu* openMenu();
  // The open modal dialog whose title is given (any when empty).
  static QWidget* dialog(const QString& title = {});
  static bool clickButton(QWidget* dialog, const QString& text);
  static void dropFiles(QWidget* w, QPoint p, const QStringList& files);
  // Input through the X server (its test extension), as a hand gives it: the pointer moves to a
  // screen point (in Qt's pixels), the left button goes down or up where it is. False when the server cannot.
  static bool serverMoveTo(QPoint screen);
  static bool serverButton(bool down);

private:
  void tick();
  struct Entry {
    QString name;
    Step step;
  };
  std::vector<Entry> steps_;
  size_t next_ = 0;
  QTimer timer_;
  QString reportPath_;
  int timeoutMs_;
  qint64 started_ = 0;
};

} // namespace E2E
