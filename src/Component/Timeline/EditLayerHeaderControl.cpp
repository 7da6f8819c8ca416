/*
 * Draws the column of layer headers and turns mouse input on it into layer commands: choosing the
 * cursor layer, hiding, reordering, inserting, deleting and renaming. The hovered layer is the
 * shared state: mouse movement sets it, and clicks, drags, the context menu and the tip act on it.
 * A press makes that row the cursor layer, a drag then carries the layer along, and the release
 * closes the undo step the drag opened. Edits run inside an update section whose flags say what
 * must be refreshed, and undo data is recorded along with them. Painting goes row by row, so a
 * hover change costs two rows instead of the whole column.
 */
#include "Component/Timeline/EditLayerHeaderControl.h"

#include <QCursor>
#include <algorithm>

#include "Component/LayerSetting/LayerSettingComponent.h"
#include "Component/Timeline/EditComponent.h"
#include "Component/Timeline/EditLayerObjectControl.h"
#include "Control/PaintFrame.h"
#include "Dialog/DialogItemText.h"
#include "Dialog/InputDialogs.h"
#include "Edit/Command/EditCommand.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Record/LayerUndoCreateDelete.h"
#include "Edit/Record/LayerUndoMove.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Undo/UndoItemTemplate.h"
#include "Undo/UndoService.h"
#include "Window/PopupMenu.h"
#include "Window/StyleBitmapList.h"
#include "Window/StyleBrushList.h"
#include "Window/ToolTips.h"
#include "Window/Translate.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace Component {

using Brushes = Window::StyleBrushList;

EditLayerHeaderControl::EditLayerHeaderControl(EditComponent* o, Window::WindowControl* parent, int width)
    : WindowControlRenderTarget(parent, 0, 0, width, 0), owner(o), edit(Edit::EditService::Get())
{
  takesContextMenu = true;
  takesRightButton = true;
  takesWheel = true;
  // A hover change repaints the row in the object area too, so both halves of a layer stay in
  // step.
  onRowChanged = [this](int layer) {
    paintRow(layer);
    owner->objectArea->paintRow(layer);
  };
}

// The field changes before the callbacks run, because paintRow compares against it: going from 3
// to 5 repaints row 3 without the hover colour, then row 5 with it. A value of -1 means no row and
// is not painted.
void EditLayerHeaderControl::setHovered(int layer)
{
  if (layer == hoveredLayer)
    return;
  const int old = hoveredLayer;
  hoveredLayer = layer;
  if (old >= 0 && onRowChanged)
    onRowChanged(old);
  if (layer >= 0 && onRowChanged)
    onRowChanged(layer);
}

void EditLayerHeaderControl::procMouseMove(int, int y)
{
  // The rows may reach below the last layer that can exist, so the result is capped at the highest
  // valid index.
  const int layer = std::min(owner->layerAt(y), Edit::LayerObjectManager::kLayerLimit - 1);
  if (layer != hoveredLayer) {
    setHovered(layer);
    trackMouseLeave();
  }
}

void EditLayerHeaderControl::procMouseLeave() { setHovered(-1); }

// Layer entries are created first, so the row has one before it becomes the cursor layer. When
// setCursorLayer returns true the owner redraws with its layer-scrolled flag; otherwise repainting
// this row is enough.
void EditLayerHeaderControl::makeCursorLayer(int layer)
{
  if (!edit)
    return;
  owner->ensureLayerEntries();
  if (edit->setCursorLayer(layer))
    owner->redraw(false, true, false, false, -1);
  else
    paintRow(layer);
}

void EditLayerHeaderControl::procLButtonDown(int, int)
{
  if (hoveredLayer < 0)
    return;
  mouse->captureMouse(0, 0, Window::MouseCursor::Cursor32652);
  makeCursorLayer(hoveredLayer);
}

