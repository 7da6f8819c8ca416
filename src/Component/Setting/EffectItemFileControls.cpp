/*
 * Builds the rows that choose a file, a scene or an entry of a list. The label opens a dialog or
 * menu and the value shows the current source; the choice passes to updateFile, chooseScene or
 * selectValue, and updateValue then shows what the item holds. Paths and scenes go through
 * writePath, which changes the focused object's item alone, while list values go through
 * applyValue, which also reaches the other selected objects. Where an item can hold several kinds
 * of source, choosing a file or a list value resets the fields of the others.
 */
#include "Component/Setting/EffectItemFileControls.h"

#include <QString>
#include <algorithm>

#include "Component/Setting/SettingComponent.h"
#include "Dialog/FileDialog.h"
#include "Dialog/ToolTip.h"
#include "Edit/Project.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectEvent.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Plugin/InputService.h"
#include "System/FileName.h"
#include "Window/ListBox.h"
#include "Window/PopupMenu.h"
#include "Window/StyleBitmapList.h"
#include "Window/Translate.h"

namespace Component {

std::wstring fileNameOf(const std::wstring& path)
{
  // Both kinds of slash count: "C:\a/b.png" gives "b.png". A path without a slash comes back
  // whole, and one that ends in a slash gives an empty name.
  const size_t slash = path.find_last_of(L"/\\");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

namespace {

// The common write of a path: one step of the focused object's item.
template <class Control, class Write>
void writePath(Control& control, Write write, bool notify, const std::function<void(Edit::UpdateSection&)>& after = {})
{
  // Without an edit service the write is dropped and the item keeps its value.
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return;
  Edit::UpdateSection section(*edit);
  control.markEdited(section);
  section.beginUndoStep();
  // The effect is recorded before write runs, so the undo step holds the old value.
  if (Undo::UndoService* undo = edit->getUndoService())
    undo->pushEffectUpdate(*control.effect);
  write();
  if (notify)
    Effect::EffectBase::notifyItemChange(&section, control.object().get(), *control.effect, *control.item);
  // The after hook runs once the item has its new value and while the section is still open, so it
  // can still set refresh flags.
  if (after)
    after(section);
  control.updateValue();
}

} // namespace

EffectItemFileControl::EffectItemFileControl(Window::ControlContainer* parent,
                                             const std::shared_ptr<Effect::EffectBase>* e, Effect::EffectItem& it)
    : EffectItemControl(parent, e, it, rowHeight())
{
  label = std::make_unique<Control::TextIconButtonControl>(inner.get(), headerWidth, item->getShownName());
  label->onClick = [this](Control::ButtonControl*) {
    // The dialog starts from the item's current path. If it returns false, nothing is written.
    std::wstring path = item->path;
    if (Dialog::showOpenFileDialog(path, item->filter))
      updateFile(path);
  };
  value = std::make_unique<Control::TextClearButtonControl>(inner.get(), headerWidth + marginWidth);
  value->onHover = [this] { procMouseHover(); };
  // The clear button shows only while there is a path to clear. Clearing goes through updateFile
  // with an empty path, so it is an undo step like any other choice.
  value->showPredicate = [this] { return !item->path.empty(); };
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
  // An item may bring its own text for the empty state; the general one is used when it has none.
  value->text = !item->path.empty() ? fileNameOf(item->path)
                                    : Window::translate("Effect", item->emptyText ? item->emptyText : L"未選択");
  value->procPaint();
}

void EffectItemFileControl::updateFile(const std::wstring& path)
{
  writePath(
      *this,
      [&] {
        // The variables are expanded in a copy, as the parameter is const, and the item receives
        // the expanded path.
        std::wstring expanded = path;
        System::FileName::expandVariable(expanded);
        item->choosePath(expanded);
      },
      true);
}

void EffectItemFileControl::setPopupCallback(EffectItemBaseControl& row)
{
  EffectItemBaseControl* r = &row; // the callback lives in the row
  row.hoverCallback = [r] {
    // The effect is read at each hover, not when the callback is set. The local shared pointers
    // keep the effect and the object alive until the event has been handled.
    const std::shared_ptr<Effect::EffectBase> effect = r->effect ? *r->effect : nullptr;
    if (!effect)
      return;
    const std::shared_ptr<Edit::Object> object = r->object();
    Effect::EffectEvent event;
    event.code = Effect::kShowFilePath;
    event.object = object.get();
    event.effect = effect;
    effect->itemEvent(event);
  };
}

void EffectItemFileControl::setYUVButton(Effect::EffectItemYUV& yuv, bool rangeFixed)
{
  if (bitmaps)
    label->iconBitmap = &bitmaps->get(Window::StyleBitmapList::Gear);
  label->iconToolTip = L"YUVの設定";
  // This local name hides the row's own item: the menu edits the YUV item, not the file item. yuv
  // must live as long as the effect, since only its address is kept.
  Effect::EffectItemYUV* item = &yuv;
  label->onIconClick = [this, item, rangeFixed](Control::TextIconButtonControl*) {
    if (*effect)
      showYUVMenu(*effect, *item, rangeFixed);
  };
  label->procMove();
  label->procPaint();
}

// Works from its arguments and the setting window's target, not from the row's own item.
void EffectItemFileControl::showYUVMenu(const std::shared_ptr<Effect::EffectBase>& effect, Effect::EffectItemYUV& yuv,
                                        bool rangeFixed)
{
  // The choice writes into the focused object's effect, which may have gone while the menu was open.
  auto choose = [effect, item = &yuv](bool range, int value) {
    Edit::EditService* edit = Edit::EditService::Get();
    SettingComponent* window = SettingComponent::getPointer();
    const std::shared_ptr<Edit::Object> target = window ? window->target : nullptr;
    // The write goes ahead only if the window's target still has this effect in its chain. The
    // captured shared pointer keeps the effect alive but does not show that it is still in use.
    if (!edit || !target || std::find(target->chain.begin(), target->chain.end(), effect) == target->chain.end())
      return;
    Edit::UpdateSection section(*edit);
    section.notifyObjectEdited = true;
    section.editedObject = target;
    section.beginUndoStep();
    if (Undo::UndoService* undo = edit->getUndoService())
      undo->pushEffectUpdate(effect);
    (range ? item->range : item->conversion) = value;
  };
  Window::PopupMenu menu;
  {
    Window::BaseMenu space(menu, L"YUV色空間");
    // The automatic entry takes index 0, so the table names are stored from 1: the first name
    // returned by getTableNames is written as conversion 1.
    std::vector<std::wstring> names = {L"自動"};
    for (const std::string& name : Effect::EffectItemYUV::getTableNames())
      names.push_back(QString::fromStdString(name).toStdWString());
    for (size_t i = 0; i < names.size(); ++i) {
      const int index = int(i);
      space.insertItem(names[i], [choose, index] { choose(false, index); })
          .setRadioType()
          .setChecked(yuv.conversion == index);
    }
  }
  {
    Window::BaseMenu range(menu, L"YUVレンジ");
    range.insertItem(L"Limited", [choose] { choose(true, 0); }).setRadioType().setChecked(yuv.range == 0);
    range.insertItem(L"Full", [choose] { choose(true, 1); }).setRadioType().setChecked(yuv.range == 1);
    // A fixed range greys the whole sub-menu, so it cannot be changed here.
    if (rangeFixed)
      if (QAction* action = range.menu->menuAction())
        action->setEnabled(false);
  }
  menu.show();
}

EffectItemComboFileControl::EffectItemComboFileControl(Window::ControlContainer* parent,
                                                       const std::shared_ptr<Effect::EffectBase>* e,
                                                       Effect::EffectItem& it)
    : EffectItemControl(parent, e, it, rowHeight())
{
  label = std::make_unique<Control::TextButtonControl>(inner.get(), 0, 0, headerWidth, 0, 0);
  label->text = item->getShownName();
  label->toolTip = L"ファイルから選択";
  label->onClick = [this](Control::ButtonControl*) {
    std::wstring path = item->path;
    if (Dialog::showOpenFileDialog(path, item->filter))
      updateFile(path);
  };
  value = std::make_unique<Control::TextButtonWheelControl>(inner.get(), headerWidth + marginWidth, 0, 0, 0, 1);
  value->onClick = [this](Control::ButtonControl*) {
    // An item without options has no list to open, so the press does nothing.
    if (item->options)
      showChoices(*value, *item->options, item->choice, this, [this](int v) { selectValue(v); });
  };
  bindChoiceWheel(*value, this);
  updateValue();
}

EffectItemComboFileControl::~EffectItemComboFileControl()
{
  // The open list calls back into this row through a captured pointer, so it must be hidden before
  // the row goes. A list opened for another owner is left alone.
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
        // An empty path leaves both the path and the choice as they are.
        if (path.empty())
          return;
        std::wstring expanded = path;
        System::FileName::expandVariable(expanded);
        item->path = expanded;
        // A choice of -1 means that the file is the source. selectValue does the reverse and
        // clears the path.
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
    // The check is made for each item against its own options. With options 0, 1 and 2, a value of
    // 7 becomes 0; without options the value is taken as it is.
    it.choice = !it.options || it.options->hasValue(v) ? v : it.options->smallestValue();
  });
  updateValue();
}

