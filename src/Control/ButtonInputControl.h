#pragma once
// A value shown on a flat button that turns into a text entry when clicked. Every edit is
// checked against a pattern as a whole: a matching text sets the value to the pattern's first
// group; an empty entry falls back to the default text.
#include <functional>
#include <memory>
#include <regex>
#include <string>

#include "Control/ButtonControl.h"
#include "Control/EntryEditControl.h"
#include "Resource/TextFormat.h"

namespace Control {

class ButtonInputControl : public Window::WindowControlRenderTarget, public Resource::FontResource {
public:
  // y 0, the parent's full height.
  ButtonInputControl(Window::WindowControl* parent, int x, int w);
  ~ButtonInputControl() override;

  // A six-digit hexadecimal colour, or nothing.
  static const wchar_t* const kHexColorPattern;

  // The value becomes the first group of a text that matches the pattern as a whole, else the
  // default text; optionally copied into the entry and told to the change callback.
  bool setText(const std::wstring& text, bool copyToEntry, bool notify);
  void setButtonEditMode(bool on);

  void procMove() override;
  void procPaint() override;

  class Button : public ButtonControl {
  public:
    Button(ButtonInputControl* owner, Window::ControlContainer* container);
    void procLButtonDown(int x, int y) override;
    void procPaint() override;
    ButtonInputControl* owner;
  };

  class Edit : public EntryEditControl {
  public:
    Edit(ButtonInputControl* owner, Window::ControlContainer* container);
    void enterMode() override { owner->setButtonEditMode(true); }
    void leaveMode() override { owner->setButtonEditMode(false); }
    bool canTakeFocus() override { return owner->hitTestable && owner->enabled; }
    ButtonInputControl* owner;
  };

  std::wstring valueText;
  std::wstring defaultText;
  std::wstring emptyText;
  Resource::TextFormat* format;
  bool changing = false;
  std::wstring pattern; // ECMAScript, matched against the whole text
  std::function<void(ButtonInputControl*)> onChange, onBeginChange, onEndChange;

  Window::ControlContainer inner;
  std::unique_ptr<Button> button;
  std::unique_ptr<Edit> edit;

private:
  void entryChanged();
  void endChange();
  bool matches(const std::wstring& text, std::wsmatch& m);
  std::wstring compiledPattern_;
  std::unique_ptr<std::wregex> regex_;
};

} // namespace Control