void EditLayerHeaderControl::procLButtonUp(int, int)
{
  // A release that ends a drag or reorder must not also count as a click, or moving a layer would
  // toggle its visibility.
  if (hoveredLayer < 0 || !edit || mouse->dragging || reordering)
    return;
  Edit::Scene& scene = *edit->getCurrentScene();
  if (!mouse->keyState(Window::VK_CONTROL)) {
    // No layer is passed here; the press has already made the hovered row the cursor layer.
    Edit::EditCommand::toggleLayerHide();
    return;
  }
  // With Ctrl held, the click selects the layer's objects instead of hiding it. Listeners are told
  // once after the loop, and only if the selection is not empty.
  for (const auto& object : scene.getLayerEntry(hoveredLayer).objects)
    edit->selectObject(object, false);
  if (!scene.selection.empty()) {
    if (edit->selectionGesture.claim)
      edit->selectionGesture.claim(this, Window::VK_CONTROL);
    if (eventService)
      eventService->selectionChanged.call();
  }
}

void EditLayerHeaderControl::procMouseDrag(int, int y)
{
  if (hoveredLayer < 0 || !edit)
    return;
  // A captured mouse can leave the control, so the row is limited at both ends before it is used
  // as a layer index.
  const int target = std::clamp(owner->layerAt(y), 0, Edit::LayerObjectManager::kLayerLimit - 1);
  if (target == hoveredLayer)
    return;
  Edit::Scene& scene = *edit->getCurrentScene();
  Undo::UndoService* undo = edit->getUndoService();
  // Only the first real move opens an undo step, and it stays open until procMouseRelease.
  // Dragging 2 to 3 to 4 therefore moves the layer twice but records one item, taken before the
  // first move.
  if (!reordering) {
    reordering = true;
    if (undo) {
      undo->beginStep();
      Edit::LayerEntry& entry = scene.ensureLayer(hoveredLayer);
      undo->pushItem(std::make_unique<Undo::UndoItemTemplate<Edit::Layer, Edit::LayerUndoMove>>(entry.settings()));
    }
  }
  bool moved = false;
  {
    // The inner scope ends the update section before the repaint below.
    Edit::UpdateSection section(*edit);
    section.updateLayers = true;
    // Creating the larger index makes sure both ends of the move exist: from 2 to 6 it asks for
    // layer 6.
    scene.ensureLayer(std::max(target, hoveredLayer));
    moved = scene.moveLayer(hoveredLayer, target);
  }
  // The index follows the layer only after a successful move, so the next drag event starts from
  // where the layer really is.
  if (moved)
    hoveredLayer = target;
  procPaint();
  owner->refreshView(-1);
}

void EditLayerHeaderControl::procMouseRelease()
{
  if (reordering) {
    reordering = false;
    if (edit && edit->getUndoService())
      edit->getUndoService()->commitStep();
    // Listeners hear of the reorder once, at the end, rather than at each row crossed.
    if (eventService) {
      eventService->objectEdited.call(nullptr);
      eventService->layerRefresh.call();
    }
  }
  if (hoveredLayer >= 0)
    paintRow(hoveredLayer);
}

void EditLayerHeaderControl::procKeyRelease()
{
  if (edit)
    edit->clearSelectionUnlessAdditive(this);
}

void EditLayerHeaderControl::procRButtonDown(int x, int y)
{
  EditLayerObjectControl* area = owner->objectArea.get();
  if (!area || mouse->pressTarget != this)
    return;
  // The object area becomes the press target and receives the press in its own coordinates. With
  // the header at x 0 and the area at x 120, a press at 30 arrives as -90, so the area must expect
  // negative values.
  mouse->pressTarget = area;
  area->procRButtonDown(x + full.x - area->full.x, y + full.y - area->full.y);
}

