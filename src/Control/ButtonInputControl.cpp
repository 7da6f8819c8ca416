#include "Control/ButtonInputControl.h"

#include <cmath>

#include "Control/PaintFrame.h"
#include "Window/ProgramWindow.h"
#include "Window/StyleBrushList.h"
#include "Window/WindowMouseService.h"

namespace Control {

using Window::StyleBrushList;

// hexadecimal digits only: a letter beyond f is no colour
const wchar_t* const ButtonInputControl::kHexColorPattern = L"^([0-9a-fA-F]{6}|)$";

ButtonInputControl::ButtonInputControl(Window::WindowControl* parent, int x, int w)
    : WindowControlRenderTarget(parent, x, 0, w, 0), format(&(*fontList)[Resource::TextFormatList::EditControl]),
      inner(container->owner, 0, 0, priority, &visible, &full)
{
  inner.local = full;
  button = std::make_unique<Button>(this, &inner);
  edit = std::make_unique<Edit>(this, &inner);
  procMove();
}

ButtonInputControl::~ButtonInputControl()
{
  edit.reset();
  button.reset();
}

bool ButtonInputControl::matches(const std::wstring& text, std::wsmatch& m)
{
  if (!regex_ || compiledPattern_ != pattern) {
    regex_ = std::make_unique<std::wregex>(pattern, std::regex::ECMAScript);
    compiledPattern_ = pattern;
  }
  return std::regex_match(text, m, *regex_);
}

bool ButtonInputControl::setText(const std::wstring& text, bool copyToEntry, bool notify)
{
  std::wsmatch m;
  if (pattern.empty())
    valueText = text; // no pattern: every text is the value
  else if (matches(text, m))
    valueText = m.size() > 1 && m[1].matched ? m[1].str() : std::wstring();
  else
    valueText = defaultText;
  if (copyToEntry) {
    edit->text = QString::fromStdWString(valueText);
    edit->updateText();
    edit->updateScroll();
  }
  if (notify && onChange)
    onChange(this);
  return true;
}

void ButtonInputControl::entryChanged()
{
  if (!changing) {
    changing = true;
    if (onBeginChange)
      onBeginChange(this);
  }
  const std::wstring typed = edit->text.toStdWString();
  if (typed.empty() && !defaultText.empty())
    setText(defaultText, false, true);
  std::wsmatch m;
  if (!pattern.empty() && !matches(typed, m))
    return; // the entry keeps what was typed; the value waits for a valid text
  setText(typed, false, true);
}

void ButtonInputControl::endChange()
{
  if (!changing)
    return;
  changing = false;
  if (onEndChange)
    onEndChange(this);
}

void ButtonInputControl::setButtonEditMode(bool on)
{
  endChange();
  if (on) {
    button->hitTestable = false;
    edit->hitTestable = true;
    edit->text = QString::fromStdWString(valueText);
    edit->updateText();
    edit->anchor = edit->selectionStart = 0;
    edit->caret = edit->selectionEnd = int(edit->text.size());
    edit->updateScroll();
    edit->takeFocus(true);
  } else {
    button->hitTestable = true;
    edit->hitTestable = false;
    if (edit->focused)
      edit->setFocus(false);
  }
  edit->procPaint();
  button->procPaint();
}

void ButtonInputControl::procMove()
{
  inner.local = full;
  inner.layout();
}

void ButtonInputControl::procPaint()
{
  for (Window::WindowControl* c : std::vector<Window::WindowControl*>(inner.children))
    c->procPaint();
}

ButtonInputControl::Button::Button(ButtonInputControl* o, Window::ControlContainer* c)
    : ButtonControl(c, 0, 0, 0, 0), owner(o)
{}

void ButtonInputControl::Button::procLButtonDown(int, int) { owner->setButtonEditMode(true); }

void ButtonInputControl::Button::procPaint()
{
  PaintFrame f(*this);
  if (!f)
    return;
  if (!enabled) {
    render.fillRect(0, 0, float(f.w), float(f.h), brushes->get(StyleBrushList::Grouping));
    return;
  }
  const int body = pressed   ? StyleBrushList::BorderFocus
                   : hovered ? StyleBrushList::ButtonBodyHover
                             : StyleBrushList::ButtonBody;
  render.fillRect(0, 0, float(f.w), float(f.h), brushes->get(body));
  const std::wstring& shown = owner->valueText.empty() ? owner->emptyText : owner->valueText;
  const QSizeF size = owner->format->getSize(QString::fromStdWString(shown));
  render.drawText(shown, owner->format->font(), brushes->get(StyleBrushList::Text),
                  (f.w - int(std::ceil(size.width()))) / 2, (f.h - int(std::ceil(size.height()))) / 2, 0, 0);
}

ButtonInputControl::Edit::Edit(ButtonInputControl* o, Window::ControlContainer* c) : EditControl(c), owner(o)
{
  hitTestable = false;
  centerHorizontal = centerVertical = true;
  format = o->format;
  onChange = [this](EditControl*) { owner->entryChanged(); };
}

bool ButtonInputControl::Edit::procKeyDown(int key)
{
  if (key == Window::VK_RETURN || key == Window::VK_ESCAPE) {
    Window::ProgramWindow::discardCharMessages();
    setFocus(false);
    return true;
  }
  return EditControl::procKeyDown(key);
}

void ButtonInputControl::Edit::procKillFocus(Window::WindowMouse* next)
{
  EditControl::procKillFocus(next);
  owner->setButtonEditMode(false);
  if (mouse)
    mouse->requestedCursor = mouse->defaultCursor;
}

void ButtonInputControl::Edit::setGroupFocus(bool on)
{
  if (on)
    owner->setButtonEditMode(true);
  else if (focused)
    setFocus(false);
  else
    procKillFocus(nullptr);
}

} // namespace Control
