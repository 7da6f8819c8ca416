#pragma once
// Edits one number: the value shown on a draggable body, optionally between a minus and a plus
// button that step while held, and a text entry on a click, which may take arithmetic. Values are
// integers in step units, so dragging, stepping and typing all land on the step grid.
#include <climits>
#include <functional>
#include <memory>
#include <string>

#include "Control/ButtonControl.h"
#include "Control/EntryEditControl.h"
#include "Control/RepeatClickButtonControl.h"
#include "Resource/TextFormat.h"
#include "Window/WindowControl.h"

namespace Control {

class SliderInputControl : public Window::WindowControlRenderTarget, public Resource::FontResource {
public:
  // Width 0: to the parent's right edge.
  SliderInputControl(Window::WindowControl* parent, int x, int y, int h);
  ~SliderInputControl() override;

  void setRange(double defaultValue, double minimum, double maximum, double step);
  // Sets the value (clamped) without calling back.
  void setValue(double value);
  double getValue() const;
  void updateText();
  void setValueConverter(std::function<double(double, bool)> toSlider, std::function<double(double, bool)> fromSlider,
                         double converterStep);
  void computeDragSpeed();
  void setEditMode(bool on);
  // Shows or hides the slider with its buttons and entry (a hidden one paints nothing and takes
  // no input; an open entry is closed).
  void setShown(bool on);
  // The typed text applied to the value, moved by offset units.
  void applyText(const QString& text, int offset);
  // The number a typed text stands for; throws when it has none (std::invalid_argument or
  // std::out_of_range).
  double evaluateText(const QString& text) const;

  void procMove() override;
  void procPaint() override;

  class SliderButton : public ButtonControl {
  public:
    SliderButton(SliderInputControl* owner, Window::ControlContainer* container);
    void procMouseMove(int x, int y) override;
    void procLButtonDown(int x, int y) override;
    void procMouseDrag(int dx, int dy) override;
    bool procDragKey(int key) override;
    void procLButtonUp(int x, int y) override;
    void procMouseRelease() override;
    void procPaint() override;
    bool updateModifiers();
    void directMove();

    SliderInputControl* owner;
    int dragStartValue = 0;
    int dragStartX = 0;
    int lastX = 0; // the mouse, in full-control coordinates
    bool fineMode = false;
    bool directMode = false;
  };

  class SliderEdit : public EntryEditControl {
  public:
    SliderEdit(SliderInputControl* owner, Window::ControlContainer* container);
    void procKillFocus(Window::WindowMouse* next) override;
    void procMouseWheel(int x, int y, int delta) override;
    void enterMode() override { owner->setEditMode(true); }
    void leaveMode() override { owner->setEditMode(false); }
    // Tab reaches the entry while the slider itself is shown and enabled.
    bool canTakeFocus() override { return owner->hitTestable && owner->enabled; }
    // The entry shows the value text again.
    void showValue();

    SliderInputControl* owner;
  };

  static const wchar_t* const kFilter;           // digits, signs, the comma and the point
  static const wchar_t* const kArithmeticFilter; // and the operators and brackets

  int entryWidth = 0;
  int value = INT_MAX, defaultValue = 0, minimum = 0, maximum = 0;
  int scale = 1, decimals = 0;
  float dragSpeed = 1.0f;
  int coarseStep = 1, fineStep = 1;
  bool hideMouseWhileSliding = false, hideArrowButtons = false, alwaysShowArrowButtons = false;
  std::wstring valueText, zeroText;
  Resource::TextFormat* format;
  bool startMark = false, endMark = false, showValueCursor = false, changing = false, arithmeticInput = false,
       converterSet = false;
  double converterStep = 0;
  std::function<double(double, bool)> toSlider, fromSlider;
  std::function<void(SliderInputControl*)> onChange, onBeginChange, onEndChange;

  Window::ControlContainer inner;
  std::unique_ptr<RepeatClickButtonControl> minus, plus;
  std::unique_ptr<SliderButton> button;
  std::unique_ptr<SliderEdit> edit;

  void beginChange();
  void endChange();
  // Stores a new value in units (clamped); a change updates the texts and calls back.
  void changeValue(int units, bool copyToEntry = true);

private:
  bool converterFlag() const { return !startMark && endMark; }
};

} // namespace Control
