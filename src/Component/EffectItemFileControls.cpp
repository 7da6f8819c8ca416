/*
 * Setting rows for items that hold a file path: one with a file button and a clear button, the
 * other with a list of choices beside the file dialog. Paths from the dialog or the clear button
 * pass through updateFile and writePath, which wrap the change in an undo step, announce it and
 * reload the shown text. A list choice goes through selectValue and applyValue instead. In the
 * combo row a path and a choice replace each other: setting one resets the other.
 */
#include "Component/EffectItemFileControls.h"

#include <QString>

#include "Dialog/FileDialog.h"
#include "System/FileName.h"
#include "Window/ListBox.h"
#include "Window/Translate.h"

namespace Component {

// Cuts after the last separator of either kind: "a/b\c.png" gives "c.png". A path without a
// separator comes back whole, and one that ends in a separator gives an empty name.
std::wstring fileNameOf(const std::wstring& path)
{
  const size_t slash = path.find_last_of(L"/\\");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

namespace {

// The common write of a path: one step of the focused object's item.
template <class Control, class Write>
void writePath(Control& control, Write write, bool notify)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return;
  Edit::UpdateSection section(*edit);
  control.markEdited(section);
  // The step is opened and the effect recorded before write() runs, so that undo restores the old
  // path.
  section.beginUndoStep();
  if (Undo::UndoService* undo = edit->getUndoService())
    undo->pushEffectUpdate(*control.effect);
  write();
  if (notify)
    Effect::EffectBase::notifyItemChange(&section, control.object().get(), *control.effect, *control.item);
  control.updateValue();
}

} // namespace

EffectItemFileControl::EffectItemFileControl(Window::ControlContainer* parent,
                                             const std::shared_ptr<Effect::EffectBase>* e, Effect::EffectItem& it)
    : EffectItemControl(parent, e, it, rowHeight())
{
  label = std::make_unique<Control::TextIconButtonControl>(inner.get(), headerWidth,
                                                           Window::translate("Effect", item->name));
  label->onClick = [this](Control::ButtonControl*) {
    // The dialog works on a copy, so the item keeps its path unless the dialog reports success.
    std::wstring path = item->path;
    if (Dialog::showOpenFileDialog(path, item->filter))
      updateFile(path);
  };
  value = std::make_unique<Control::TextClearButtonControl>(inner.get(), headerWidth + marginWidth);
  value->showPredicate = [this] { return !item->path.empty(); };
  // Clearing is an ordinary write of an empty path, so it can be undone like a file choice.
  value->onClear = [this] { updateFile(L""); };
  updateValue();
}

EffectItemFileControl::~EffectItemFileControl()
{
  value.reset();
  label.reset();
}

void EffectItemFileControl::updateValue()
{
  value->text = item->path.empty() ? Window::translate("Effect", L"未選択") : fileNameOf(item->path);
  value->procPaint();
}

void EffectItemFileControl::updateFile(const std::wstring& path)
{
  writePath(
      *this,
      [&] {
        // Variables are expanded before storing, so the item keeps the expanded path and not the
        // text passed in.
        std::wstring expanded = path;
        System::FileName::expandVariable(expanded);
        item->path = expanded;
      },
      true);
}

EffectItemComboFileControl::EffectItemComboFileControl(Window::ControlContainer* parent,
                                                       const std::shared_ptr<Effect::EffectBase>* e,
                                                       Effect::EffectItem& it)
    : EffectItemControl(parent, e, it, rowHeight())
{
  label = std::make_unique<Control::TextButtonControl>(inner.get(), 0, 0, headerWidth, 0, 0);
  label->text = Window::translate("Effect", item->name);
  label->toolTip = L"ファイルから選択";
  label->onClick = [this](Control::ButtonControl*) {
    std::wstring path = item->path;
    if (Dialog::showOpenFileDialog(path, item->filter))
      updateFile(path);
  };
  value = std::make_unique<Control::TextButtonWheelControl>(inner.get(), headerWidth + marginWidth, 0, 0, 0, 1);
  value->onClick = [this](Control::ButtonControl*) {
    if (!item->options)
      return;
    Window::ListBox::initialize();
    // selected stays -1 when no listed value equals the item's choice, as can happen after a file
    // was picked, which sets choice to -1.
    int index = 0, selected = -1;
    for (const auto& [v, name] : item->options->getItems()) {
      // A plain copy for the callback to capture by value, since the callback runs after the loop
      // has moved on.
      const int choice = v;
      Window::ListBox::addItem(QString::fromStdWString(Window::translate("Effect", name)),
                               [this, choice] { selectValue(choice); });
      if (choice == item->choice)
        selected = index;
      ++index;
    }
    Window::ListBox::setInitialSelection(selected);
    Window::ListBox::show(value->window, value->full.x, value->full.y, value->full.width, value->full.height, this);
  };
  // The wheel acts only while this row's own list is open; turning it up (positive delta) moves
  // the selection one entry back.
  value->wheelPredicate = [this](Control::TextButtonWheelControl*) { return Window::ListBox::isOpenFor(this); };
  value->onWheel = [](Control::TextButtonWheelControl*, int delta) {
    Window::ListBox::moveSelection(delta > 0 ? -1 : 1);
  };
  updateValue();
}

EffectItemComboFileControl::~EffectItemComboFileControl()
{
  // The list's entries call back into this row, so an open list has to close before the row is
  // gone.
  if (Window::ListBox::isOpenFor(this))
    Window::ListBox::hide();
  value.reset();
  label.reset();
}

void EffectItemComboFileControl::updateValue()
{
  value->text = Window::translate("Effect", item->getDisplayName());
  value->procPaint();
}

void EffectItemComboFileControl::updateFile(const std::wstring& path)
{
  writePath(
      *this,
      [&] {
        if (path.empty())
          return;
        std::wstring expanded = path;
        System::FileName::expandVariable(expanded);
        item->path = expanded;
        // Resets the list choice, so the item stands for the file rather than a listed entry.
        item->choice = -1;
      },
      true);
}

void EffectItemComboFileControl::selectValue(int v)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return;
  Edit::UpdateSection section(*edit);
  applyValue(section, [v](Effect::EffectItemComboFile& it) {
    it.path.clear();
    // A value the options don't contain falls back to the smallest: with 0, 2 and 5 on offer, 3
    // becomes 0. Without options the value is taken as it is.
    it.choice = !it.options || it.options->hasValue(v) ? v : it.options->smallestValue();
  });
  updateValue();
}

} // namespace Component
