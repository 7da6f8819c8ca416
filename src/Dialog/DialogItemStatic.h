#pragma once
// Rows without a value: a static text (optionally framed, bold, with an icon at its left), a
// blank margin, and the pair of buttons of the trust question.
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "Dialog/DialogItem.h"

namespace Dialog {

class DialogItemStatic : public DialogItem {
public:
  explicit DialogItemStatic(std::wstring text);

  void create(QWidget* parent, int x, int y, int width, int height) override;
  bool submit() override { return true; }
  void update() override {}
  // The text's extent (plus the icon and 8); with a frame 8 more in height; at least the icon.
  void measure(const QFontMetrics& metrics) override;

  std::wstring text;
  bool framed = false;
  bool bold = false;
  QIcon icon;
  QPointer<QLabel> iconLabel;

  int iconSide() const;
};

class DialogItemMargin : public DialogItem {
public:
  explicit DialogItemMargin(int h) { height = h; }
  void create(QWidget*, int, int, int, int) override {}
  bool submit() override { return true; }
  void update() override {}
};

// "このプラグイン・スクリプトを信頼して使用する" (the OK command) and the caller's button
// (the cancel command) at the right end, both bold.
class DialogItemConfirmButton : public DialogItem {
public:
  explicit DialogItemConfirmButton(std::wstring caption);

  void create(QWidget* parent, int x, int y, int width, int height) override;
  bool submit() override { return true; }
  void measure(const QFontMetrics& metrics) override;

  std::wstring caption;
  int secondWidth = 0;
  QPointer<QPushButton> acceptButton;
  QPointer<QPushButton> secondButton;
};

extern const wchar_t* const kTrustCaption;

} // namespace Dialog
