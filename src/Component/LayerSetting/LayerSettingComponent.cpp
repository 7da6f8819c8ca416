/*
 * Edits the position offsets, volume, balance and lock of one layer. Events and showing the window
 * lead to updateTarget, which picks the layer and copies its values into the sliders; slider
 * callbacks go the other way and write into the layer inside an Edit::UpdateSection. The members
 * target and targetNumber belong together, and validTarget tests whether they still match the
 * scene. Code that writes has to get its layer from writableTarget, because target may be the
 * shared empty layer. The flag slideOpen_ links begin, change and end, so that a whole slide
 * becomes one undo step.
 */
#include "Component/LayerSetting/LayerSettingComponent.h"

#include <cmath>

#include "Component/Setting/SettingLayout.h"
#include "Control/SliderSetting.h"
#include "Edit/EditService.h"
#include "Edit/Layer.h"
#include "Edit/LayerEntry.h"
#include "Edit/LayerObjectManager.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Media/Draw/RenderTargetWindow.h"
#include "System/Exception.h"
#include "Undo/UndoService.h"
#include "Window/BaseMenu.h"
#include "Window/StyleBitmapList.h"
#include "Window/StyleBrushList.h"

namespace Component {
namespace {

constexpr Window::ClientPlacement kPlacement{0.0f, 0.0f, 0.3f, 0.3f, 3, false};

// Null when there is no edit service or no current scene. The raw pointer is fetched again for
// each use and not stored.
Edit::Scene* currentScene()
{
  Edit::EditService* edit = Edit::EditService::Get();
  return edit ? edit->getCurrentScene().get() : nullptr;
}

} // namespace

LayerSettingComponent::LayerSettingComponent()
    : WindowClientRenderTarget(L"レイヤー設定", "Window.layer.setting", kPlacement, 2),
      margin(layoutValue("SettingItemMarginWidth")), rowHeight(layoutValue("SettingItemHeight")),
      labelWidth(layoutValue("SettingItemHeaderWidth")), controls(this, 0, 0, priority, &clientRect, &clientRect)
{
  // The section holds the address of the member, and load fills it in. The destructor has to
  // release that address.
  section.addInt("ClickLayerChangeTarget", &ClickLayerChangeTarget, 0);
  section.load();
  // p is the distance between rows: with a height of 24 they start at 0, 26, 52 and 78.
  const int h = rowHeight, p = h + 2;
  title = std::make_unique<WindowTitleControl>(&controls, h, L"レイヤー設定", nullptr);
  title->addCloseButton();
  lockButton =
      title->addBitmapButton(render.window ? &render.window->bitmaps.get(Window::StyleBitmapList::Lock) : nullptr);
  lockButton->toolTip = L"レイヤーのロック";
  lockButton->onClick = [this](Control::ButtonControl*) { toggleLock(); };
  separator = std::make_unique<Control::RectControl>(&controls, 0, h, 0, 2);
  if (render.window)
    separator->fill = &render.window->brushes.get(Window::StyleBrushList::Background);
  rows = std::make_unique<Control::LayoutControl>(&controls, margin, margin + h + 2, -margin, -margin);
  const wchar_t* names[4] = {L"X", L"Y", L"音量", L"左右"};
  // One line for each Field value, in the order of the enum, handed to setRange as it stands.
  // Names, ranges, labels and sliders share this index, so a new field needs its place in each of
  // them.
  const double ranges[4][4] = {{0, -10000, 10000, 1}, {0, -10000, 10000, 1}, {100, 0, 1000, 0.1}, {0, -100, 100, 0.1}};
  const Control::SliderSetting& setting = Control::SliderSetting::get();
  // The four edit boxes share one vector through the pointer, so the first box also sees those
  // appended after it.
  std::shared_ptr<std::vector<Control::EditFocusGroup*>> chain =
      std::make_shared<std::vector<Control::EditFocusGroup*>>();
  for (int k = 0; k < 4; ++k) {
    labels[size_t(k)] = std::make_unique<Control::TextControl>(rows.get(), 0, k * p, labelWidth, h, names[k], 1);
    if (render.window)
      labels[size_t(k)]->background = &render.window->brushes.get(Window::StyleBrushList::ButtonBody);
    auto slider = std::make_unique<Control::SliderInputControl>(rows.get(), labelWidth + margin, k * p, h);
    slider->setRange(ranges[k][0], ranges[k][1], ranges[k][2], ranges[k][3]);
    slider->hideMouseWhileSliding = setting.SlideMouseHidden == 1;
    slider->showValueCursor = setting.SliderCursorHidden != 1;
    const Field field = Field(k);
    slider->onBeginChange = [this](Control::SliderInputControl*) { begin(); };
    slider->onChange = [this, field](Control::SliderInputControl*) { change(field); };
    slider->onEndChange = [this](Control::SliderInputControl*) { end(); };
    slider->edit->focusGroup = chain;
    chain->push_back(slider->edit.get());
    sliders[size_t(k)] = std::move(slider);
  }
  if (eventService) {
    eventService->cursorLayer.add(eventOwner(), [this](int) {
      // The option is read when the event arrives, so switching it in the menu works without
      // registering again.
      if (ClickLayerChangeTarget == 1) {
        updateTarget(true);
        procPaint();
      }
    });
    eventService->sceneChanged.add(eventOwner(), [this](int) {
      updateTarget(true);
      procPaint();
    });
    // Not forced: the chosen layer is kept while it is still valid, and only its values are read
    // again.
    eventService->layerRefresh.add(eventOwner(), [this] {
      updateTarget(false);
      procPaint();
    });
  }
}

LayerSettingComponent::~LayerSettingComponent()
{
  // this window's own keys die before the client's section writes them
  section.release({&ClickLayerChangeTarget});
  // Sliders and labels were built inside rows, so they are released before it.
  for (auto& s : sliders)
    s.reset();
  for (auto& l : labels)
    l.reset();
  rows.reset();
  separator.reset();
  title.reset();
}

void LayerSettingComponent::recreateInstance()
{
  if (!getPointer())
    throw System::makeException("System::Singleton<class Component::LayerSettingComponent>::recreateInstance",
                                "singleton instance not created.");
  // The new window is reached through getInstance() and not through this, which belongs to the
  // window being replaced.
  createInstance();
  getInstance().procShow(true);
}

bool LayerSettingComponent::validTarget() const
{
  Edit::Scene* scene = currentScene();
  if (!target || !scene || targetNumber < 0)
    return false;
  // Compares the object, not its values: when the layer at this number now holds other settings,
  // the target counts as stale.
  return scene->getLayerEntry(targetNumber).settings() == target;
}

void LayerSettingComponent::updateTarget(bool forced)
{
  // A hidden window skips the work; procShow catches up with a forced update when it is shown
  // again.
  if (isHidden())
    return;
  Edit::Scene* scene = currentScene();
  if (!scene)
    return;
  if (forced || !validTarget()) {
    // the cursor layer itself: a layer without an entry shows the shared empty layer's values
    // and gets its entry when it is first written
    targetNumber = std::clamp(scene->cursorLayer, 0, Edit::LayerObjectManager::kLayerLimit - 1);
    // The cast removes const for layers that may be written, but the result can also be the shared
    // empty layer. It is therefore only read here.
    target = std::const_pointer_cast<Edit::Layer>(scene->getLayerEntry(targetNumber).settings());
  }
  if (!target)
    return;
  Edit::EditService* edit = Edit::EditService::Get();
  title->showTarget(edit ? edit->getLayerName(targetNumber) : std::wstring());
  sliders[X]->setValue(target->x);
  sliders[Y]->setValue(target->y);
  sliders[Volume]->setValue(target->volume);
  sliders[Balance]->setValue(target->balance);
  lockButton->selected = target->lock;
}

void LayerSettingComponent::toggleLock()
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return;
  Edit::UpdateSection section(*edit);
  // Comes before the undo step is opened, so a missing layer returns without leaving an empty
  // step. It may also replace target, which is what gets recorded below.
  Edit::Layer* layer = writableTarget();
  if (!layer)
    return;
  section.notifyLayerEdited = true;
  section.notifyObjectEdited = true;
  section.beginUndoStep();
  // The layer is recorded before the flip, while it still has the old lock state.
  if (Undo::UndoService* undo = edit->getUndoService())
    undo->pushLayerUpdate(target);
  layer->lock = !layer->lock;
}