std::vector<std::pair<int, std::wstring>> offeredScenes()
{
  std::vector<std::pair<int, std::wstring>> list;
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return list;
  // With no current scene -1 is used, so that only the scene with id 0 is left out. With scenes 0,
  // 1, 2 and 3 and scene 2 current, the list holds 1 and 3.
  const int current = edit->getCurrentScene() ? edit->getCurrentScene()->id : -1;
  for (const auto& scene : edit->getProject().getSceneList())
    if (scene->id != 0 && scene->id != current)
      list.emplace_back(scene->id, edit->getSceneName(scene->id));
  return list;
}

namespace {

std::wstring sceneText(int id)
{
  Edit::EditService* edit = Edit::EditService::Get();
  std::wstring name = edit ? edit->getSceneName(id) : std::wstring();
  // A scene without a name, or a missing edit service, gives the default name made from the id.
  return name.empty() ? Edit::Scene::makeDefaultName(id) : name;
}

// The sub-menu "シーン" of the scenes offered, the item's own checked.
template <class Choose>
void appendSceneMenu(Window::BaseMenu& menu, int current, Choose choose)
{
  const auto scenes = offeredScenes();
  Window::BaseMenu sub(menu, Window::translateMenu(L"シーン"));
  for (const auto& [id, name] : scenes) {
    // The id is copied into a plain variable because a lambda cannot capture a structured binding
    // before C++20.
    const int sceneId = id;
    sub.insertItem(name, [choose, sceneId] { choose(sceneId); }).setChecked(id == current);
  }
  // With no scene to offer, the sub-menu stays visible but greyed.
  if (scenes.empty())
    if (QAction* action = sub.menu->menuAction())
      action->setEnabled(false);
}

std::wstring imageFilter()
{
  // Without the input service the filter is empty.
  Plugin::InputService* input = Plugin::InputService::Get();
  return input ? input->getImageFilter() : L"";
}

std::wstring movieFilter()
{
  Plugin::InputService* input = Plugin::InputService::Get();
  return input ? input->getVideoFilter() : L"";
}

} // namespace

