#pragma once
// The dialog of a new project, a new scene and the scene settings. Each value the caller passes
// gets its row, each value passed as null is left out: name, resolution (two fields side by
// side), frame rate (a decimal number shown through the configured frame-rate list), audio rate
// and background colour (hexadecimal text with a swatch).
#include <QLineEdit>
#include <QPointer>
#include <array>

#include "Dialog/DialogTemplate.h"

namespace Dialog {

class DialogItemImageSize : public DialogItem {
public:
  DialogItemImageSize(int width, int height);

  void create(QWidget* parent, int x, int y, int width, int height) override;
  // Both fields within 32..16384.
  bool submit() override;

  int imageWidth, imageHeight;
  static constexpr int kMinimum = 32, kMaximum = 16384;
  QPointer<QLineEdit> widthEdit, heightEdit;
};

class DialogItemColor : public DialogItem {
public:
  explicit DialogItemColor(const std::array<float, 4>& color);

  void create(QWidget* parent, int x, int y, int width, int height) override;
  bool submit() override;

  // Empty: no colour (all 0); six digits: opaque; eight digits: the last pair is the alpha.
  // Hexadecimal digits only.
  static bool parseColor(const std::wstring& text, std::array<float, 4>& color);
  // Six digits, or eight when the colour is partly transparent; empty without a colour.
  static std::wstring formatColor(const std::array<float, 4>& color);

  QLineEdit* edit() const { return qobject_cast<QLineEdit*>(control); }

  std::array<float, 4> color;
  QPointer<QWidget> swatch;
};

class SceneDialog : public DialogTemplate {
public:
  using DialogTemplate::DialogTemplate;

  // True when confirmed; then every present value has been written back.
  bool show(std::wstring* name, int* width, int* height, int* videoRate, int* videoScale, int* audioRate,
            std::array<float, 4>* background);

  // The live swatch: a colour text that parses is shown at once.
  bool procDialog(QWidget* window, const DialogMessage& message) override;

  DialogItemColor* colorRow = nullptr;
};

} // namespace Dialog