Edit::Layer* LayerSettingComponent::writableTarget()
{
  Edit::Scene* scene = currentScene();
  if (!scene || !target || targetNumber < 0)
    return nullptr;
  // Both tests are needed: for a number beyond the existing entries, target may equal the shared
  // empty layer. With 3 entries and target number 7, the code goes on to ensureLayer(7).
  if (targetNumber < scene->getLayerCount() && scene->getLayerEntry(targetNumber).settings() == target)
    return target.get();
  // the shared empty layer is never written: the layer gets its own entry first
  target = scene->ensureLayer(targetNumber).settings();
  return target.get();
}

void LayerSettingComponent::begin()
{
  Undo::UndoService* undo = Undo::UndoService::Get();
  Edit::EditService* edit = Edit::EditService::Get();
  // A second begin during an open slide is ignored, so steps never nest.
  if (!undo || !edit || slideOpen_)
    return;
  Edit::Layer* layer = nullptr;
  {
    Edit::UpdateSection section(*edit); // a new entry is made under the project lock
    layer = writableTarget();
  }
  if (!layer)
    return;
  // From here on change() adds no undo steps of its own. The single record made below holds the
  // values from before the slide.
  slideOpen_ = true;
  undo->beginStep();
  undo->pushLayerUpdate(target);
}