void EditLayerHeaderControl::procMouseWheel(int, int, int delta)
{
  const Edit::Scene* scene = edit ? edit->getCurrentScene().get() : nullptr;
  if (!scene)
    return;
  // One wheel event moves one row whatever the size of delta. With 100 layers in range and 20
  // visible the first row stops at 80; the inner max keeps the upper bound from going negative,
  // which std::clamp does not allow.
  const int first = scene->displayLayer + (delta <= 0 ? 1 : -1);
  owner->scrollTo(std::clamp(first, 0, std::max(0, owner->layerRange - owner->visibleLayers)), scene->displayFrame);
}

// A new layer is added after the highest one and then moved to n. With 7 as the highest and n at
// 3, entry 8 is created and moved to 3. Nothing happens when no index is left for the extra layer.
void EditLayerHeaderControl::insertLayer(int n)
{
  Edit::Scene& scene = *edit->getCurrentScene();
  const int last = scene.getHighestLayer() + 1;
  if (n < 0 || last >= Edit::LayerObjectManager::kLayerLimit)
    return;
  Edit::UpdateSection section(*edit);
  section.updateLayers = true;
  section.refreshTimeSetting = true;
  section.notifyObjectEdited = true;
  section.notifyLayerEdited = true;
  section.beginUndoStep();
  scene.ensureLayer(last);
  scene.moveLayer(last, n);
  Edit::LayerEntry& entry = scene.ensureLayer(n);
  auto settings = entry.resetLayer();
  // The item is pushed once the layer is in place and carries -1 where the one in deleteLayer
  // carries the layer number.
  if (Undo::UndoService* undo = edit->getUndoService())
    undo->pushItem(std::make_unique<Undo::UndoItemTemplate<Edit::Layer, Edit::LayerUndoCreateDelete>>(
        settings, Edit::LayerUndoCreateDelete(&scene, -1),
        Undo::UndoItemTemplate<Edit::Layer, Edit::LayerUndoCreateDelete>::GivenBefore{}));
}

void EditLayerHeaderControl::deleteLayer(int n)
{
  Edit::Scene& scene = *edit->getCurrentScene();
  Edit::LayerEntry* entry = scene.findLayerEntry(n);
  if (!entry)
    return;
  // The hover is dropped first, so no later event acts on a row whose layer is gone.
  setHovered(-1);
  Edit::UpdateSection section(*edit);
  section.updateLayers = true;
  section.refreshTimeSetting = true;
  section.notifyObjectEdited = true;
  section.notifyLayerEdited = true;
  section.beginUndoStep();
  Undo::UndoService* undo = edit->getUndoService();
  // The loop walks a copy that shares ownership of the objects, so changes to the entry's own list
  // cannot disturb it. Each object's undo record is pushed before its fields are changed.
  for (const auto& object : std::vector<std::shared_ptr<Edit::Object>>(entry->objects)) {
    if (undo)
      undo->pushObjectDelete(object);
    entry->objectsMovedOut = true;
    if (object->isControlObject())
      entry->rangeListStale = true;
    // The selected flag and the selection list must agree, so both are cleared together.
    if (object->selected) {
      object->selected = false;
      auto& list = scene.selection.objects;
      list.erase(std::remove(list.begin(), list.end(), object), list.end());
    }
    object->layerIndex = -1;
  }
  // This has to come before the deletion, because it still reads the settings through entry.
  if (undo)
    undo->pushItem(std::make_unique<Undo::UndoItemTemplate<Edit::Layer, Edit::LayerUndoCreateDelete>>(
        entry->settings(), Edit::LayerUndoCreateDelete(&scene, n)));
  scene.deleteLayer(n);
}

