/*
 * Carries text both ways between an edit field and its item, for a one-line row and a multi-row
 * editor. Typing runs apply, which opens an update section and an undo step and records the effect
 * before it writes the new text. In the other direction updateValue copies the item's text into
 * the field when the two differ. The multi-row editor also brackets each write with its burst
 * object and handles the two undo keys itself.
 */
#include "Component/Setting/EffectItemTextControls.h"

#include "Dialog/ToolTip.h"
#include "Window/Shortcut.h"
#include "Window/Style.h"

namespace Component {

bool handleTextUndoKey(int key, const Effect::EffectItem* item)
{
  Window::Shortcut* shortcut = Window::Shortcut::Get();
  // Without a shortcut table the code is 0, which matches neither key, so the function returns
  // false.
  const int code = shortcut ? shortcut->getDefaultCode(key) : 0;
  Undo::UndoService* undo = Undo::UndoService::Get();
  // 0x5A is the key Z; the high byte is 0x40 for Ctrl and 0x60 for Ctrl with Shift.
  if (code == 0x405A) {
    if (undo)
      undo->undoText(item);
    return true;
  }
  if (code == 0x605A) {
    if (undo)
      undo->redoText(item);
    return true;
  }
  return false;
}

EffectItemStringControl::EffectItemStringControl(Window::ControlContainer* parent,
                                                 const std::shared_ptr<Effect::EffectBase>* e, Effect::EffectItem& it)
    : EffectItemControl(parent, e, it, rowHeight())
{
  label = std::make_unique<Control::TextControl>(inner.get(), 0, 0, headerWidth, 0, item->getShownName(), 0);
  edit = std::make_unique<Control::EditControl>(inner.get(), headerWidth + marginWidth, 0);
  edit->filter = L"[^\\r\\n]";
  edit->centerVertical = true;
  edit->onChange = [this](Control::EditControl*) { apply(); };
  updateValue();
}

EffectItemStringControl::~EffectItemStringControl()
{
  edit.reset();
  label.reset();
}

void EffectItemStringControl::updateValue()
{
  const QString text = QString::fromStdWString(item->text);
  // After apply the item already equals the field, so a refresh during typing leaves the field
  // untouched.
  if (edit->text == text)
    return;
  edit->text = text;
  edit->updateText();
  edit->procPaint();
}

void EffectItemStringControl::apply()
{
  Edit::EditService* service = Edit::EditService::Get();
  if (!service)
    return;
  Edit::UpdateSection section(*service);
  markEdited(section);
  section.beginUndoStep();
  // The effect is recorded while item->text is still the old text; after the assignment there
  // would be nothing left to go back to.
  if (Undo::UndoService* undo = service->getUndoService())
    undo->pushEffectUpdate(*effect);
  item->text = edit->text.toStdWString();
}

EffectItemTextControl::EffectItemTextControl(Window::ControlContainer* parent,
                                             const std::shared_ptr<Effect::EffectBase>* e, Effect::EffectItem& it)
    : EffectItemControl(parent, e, it, rowHeight() * kRows)
{
  const int bar = Window::Style::scrollBarSize;
  edit = std::make_unique<Control::EditControl>(inner.get(), 0, -bar);
  edit->filter = L"[^\\uFE00-\\uFE0F]";
  edit->onChange = [this](Control::EditControl*) { apply(); };
  edit->onKey = [this](int k) { return key(k); };
  edit->onHover = [this] { Dialog::showToolTipAtCursor(item->getShownName(), -1); };
  // The scroll bar takes a plain pointer to the editor, so it is created after the editor and
  // destroyed before it.
  scrollBar = std::make_unique<Control::EditScrollBarControl>(inner.get(), edit.get(), -bar, bar);
  updateValue();
}

EffectItemTextControl::~EffectItemTextControl()
{
  scrollBar.reset();
  edit.reset();
}

void EffectItemTextControl::updateValue()
{
  // contents, not lengths: an undo of a change of the same length must show
  const QString text = QString::fromStdWString(item->text);
  if (edit->text == text)
    return;
  edit->text = text;
  edit->updateText();
}

void EffectItemTextControl::procPaint()
{
  // Every paint compares the texts first, so a change made elsewhere shows with the next paint.
  // That is why updateValue does not repaint here.
  updateValue();
  EffectItemBaseControl::procPaint();
}

bool EffectItemTextControl::key(int k)
{
  if (!handleTextUndoKey(k, item))
    return false;
  // The burst ends so that typing after an undo is not joined to the typing before it.
  burst_.end();
  updateValue();
  edit->procPaint();
  return true;
}

void EffectItemTextControl::apply()
{
  Edit::EditService* service = Edit::EditService::Get();
  if (!service)
    return;
  burst_.beforeChange(*item);
  {
    Edit::UpdateSection section(*service);
    markEdited(section);
    section.refreshTextSetting = true;
    section.beginUndoStep();
    if (Undo::UndoService* undo = service->getUndoService())
      undo->pushEffectUpdate(*effect);
    // UTF-16 of the editor to the item's wide text: surrogate pairs become one character
    item->text = edit->text.toStdWString();
    // The notification follows the assignment, so the effect sees the new text, and it still needs
    // the open section. The section closes before the burst's afterChange runs.
    Effect::EffectBase::notifyItemChange(&section, object().get(), *effect, *item);
  }
  burst_.afterChange(*effect, *item);
}

} // namespace Component
