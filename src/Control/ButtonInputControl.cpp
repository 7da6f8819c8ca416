/*
 * Keeps one text value and serves it through two children in a shared container: a button that
 * paints the value and an entry that edits it. A press on the button calls setButtonEditMode,
 * which opens the entry; its edits then pass through entryChanged, which tests the pattern, and
 * setText, which stores the value and calls onChange. The changing flag brackets a run of edits
 * between onBeginChange and onEndChange.
 */
#include "Control/ButtonInputControl.h"

#include <cmath>

#include "Control/PaintFrame.h"
#include "Window/StyleBrushList.h"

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

// Both children end here, while inner and the other members they point to are still whole.
ButtonInputControl::~ButtonInputControl()
{
  edit.reset();
  button.reset();
}

// The compiled regex is kept until pattern differs from the text it was built from, so assigning
// pattern is enough to switch. The results in m point into text, which must outlive them.
bool ButtonInputControl::matches(const std::wstring& text, std::wsmatch& m)
{
  if (!regex_ || compiledPattern_ != pattern) {
    regex_ = std::make_unique<std::wregex>(pattern, std::regex::ECMAScript);
    compiledPattern_ = pattern;
  }
  return std::regex_match(text, m, *regex_);
}

// With kHexColorPattern, "ff8000" becomes the value, an empty text gives an empty value and "ff80"
// gives defaultText. A match without a first group gives an empty value.
bool ButtonInputControl::setText(const std::wstring& text, bool copyToEntry, bool notify)
{
  std::wsmatch m;
  if (pattern.empty())
    valueText = text; // no pattern: every text is the value
  else if (matches(text, m))
    valueText = m.size() > 1 && m[1].matched ? m[1].str() : std::wstring();
  else
    valueText = defaultText;
  // Edits coming from the entry skip this, so the text being typed is not rewritten.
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

// A running change is ended before the switch in either direction, so onEndChange runs before the
// entry opens or closes.
void ButtonInputControl::setButtonEditMode(bool on)
{
  endChange();
  button->hitTestable = !on;
  if (on)
    edit->open(QString::fromStdWString(valueText), true);
  else
    edit->close();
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
  // emptyText only stands in on screen; valueText stays empty.
  const std::wstring& shown = owner->valueText.empty() ? owner->emptyText : owner->valueText;
  const QSizeF size = owner->format->getSize(QString::fromStdWString(shown));
  render.drawText(shown, owner->format->font(), brushes->get(StyleBrushList::Text),
                  (f.w - int(std::ceil(size.width()))) / 2, (f.h - int(std::ceil(size.height()))) / 2, 0, 0);
}

ButtonInputControl::Edit::Edit(ButtonInputControl* o, Window::ControlContainer* c) : EntryEditControl(c), owner(o)
{
  format = o->format;
  onChange = [this](EditControl*) { owner->entryChanged(); };
}

} // namespace Control