void EditLayerHeaderControl::renameLayer(int n)
{
  Edit::Scene& scene = *edit->getCurrentScene();
  Dialog::InputStringDialog dialog(L"レイヤー名を変更");
  auto& text = dialog.addLabeledText(L"名前", scene.getLayerEntry(n).settings()->name);
  // Cancelling returns before the update section exists, so it leaves neither an undo step nor a
  // new layer entry.
  if (!dialog.create())
    return;
  Edit::UpdateSection section(*edit);
  section.refreshTimeSetting = true;
  section.notifyObjectEdited = true;
  section.notifyLayerEdited = true;
  section.beginUndoStep();
  Edit::LayerEntry& entry = scene.ensureLayer(n);
  // The record is taken before the name is overwritten, so undo can bring the old one back.
  if (Undo::UndoService* undo = edit->getUndoService())
    undo->pushLayerUpdate(entry.settings());
  entry.settings()->name = text.value;
}

// If any layer is hidden, n included, all are shown; otherwise all but n are hidden. With five
// visible layers and n at 2, the first call hides 0, 1, 3 and 4, and the next shows all five.
void EditLayerHeaderControl::toggleOtherLayers(int n)
{
  Edit::Scene& scene = *edit->getCurrentScene();
  Edit::UpdateSection section(*edit);
  section.refreshTimeSetting = true;
  section.notifyObjectEdited = true;
  section.notifyLayerEdited = true;
  section.beginUndoStep();
  scene.ensureLayer(n);
  bool anyHidden = false;
  // This pass must finish before the next one starts changing the hide flags it reads.
  for (int i = 0; i < scene.getLayerCount(); ++i)
    anyHidden = anyHidden || scene.getLayerEntry(i).settings()->hide;
  Undo::UndoService* undo = edit->getUndoService();
  for (int i = 0; i < scene.getLayerCount(); ++i) {
    const auto& settings = scene.findLayerEntry(i)->settings();
    if (undo)
      undo->pushLayerUpdate(settings);
    settings->hide = anyHidden ? false : i != n;
  }
}

namespace {

// The layer setting window on the cursor layer: shown when hidden, else taken to that layer.
void showLayerSetting()
{
  LayerSettingComponent* panel = LayerSettingComponent::getPointer();
  if (!panel)
    return;
  if (panel->isHidden()) {
    if (Window::WindowService* windows = Window::WindowService::Get())
      windows->showClient(panel);
    return;
  }
  panel->updateTarget(true);
  panel->procPaint();
}

} // namespace

void EditLayerHeaderControl::procContextMenu(int, int)
{
  if (hoveredLayer < 0 || !edit)
    return;
  // The commands below keep this copy, because hoveredLayer can change before one is chosen. The
  // row also becomes the cursor layer, since the lock and hide commands are given no layer.
  const int n = hoveredLayer;
  makeCursorLayer(n);
  Edit::Scene& scene = *edit->getCurrentScene();
  const auto settings = scene.getLayerEntry(n).settings();
  Window::PopupMenu menu;
  menu.insertItem(L"レイヤーのロック", [] { Edit::EditCommand::toggleLayerLock(); }).setChecked(settings->lock);
  menu.insertItem(L"レイヤーの表示", [] { Edit::EditCommand::toggleLayerHide(); }).setChecked(!settings->hide);
  menu.insertItem(L"レイヤーを設定", [] { showLayerSetting(); }).setEnabled(LayerSettingComponent::getPointer());
  menu.insertItem(L"レイヤー名を変更", [this, n] { renameLayer(n); });
  menu.insertItem(L"他のレイヤーを表示/非表示", [this, n] { toggleOtherLayers(n); });
  menu.insertSeparator();
  menu.insertItem(L"レイヤーを挿入", [this, n] { insertLayer(n); });
  menu.insertItem(L"レイヤーを削除", [this, n] { deleteLayer(n); });
  menu.insertSeparator();
  {
    Window::BaseMenu heights(menu, L"レイヤーの表示");
    heights.menu->setEnabled(!owner->layerHeightMenu.empty());
    for (const auto& entry : owner->layerHeightMenu) {
      // The height is copied so the action does not refer to the list entry.
      const int h = entry.height;
      heights.insertItem(entry.label, [this, h] { owner->setLayerHeight(h); })
          .setRadioType()
          .setChecked(h == owner->layerHeight);
    }
  }
  menu.insertSeparator();
  owner->procMenu(menu);
  menu.show();
}