EffectItemMediaFileControl::EffectItemMediaFileControl(Window::ControlContainer* parent,
                                                       const std::shared_ptr<Effect::EffectBase>* e,
                                                       Effect::EffectItem& it)
    : EffectItemControl(parent, e, it, rowHeight())
{
  label = std::make_unique<Control::TextIconButtonControl>(inner.get(), headerWidth, item->getShownName());
  label->toolTip = L"ファイル・シーンから選択";
  label->onClick = [this](Control::ButtonControl*) {
    Window::PopupMenu menu;
    // The filter is fetched only when an entry is chosen. Each entry holds its own copy of this
    // helper.
    auto open = [this](std::wstring filter) {
      std::wstring path = item->path;
      if (Dialog::showOpenFileDialog(path, filter))
        updateFile(path);
    };
    menu.insertItem(Window::translateMenu(L"画像ファイルから選択"), [open] { open(imageFilter()); });
    menu.insertItem(Window::translateMenu(L"動画ファイルから選択"), [open] { open(movieFilter()); });
    menu.insertSeparator();
    appendSceneMenu(menu, item->scene, [this](int id) { chooseScene(id); });
    menu.show();
  };
  value = std::make_unique<Control::TextClearButtonControl>(inner.get(), headerWidth + marginWidth);
  value->onHover = [this] { procMouseHover(); };
  // Either a path or a scene counts as a source, and here scene 0 counts too, as only negative ids
  // mean none.
  value->showPredicate = [this] { return !item->path.empty() || item->scene >= 0; };
  value->onClear = [this] { updateFile(L""); };
  updateValue();
}

