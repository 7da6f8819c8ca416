/*
 * Turns a pick from a list or a popup menu into the stored value of a select item and keeps the
 * button's text in step with it. Both row types hand the pick to applySelectPick, which opens an
 * update section, writes the value through selectChoice and shows the row again. The drop-down is
 * the static Window::ListBox, so a row passes its own address as owner, and that address decides
 * whether a wheel turn or a close concerns it.
 */
#include "Component/Setting/EffectItemSelectControl.h"

#include <QString>

#include "Window/ListBox.h"
#include "Window/PopupMenu.h"
#include "Window/Translate.h"

namespace Component {

int32_t selectChoice(const Effect::EffectItemSelect& item, int32_t value)
{
  // Without an options list there is nothing to check against, so the value passes unchanged.
  if (!item.options || item.options->hasValue(value))
    return value;
  return item.options->smallestValue();
}

std::wstring choiceName(const Effect::EffectItemSelect& item)
{
  // A value that is no choice, or an item without options, ends as an empty text and leaves the
  // button blank.
  const std::wstring* name = item.options ? item.options->findName(item.value) : nullptr;
  return name ? Window::translate("Effect", *name) : std::wstring();
}

void showChoices(Control::TextButtonWheelControl& button, const Effect::EffectItemSelect::SharedList& options,
                 int current, const void* owner, const std::function<void(int)>& choose)
{
  Window::ListBox::initialize();
  // selected is a position, not a value: with choices 3, 5, 9 and current 5 it becomes 1. It stays
  // -1 when no choice matches.
  int index = 0, selected = -1;
  for (const auto& [v, name] : options.getItems()) {
    const int value = v;
    Window::ListBox::addItem(QString::fromStdWString(Window::translate("Effect", name)),
                             [choose, value] { choose(value); });
    if (value == current)
      selected = index;
    ++index;
  }
  Window::ListBox::setInitialSelection(selected);
  const Window::Rect& r = button.full;
  Window::ListBox::show(button.window, r.x, r.y, r.width, r.height, owner);
}

void bindChoiceWheel(Control::TextButtonWheelControl& button, const void* owner)
{
  button.wheelPredicate = [owner](Control::TextButtonWheelControl*) { return Window::ListBox::isOpenFor(owner); };
  button.onWheel = [](Control::TextButtonWheelControl*, int delta) {
    // Just the sign of delta counts: a positive turn moves one entry up, anything else one entry
    // down.
    Window::ListBox::moveSelection(delta > 0 ? -1 : 1);
  };
}

template <class T>
void EffectItemSelectBase<T>::showChoiceList()
{
  if (!valueButton || !selectItem || !selectItem->options)
    return;
  // The entries capture this row, which is why closeChoiceList has to run before the row is
  // destroyed.
  showChoices(*valueButton, *selectItem->options, selectItem->value, this, [this](int v) { selectValue(v); });
}

template <class T>
std::unique_ptr<Control::TextButtonWheelControl> EffectItemSelectBase<T>::makeValueButton(Window::WindowControl* inner,
                                                                                          int x, T* item)
{
  auto button = std::make_unique<Control::TextButtonWheelControl>(inner, x, 0, 0, 0, 1);
  // The caller owns the button; this plain pointer is valid as long as the caller keeps it.
  valueButton = button.get();
  selectItem = item;
  button->onClick = [this](Control::ButtonControl*) { showChoiceList(); };
  bindChoiceWheel(*button, this);
  return button;
}

template <class T>
void EffectItemSelectBase<T>::closeChoiceList()
{
  if (Window::ListBox::isOpenFor(this))
    Window::ListBox::hide();
}

// The template bodies are in this source file, so a use with another item type needs its own
// instantiation here or it will not link.
template class EffectItemSelectBase<Effect::EffectItemSelect>;

EffectItemSelectControl::EffectItemSelectControl(Window::ControlContainer* parent,
                                                 const std::shared_ptr<Effect::EffectBase>* e, Effect::EffectItem& it)
    : EffectItemControl(parent, e, it, rowHeight())
{
  label = std::make_unique<Control::TextControl>(inner.get(), 0, 0, headerWidth, 0, item->getShownName(), 0);
  value = makeValueButton(inner.get(), headerWidth + marginWidth, item);
  updateValue();
}

EffectItemSelectControl::~EffectItemSelectControl()
{
  // The list goes first, while the row its entries call is still whole.
  closeChoiceList();
  value.reset();
  label.reset();
}

void EffectItemSelectControl::updateValue()
{
  value->text = choiceName(*item);
  value->procPaint();
}

void applySelectPick(EffectItemControl<Effect::EffectItemSelect>& control, int v)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return;
  Edit::UpdateSection section(*edit);
  // The check runs inside the callback, against the options of the item being written: a pick of 7
  // is stored as 7 where 7 is a choice and becomes the smallest choice where it is not.
  control.applyValue(section, [v](Effect::EffectItemSelect& it) { it.value = selectChoice(it, v); });
  control.updateValue();
}

void EffectItemSelectControl::selectValue(int v) { applySelectPick(*this, v); }

EffectItemSelectButtonControl::EffectItemSelectButtonControl(Window::ControlContainer* parent,
                                                             const std::shared_ptr<Effect::EffectBase>* e,
                                                             Effect::EffectItem& it)
    : EffectItemControl(parent, e, it, rowHeight())
{
  // The base holds the item as a plain select item; the left and right share exist on the derived
  // type alone, hence the cast.
  if (auto* b = dynamic_cast<Effect::EffectItemSelectButton*>(item))
    setShare(b->left, b->right);
  button = std::make_unique<Control::TextButtonControl>(inner.get(), 0, 0, 0, 0, 0);
  button->onClick = [this](Control::ButtonControl*) {
    if (!item->options)
      return;
    Window::PopupMenu menu;
    for (const auto& [v, name] : item->options->getItems()) {
      const int value = v;
      menu.insertItem(Window::translate("Effect", name), [this, value] { selectValue(value); })
          .setChecked(value == item->value);
    }
    menu.show();
  };
  updateValue();
}

EffectItemSelectButtonControl::~EffectItemSelectButtonControl() { button.reset(); }

void EffectItemSelectButtonControl::updateValue()
{
  button->text = choiceName(*item);
  button->procPaint();
}

void EffectItemSelectButtonControl::selectValue(int v) { applySelectPick(*this, v); }

} // namespace Component
