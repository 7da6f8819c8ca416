#pragma once
// Text rows: a plain text (optionally required), a name that may become a file or menu name, a
// frame move amount ("5", "2.5" seconds or "25f" frames), and a file path with a button.
#include <QLineEdit>
#include <QPushButton>

#include "Dialog/DialogItem.h"

namespace Dialog {

class DialogItemText : public DialogItem {
public:
  DialogItemText(std::wstring label, std::wstring value, bool required);

  void create(QWidget* parent, int x, int y, int width, int height) override;
  // Empty text: refused with "必須項目です" when required, else an empty value.
  bool submit() override;
  void update() override;

  QLineEdit* edit() const { return qobject_cast<QLineEdit*>(control); }

  std::wstring value;
  bool required;

protected:
  void createEdit(QWidget* parent, int x, int y, int width, int height);
};

// Always required; refused when it holds a character that cannot stand in a file or menu name.
class DialogItemNameText : public DialogItemText {
public:
  DialogItemNameText(std::wstring label, std::wstring value);
  bool submit() override;
};

// Required; the whole text must be a frame move amount.
class DialogItemMoveFrameText : public DialogItemText {
public:
  DialogItemMoveFrameText(std::wstring label, std::wstring value);
  bool submit() override;
};

// A path field with a button at its right end whose click runs the dialog's command of the id.
class DialogItemFile : public DialogItemText {
public:
  DialogItemFile(std::wstring label, std::wstring value, std::wstring buttonCaption, int buttonId);

  void create(QWidget* parent, int x, int y, int width, int height) override;
  // The button is as wide as its caption plus 32.
  void measure(const QFontMetrics& metrics) override;

  std::wstring buttonCaption;
  int buttonId;
  int buttonWidth = 0;
  QPointer<QPushButton> button;
};

} // namespace Dialog
