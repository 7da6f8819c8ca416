/*
 * Hosts the text editor panel: a title bar above an editor with its scroll bar. The target follows
 * the focused object through focus and scene events, and refresh checks after updates that it
 * still exists before reloading its text. The panel also registers callbacks with the update
 * section and the edit command host, which call into this instance and are therefore cleared in
 * the destructor. While hidden, the panel holds no target.
 */
#include "Component/TextSetting/EffectTextSettingComponent.h"

#include "Edit/Command/EditCommandHost.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "Media/Draw/RenderTargetWindow.h"
#include "System/Exception.h"
#include "Window/BaseMenu.h"
#include "Window/ProgramWindow.h"
#include "Window/Style.h"
#include "Window/StyleBrushList.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace Component {
namespace {

constexpr Window::ClientPlacement kPlacement{0.0f, 0.5f, 0.5f, 1.0f, 3, false};

// Null without an edit service, a current scene or a focused object; callers treat these alike as
// nothing to edit.
std::shared_ptr<Edit::Object> focusedObject()
{
  Edit::EditService* edit = Edit::EditService::Get();
  return edit && edit->getCurrentScene() ? edit->getCurrentScene()->focusObject : nullptr;
}

} // namespace

EffectTextSettingComponent::EffectTextSettingComponent()
    : WindowClientRenderTarget(L"テキスト編集", "Window.setting.text", kPlacement, 1),
      titleHeight(Window::Style::settingItemHeight), controls(this, 0, 0, priority, &clientRect, &clientRect)
{
  // Binds the option to its key by address, so load can fill it in; the destructor has to release
  // that binding.
  section.addInt("ShowWindowFocusTextObject", &ShowWindowFocusTextObject, 0);
  section.load();
  takesWheel = true;
  title = std::make_unique<WindowTitleControl>(&controls, titleHeight, L"テキスト編集", nullptr);
  title->addCloseButton();
  area = std::make_unique<Control::LayoutControl>(&controls, 8, titleHeight + 8, -8, -8);
  const int bar = Window::Style::scrollBarSize;
  // The editor's right edge stops one bar width short, leaving that strip to the scroll bar.
  editor = std::make_unique<EffectTextSettingControl>(area.get(), 0, -bar);
  scrollBar = std::make_unique<Control::EditScrollBarControl>(area.get(), editor.get(), -bar, bar);
  if (eventService) {
    eventService->focusObject.add(eventOwner(), [this](const std::shared_ptr<Edit::Object>& o) { focusChanged(o); });
    // A scene change brings its own focused object, so the target is looked up again and not
    // carried over.
    eventService->sceneChanged.add(eventOwner(), [this](int) { focusChanged(focusedObject()); });
  }
  Edit::UpdateSection::panelRefresh().textSetting = [this](const Edit::UpdateSection& s) { refresh(s); };
  auto& hooks = Edit::EditCommandHost::hooks();
  // Applies the same test as getTextItem but needs no panel state, so it captures nothing.
  hooks.hasTextItem = [](const Edit::Object& object) {
    if (object.chain.empty() || std::wstring(object.chain.front()->displayName) != L"テキスト")
      return false;
    const auto& items = object.chain.front()->items;
    return std::any_of(items.begin(), items.end(),
                       [](const Effect::EffectItem* i) { return i->kind == Effect::EffectItemKind::Text; });
  };
  hooks.beginTextEditing = [this] { startEditing(); };
}

// The panel is shown first because setTarget finds nothing while it is hidden. Pending character
// messages are dropped before the editor takes the focus, so that they are not typed into the
// text.
void EffectTextSettingComponent::startEditing()
{
  if (isHidden() && service)
    service->showClient(this);
  setTarget(focusedObject());
  Window::ProgramWindow::discardCharMessages();
  editor->takeFocus(true);
  editor->procPaint();
}

EffectTextSettingComponent::~EffectTextSettingComponent()
{
  // this window's own keys die before the client's section writes them
  section.release({&ShowWindowFocusTextObject});
  Edit::UpdateSection::panelRefresh().textSetting = nullptr;
  auto& hooks = Edit::EditCommandHost::hooks();
  hooks.hasTextItem = nullptr;
  hooks.beginTextEditing = nullptr;
  // Children go before their parent: the scroll bar was built on the editor, and both live in
  // area.
  scrollBar.reset();
  editor.reset();
  area.reset();
  title.reset();
}