EffectItemMediaFileControl::~EffectItemMediaFileControl()
{
  value.reset();
  label.reset();
}

void EffectItemMediaFileControl::updateValue()
{
  // The path takes precedence, and the scene is shown only when the path is empty.
  if (!item->path.empty())
    value->text = fileNameOf(item->path);
  else if (item->scene >= 0)
    value->text = sceneText(item->scene);
  else
    value->text = Window::translate("Effect", L"未選択");
  value->procPaint();
}

void EffectItemMediaFileControl::updateFile(const std::wstring& path)
{
  writePath(
      *this,
      [&] {
        std::wstring expanded = path;
        System::FileName::expandVariable(expanded);
        // Unlike the combo row, an empty path is written too. The clear button relies on this: it
        // leaves neither a path nor a scene.
        item->path = expanded;
        item->scene = -1;
        item->frames = 0;
      },
      true);
}

void EffectItemMediaFileControl::chooseScene(int id)
{
  writePath(
      *this, [&] { item->setScene(id); }, true);
}

EffectItemMaskSelectControl::EffectItemMaskSelectControl(Window::ControlContainer* parent,
                                                         const std::shared_ptr<Effect::EffectBase>* e,
                                                         Effect::EffectItem& it)
    : EffectItemControl(parent, e, it, rowHeight())
{
  label = std::make_unique<Control::TextButtonControl>(inner.get(), 0, 0, headerWidth, 0, 0);
  label->text = item->getShownName();
  label->toolTip = L"ファイル・シーンから選択";
  label->onClick = [this](Control::ButtonControl*) {
    Window::PopupMenu menu;
    menu.insertItem(Window::translateMenu(L"ファイルから選択"), [this] {
      std::wstring path = item->source;
      if (Dialog::showOpenFileDialog(path, imageFilter()))
        updateFile(path);
    });
    menu.insertSeparator();
    appendSceneMenu(menu, item->scene, [this](int id) { chooseScene(id); });
    menu.show();
  };
  value = std::make_unique<Control::TextButtonWheelControl>(inner.get(), headerWidth + marginWidth, 0, 0, 0, 1);
  value->onClick = [this](Control::ButtonControl*) {
    if (item->figures)
      showChoices(*value, *item->figures, item->figure, this, [this](int v) { selectValue(v); });
  };
  bindChoiceWheel(*value, this);
  // The flag is brought in line with the item while the row is being built. No section is passed,
  // so no rebuild is requested from here.
  companionRule(nullptr);
  updateValue();
}

EffectItemMaskSelectControl::~EffectItemMaskSelectControl()
{
  if (Window::ListBox::isOpenFor(this))
    Window::ListBox::hide();
  value.reset();
  label.reset();
}

void EffectItemMaskSelectControl::companionRule(Edit::UpdateSection* section)
{
  // Keeps the hasControl flag of the linked check item at 1 while a scene is the source and at 0
  // otherwise. An item without a companion needs nothing.
  Effect::EffectItemCheck* companion = item->fitScene;
  const uint8_t shown = item->scene >= 0 ? 1 : 0;
  // The early return for an unchanged flag means that switching between two figures, or from one
  // scene to another, does not rebuild the settings.
  if (!companion || companion->hasControl == shown)
    return;
  companion->hasControl = shown;
  if (!section)
    return;
  // A changed flag alters which rows the block needs, so the settings are rebuilt and the
  // dependent windows refreshed.
  section->rebuildSetting = true;
  section->refreshTimeSetting = true;
  section->refreshColorSetting = true;
  section->refreshTextSetting = true;
}