void EditLayerHeaderControl::procMouseHover()
{
  if (hoveredLayer < 0 || !edit)
    return;
  const auto settings = edit->getCurrentScene()->getLayerEntry(hoveredLayer).settings();
  wchar_t buffer[256];
  // The leading line break puts the values below the layer name, which is prepended when the tip
  // is shown.
  swprintf(buffer, 256, L"\n%ls: %d  %ls: %d\n%ls: %3.1f  %ls: %3.1f", Window::translate("Effect", L"X").c_str(),
           settings->x, Window::translate("Effect", L"Y").c_str(), settings->y,
           Window::translate("Effect", L"音量").c_str(), double(settings->volume),
           Window::translate("Effect", L"左右").c_str(), double(settings->balance));
  Window::ToolTips::showAtCursor(edit->getLayerName(hoveredLayer) + buffer, -1);
}

void EditLayerHeaderControl::procPaint()
{
  if (!Control::canPaint(*this) || !edit || !edit->getCurrentScene())
    return;
  owner->ensureLayerEntries();
  Control::PaintFrame frame(*this);
  const Edit::Scene& scene = *edit->getCurrentScene();
  // One row is added for a partly visible last row, and paintRow drops what lies outside. With
  // height 100 and rows of 30, rows 0 to 4 are tried: row 3 starts at 90 and is cut off, row 4 at
  // 120 is skipped.
  const int rows = full.height / std::max(rowHeight, 1) + 1;
  for (int i = 0; i <= rows; ++i)
    paintRow(scene.displayLayer + i);
}

// Can be called for a single layer at any time; rows scrolled out of view are ignored. With
// displayLayer 5 and rows of 30, layer 7 is drawn at y 60.
void EditLayerHeaderControl::paintRow(int n)
{
  if (!edit || !edit->getCurrentScene() || n < 0 || !Control::canPaint(*this))
    return;
  const Edit::Scene& scene = *edit->getCurrentScene();
  const int y = (n - scene.displayLayer) * rowHeight;
  if (y + rowHeight <= 0 || y >= full.height)
    return;
  Control::PaintFrame frame(*this);
  Media::RenderTarget::DrawScope row(render, 0, y, full.width, y + rowHeight);
  // The origin moves to the top of the row, so the drawing below counts y from 0.
  render.originY = full.y + y;
  const auto settings = scene.getLayerEntry(n).settings();
  // Hover wins over the cursor layer, which wins over hidden. A hidden layer under the mouse is
  // still recognisable by its disabled text colour.
  int background = Brushes::LayerHeader;
  if (n == hoveredLayer)
    background = Brushes::LayerHover;
  else if (n == scene.cursorLayer)
    background = Brushes::LayerSelect;
  else if (settings->hide)
    background = Brushes::LayerDisable;
  render.fillRect(0, 0, float(full.width), float(rowHeight), brushes->get(background));
  const std::wstring name = edit->getLayerName(n);
  render.drawText(name, (*fontList)[Resource::TextFormatList::Control],
                  brushes->get(settings->hide ? Brushes::TextDisable : Brushes::Text), 4, textOffset, 0, 0);
  if (settings->lock && bitmaps) {
    const QImage& lock = bitmaps->get(Window::StyleBitmapList::Lock);
    // The icon is half a row high, centred and set against the right edge: in a row of 40 it spans
    // y 10 to 30 and is 20 wide.
    if (!lock.isNull())
      render.drawBitmap(lock, full.width - rowHeight / 2 - 1, rowHeight / 2 - rowHeight / 4, full.width - 1,
                        rowHeight / 2 + rowHeight / 4);
  }
  render.drawRect(0, 0, full.width, rowHeight + 1, brushes->get(Brushes::Border), 2);
}

} // namespace Component