void LayerSettingComponent::write(Edit::Layer& layer, Field field, double value)
{
  switch (field) {
  case X:
    // Offsets are whole numbers, with halves rounded away from zero: 2.5 becomes 3 and -2.5
    // becomes -3.
    layer.x = int(std::lround(value));
    break;
  case Y:
    layer.y = int(std::lround(value));
    break;
  case Volume:
    layer.volume = float(value);
    break;
  case Balance:
    layer.balance = float(value);
    break;
  }
}

void LayerSettingComponent::change(Field field)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return;
  const double value = sliders[size_t(field)]->getValue();
  Edit::UpdateSection section(*edit);
  Edit::Layer* layer = writableTarget();
  if (!layer)
    return;
  section.refreshTimeSetting = true;
  section.notifyObjectEdited = true;
  section.notifyLayerEdited = true;
  // Thirty changes within one slide therefore give one undo step, while a value typed without
  // begin() gets its own, recorded before write() alters the layer.
  if (!slideOpen_) {
    // a typed value: a step of its own
    section.beginUndoStep();
    if (Undo::UndoService* undo = edit->getUndoService())
      undo->pushLayerUpdate(target);
  }
  write(*layer, field, value);
}

void LayerSettingComponent::end()
{
  // Nothing to commit when begin() gave up early, for example because no layer could be written.
  if (!slideOpen_)
    return;
  slideOpen_ = false;
  if (Undo::UndoService* undo = Undo::UndoService::Get())
    undo->commitStep();
}

void LayerSettingComponent::procShow(bool show)
{
  // hide has to be set first, because updateTarget returns at once while the window counts as
  // hidden.
  hide = show ? 0 : 1;
  updatePlacement(false);
  if (show)
    updateTarget(true);
}

void LayerSettingComponent::procPaint()
{
  if (isHidden() || !render.window || !render.window->hasRenderTarget())
    return;
  Media::RenderTarget::DrawScope scope(render, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                                       clientRect.y + clientRect.height, true);
  render.fillBackground(render.window->brushes.get(Window::StyleBrushList::Grouping));
  // Loops over a copy, so a change to the list of children during painting cannot invalidate the
  // iteration.
  for (Window::WindowControl* c : std::vector<Window::WindowControl*>(controls.children))
    c->procPaint();
}

void LayerSettingComponent::procMove() { controls.layout(); }

void LayerSettingComponent::procMenu(Window::BaseMenu& menu)
{
  {
    Window::BaseMenu options(menu, L"オプション");
    // Switching the option on leaves the present target alone; it takes effect with the next
    // cursor layer event.
    options
        .insertItem(L"レイヤー選択時に設定対象レイヤーを変更",
                    [this] { ClickLayerChangeTarget = ClickLayerChangeTarget ? 0 : 1; })
        .setChecked(ClickLayerChangeTarget == 1);
  }
  appendWindowMenu(menu);
}

} // namespace Component
