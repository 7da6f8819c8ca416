#pragma once
// Number rows: a double within bounds, and an int within bounds (digits only when neither bound
// is negative).
#include <QLineEdit>

#include "Dialog/DialogItem.h"

namespace Dialog {

class DialogItemNumber : public DialogItem {
public:
  DialogItemNumber(std::wstring label, double value, double minimum, double maximum);

  void create(QWidget* parent, int x, int y, int width, int height) override;
  bool submit() override;

  QLineEdit* edit() const { return qobject_cast<QLineEdit*>(control); }

  double value, minimum, maximum;
};

class DialogItemInteger : public DialogItem {
public:
  DialogItemInteger(std::wstring label, int value, int minimum, int maximum);

  void create(QWidget* parent, int x, int y, int width, int height) override;
  bool submit() override;
  void update() override;

  QLineEdit* edit() const { return qobject_cast<QLineEdit*>(control); }

  int value, minimum, maximum;
};

} // namespace Dialog