// Needs an existing instance and throws without one. The new instance is shown explicitly and
// picks up the focused object through procShow.
void EffectTextSettingComponent::recreateInstance()
{
  if (!getPointer())
    throw System::makeException("System::Singleton<class Component::EffectTextSettingComponent>::recreateInstance",
                                "singleton instance not created.");
  createInstance();
  getInstance().procShow(true);
}

// A hidden panel or an object without a text item clears the editor and gives it the grouping
// brush; a found item gives it the normal background.
void EffectTextSettingComponent::setTarget(const std::shared_ptr<Edit::Object>& object)
{
  const auto found = isHidden() ? SettingTarget<Effect::EffectItemText>{} : getTextItem(object);
  if (!found.item) {
    editor->clearTarget();
    if (render.window)
      editor->background = &render.window->brushes.get(Window::StyleBrushList::Grouping);
    title->procPaint();
    return;
  }
  editor->setTarget(found);
  if (render.window)
    editor->background = &render.window->brushes.get(Window::StyleBrushList::Background);
  title->procPaint();
}

void EffectTextSettingComponent::focusChanged(const std::shared_ptr<Edit::Object>& object)
{
  if (!isHidden()) {
    setTarget(object);
    return;
  }
  // A hidden panel opens by itself only if the option is on and the object has a text item;
  // otherwise the focus change is ignored.
  if (ShowWindowFocusTextObject && getTextItem(object).item && service)
    service->showClient(this);
}

void EffectTextSettingComponent::refresh(const Edit::UpdateSection&)
{
  title->updateTitle(); // the caption follows the language
  title->procPaint();
  if (!editor->hasTarget())
    return;
  const auto& t = editor->target;
  // A negative layer index is taken as an object no longer in place, so the target is dropped
  // before its chain is looked at.
  if (!t.object || t.object->layerIndex < 0) {
    editor->clearTarget();
    return;
  }
  const auto& chain = t.object->chain;
  // Compares pointers, so an effect replaced by an equal one also ends the editing of the old one.
  if (std::find(chain.begin(), chain.end(), t.effect) == chain.end()) {
    editor->clearTarget();
    return;
  }
  // Reached only when object and effect both still hold, so the item pointer can be read through
  // the effect.
  editor->loadText();
}

void EffectTextSettingComponent::procShow(bool show)
{
  // Set before the target changes, because setTarget asks whether the panel is hidden and would
  // otherwise clear the editor on showing.
  hide = show ? 0 : 1;
  updatePlacement(false);
  if (show)
    setTarget(focusedObject());
  else
    editor->clearTarget();
}

void EffectTextSettingComponent::procPaint()
{
  if (isHidden() || !render.window || !render.window->hasRenderTarget())
    return;
  Media::RenderTarget::DrawScope scope(render, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                                       clientRect.y + clientRect.height, true);
  render.fillBackground(render.window->brushes.get(Window::StyleBrushList::Background));
  // A copy of the list, so that children added or removed while painting do not disturb the loop.
  for (Window::WindowControl* c : std::vector<Window::WindowControl*>(controls.children))
    c->procPaint();
}

void EffectTextSettingComponent::procMove() { controls.layout(); }

void EffectTextSettingComponent::procMouseWheel(int x, int y, int delta)
{
  // Converts from panel to scroll bar coordinates, so the wheel scrolls from anywhere on the
  // panel. With the client at x 100 and the bar at x 400, a pointer at 310 becomes 10.
  scrollBar->procMouseWheel(x + clientRect.x - scrollBar->visible.x, y + clientRect.y - scrollBar->visible.y, delta);
}

void EffectTextSettingComponent::procMenu(Window::BaseMenu& menu)
{
  {
    // The inner block ends the submenu's lifetime before the common window entries are appended to
    // the parent menu.
    Window::BaseMenu options(menu, L"オプション");
    options
        .insertItem(L"テキストオブジェクトのフォーカス時にウィンドウを表示",
                    [this] { ShowWindowFocusTextObject = ShowWindowFocusTextObject ? 0 : 1; })
        .setChecked(ShowWindowFocusTextObject != 0);
  }
  appendWindowMenu(menu);
}

} // namespace Component