void EffectItemMaskSelectControl::updateValue()
{
  // The scene is tested first, then a negative figure means a file, and otherwise the figure's
  // name is shown. A figure that is not in the list gives an empty text.
  if (item->scene >= 0) {
    value->text = sceneText(item->scene);
  } else if (item->figure < 0) {
    value->text = fileNameOf(item->source);
  } else {
    const std::wstring* name = item->figures ? item->figures->findName(item->figure) : nullptr;
    value->text = name ? Window::translate("Effect", *name) : std::wstring();
  }
  value->procPaint();
}

void EffectItemMaskSelectControl::updateFile(const std::wstring& path)
{
  writePath(
      *this,
      [&] {
        if (path.empty())
          return;
        std::wstring expanded = path;
        System::FileName::expandVariable(expanded);
        item->source = expanded;
        // Both other sources are reset, or updateValue would go on showing the scene or figure
        // instead of the file.
        item->figure = -1;
        item->scene = -1;
      },
      false, [this](Edit::UpdateSection& section) { companionRule(&section); });
}

void EffectItemMaskSelectControl::selectValue(int v)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return;
  Edit::UpdateSection section(*edit);
  applyValue(section, [v](Effect::EffectItemMaskSelect& it) {
    it.source.clear();
    it.scene = -1;
    // An unknown figure falls back to the smallest value of that item's own list, as in the combo
    // row.
    it.figure = !it.figures || it.figures->hasValue(v) ? v : it.figures->smallestValue();
  });
  // This must follow applyValue, which resets the scene that the rule reads, and must come before
  // the section closes.
  companionRule(&section);
  updateValue();
}

void EffectItemMaskSelectControl::chooseScene(int id)
{
  writePath(
      *this, [&] { item->setScene(id); }, false, [this](Edit::UpdateSection& section) { companionRule(&section); });
}

EffectItemSceneControl::EffectItemSceneControl(Window::ControlContainer* parent,
                                               const std::shared_ptr<Effect::EffectBase>* e, Effect::EffectItem& it)
    : EffectItemControl(parent, e, it, rowHeight())
{
  label = std::make_unique<Control::TextButtonControl>(inner.get(), 0, 0, headerWidth, 0, 0);
  label->text = item->getShownName();
  label->onClick = [this](Control::ButtonControl*) {
    const auto scenes = offeredScenes();
    // With no other scene there is nothing to list, so a tooltip is shown for 3000 ms instead of
    // an empty menu.
    if (scenes.empty()) {
      Dialog::showToolTipAtCursor(L"シーンを追加すると表示されます", 3000);
      return;
    }
    Window::PopupMenu menu;
    for (const auto& [id, name] : scenes) {
      const int sceneId = id;
      menu.insertItem(name, [this, sceneId] { chooseScene(sceneId); }).setChecked(id == item->value);
    }
    menu.show();
  };
  // a label: takes no input, the mouse over it is over the row
  value = std::make_unique<Control::TextControl>(inner.get(), headerWidth + marginWidth, 0, 0, 0, L"", 0);
  updateValue();
}

EffectItemSceneControl::~EffectItemSceneControl()
{
  value.reset();
  label.reset();
}

void EffectItemSceneControl::updateValue()
{
  // In this item 0 means that no scene is chosen, whereas the media and mask rows use a negative
  // id. It cannot clash with a choice, as offeredScenes leaves out id 0.
  value->text = item->value == 0 ? Window::translate("Effect", L"未選択") : sceneText(item->value);
  value->procPaint();
}

void EffectItemSceneControl::chooseScene(int id)
{
  writePath(
      *this, [&] { item->value = id; }, true);
}

} // namespace Component
