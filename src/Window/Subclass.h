#pragma once
// Hands the events of a native child widget (fields and lists of the dialog kit) to a function
// first; the function returns true for events it consumed.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace Window {

class Subclass : public QObject {
public:
  using Handler = std::function<bool(QWidget* widget, QEvent* event)>;
  Subclass() = default;
  ~Subclass() override { removeProc(); }

  void registerProc(QWidget* widget, Handler handler);
  void removeProc();
  QWidget* widget() const { return widget_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  Handler handler_;
  QPointer<QWidget> widget_;
};

} // namespace Window
