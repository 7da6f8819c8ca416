/*
 * Shows the project's scenes as rows and passes clicks, drags, keys, menus and file drops on to
 * the edit service. Each row holds a shared pointer to its scene, whose displayOrder is both the
 * row's index and the sort key. The panel subscribes to scene changes and answers each with
 * updateList, which builds all rows anew. A row's handlers must therefore reckon with the list
 * being rebuilt once they issue a scene command.
 */
#include "Component/SceneList/SceneListComponent.h"

#include <QCursor>
#include <algorithm>

#include "Component/SceneList/SceneMenu.h"
#include "Control/PaintFrame.h"
#include "Control/TitleHeaderControl.h"
#include "Edit/Command/EditCommand.h"
#include "Edit/EditService.h"
#include "Edit/Project.h"
#include "Edit/Record/SceneUndoOrder.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectService.h"
#include "System/Exception.h"
#include "System/FileName.h"
#include "Undo/UndoItemTemplate.h"
#include "Undo/UndoService.h"
#include "Window/PopupMenu.h"
#include "Window/Shortcut.h"
#include "Window/Style.h"
#include "Window/StyleBitmapList.h"
#include "Window/StyleBrushList.h"
#include "Window/ToolTips.h"
#include "Window/WindowMouseService.h"

namespace Component {
namespace {

using Brushes = Window::StyleBrushList;
const Window::ClientPlacement kPlacement{0.8f, 0.0f, 1.0f, 0.6f, 0, false};

} // namespace

// ---- rows --------------------------------------------------------------------------------------

SceneButtonControl::SceneButtonControl(Control::ListItemControl* list, std::shared_ptr<Edit::Scene> s)
    : ButtonControl(&list->rowContainer, 0, 0, 0, Window::Style::listItemHeight + 2), ListItemBase(list, this),
      scene(std::move(s))
{
  takesContextMenu = true;
}

int SceneButtonControl::getIndex() { return scene->displayOrder; }

void SceneButtonControl::setIndex(int index)
{
  Edit::EditService* edit = Edit::EditService::Get();
  // Dropping a row at its old place ends here, so no undo step is opened for an unchanged order.
  if (!edit || index == scene->displayOrder)
    return;
  Edit::UpdateSection section(*edit);
  section.beginUndoStep();
  // The undo record is created while displayOrder still has the old value, and the section stays
  // open past the assignment, so both belong to one step.
  if (Undo::UndoService* undo = edit->getUndoService())
    undo->pushItem(std::make_unique<Undo::UndoItemTemplate<Edit::Scene, Edit::SceneUndoOrder>>(scene));
  scene->displayOrder = index;
}

// The scene with id 0 keeps its place; procLButtonDown shows the "no" cursor for it.
bool SceneButtonControl::isMovable() { return scene->id != 0; }

void SceneButtonControl::procLButtonDown(int x, int y)
{
  // Focus lasts only for the press: both procLButtonUp and procMouseRelease give it back.
  setFocus(true);
  mouse->captureMouse(x, y, isMovable() ? Window::MouseCursor::Cursor32652 : Window::MouseCursor::No);
  procPaint();
}

void SceneButtonControl::procMouseDrag(int dx, int dy)
{
  dragActive = true;
  // The press origin plus the drag distance gives the pointer's present position, which is what
  // the list is handed.
  list->dragItem(this, mouse->originX + dx, mouse->originY + dy);
}

void SceneButtonControl::procLButtonUp(int, int)
{
  if (focused)
    setFocus(false);
  // Read before dragActive is cleared, since either flag marks the press as a drag, and a drag
  // must not also switch scenes.
  const bool moved = mouse->dragging || dragActive;
  dragActive = false;
  pressed = false;
  procPaint();
  // Switching comes last, after the row has reset and painted itself, because the scene change can
  // make the panel replace its rows.
  if (!moved)
    if (Edit::EditService* edit = Edit::EditService::Get())
      edit->updateScene(scene->id);
}

void SceneButtonControl::procMouseRelease()
{
  if (focused)
    setFocus(false);
  dragActive = false;
  procPaint();
}

void SceneButtonControl::procMouseCancel() { procMouseRelease(); }

bool SceneButtonControl::procKeyDown(int key)
{
  Edit::EditService* edit = Edit::EditService::Get();
  Window::Shortcut* shortcut = Window::Shortcut::Get();
  if (!edit)
    return true;
  // The modifiers are added as bits above the key code: Control with C (0x43) becomes 0x4043, and
  // Shift adds 0x2000.
  int code = key;
  if (mouse) {
    if (mouse->keyState(Window::VK_CONTROL))
      code |= 0x4000;
    if (mouse->keyState(Window::VK_SHIFT))
      code |= 0x2000;
  }
  // The cases below compare the code the shortcut table returns for the pressed one; without a
  // table the pressed code is used as it is.
  const int def = shortcut ? shortcut->getDefaultCode(code) : code;
  // A press still held by this row is ended before the command runs, as the command may lead to
  // the rows being rebuilt. The id is copied for the same reason, and nothing of the row is used
  // afterwards.
  if (mouse && mouse->pressTarget == this)
    mouse->releaseMouse();
  const int id = scene->id;
  // 46 is the Delete key; the others are Control with C, D and V.
  switch (def) {
  case 46:
    edit->deleteScene(id);
    break;
  case 0x4043:
    edit->copyScene(id);
    break;
  case 0x4044:
    edit->duplicateScene(id);
    break;
  case 0x4056:
    edit->pasteScene(id);
    break;
  default:
    break;
  }
  // Reported as handled for every key, including those that match no case.
  return true;
}

void SceneButtonControl::procContextMenu(int, int)
{
  Window::PopupMenu menu;
  appendSceneMenuItems(menu, *scene, scene->id);
  menu.insertSeparator();
  // The qualified call runs WindowClient's own version on the panel, bypassing any override, to
  // add the window's entries to the row's menu.
  if (SceneListComponent* owner = SceneListComponent::Get())
    owner->Window::WindowClient::procMenu(menu);
  // Set and painted before the menu appears, so the row keeps the pressed look until the callback
  // clears the flag.
  menuOpen = true;
  procPaint();
  menu.show([this] {
    menuOpen = false;
    procPaint();
  });
}

void SceneButtonControl::procMouseHover() { scene->showInformationTip(); }

void SceneButtonControl::procPaint()
{
  Control::PaintFrame f(*this);
  if (!f)
    return;
  const int H = Window::Style::listItemHeight;
  Edit::EditService* edit = Edit::EditService::Get();
  const bool current = edit && edit->getProject().currentSceneId == scene->id;
  // The first match wins, so the current scene keeps its selected colour even while hovered,
  // pressed or showing its menu.
  int body = Brushes::ButtonBody;
  if (current)
    body = Brushes::ButtonBodySelect;
  else if (menuOpen)
    body = Brushes::ButtonBodyPress;
  else if (!enabled)
    body = Brushes::ButtonBodyDisable;
  else if (pressed)
    body = Brushes::ButtonBodyPress;
  else if (hovered)
    body = Brushes::ButtonBodyHover;
  render.fillRect(0, 0, float(f.w), float(H), brushes->get(body));
  if (bitmaps) {
    const QImage& icon = bitmaps->get(Window::StyleBitmapList::Film);
    if (!icon.isNull())
      render.drawBitmap(icon, 3, 3, H - 3, H - 3);
  }
  Resource::TextFormat& format = (*fontList)[Resource::TextFormatList::Control];
  // Rounded up so that the text box is not shorter than a line. With H 24 and a line of 14.2 the
  // height is 15 and the text starts at (24 - 15) / 2 = 4. It begins at x = H, right of the square
  // icon, and is trimmed to the width that remains.
  const int textHeight = int(std::ceil(format.getLineHeight()));
  render.drawText(format.trim(QString::fromStdWString(scene->name), f.w - H).toStdWString(), format,
                  brushes->get(enabled ? Brushes::Text : Brushes::TextDisable), H, (H - textHeight) / 2, f.w - H,
                  textHeight);
  // The row is made 2 higher than listItemHeight; this strip below the button body separates it
  // from the next row.
  render.fillRect(0, float(H), float(f.w), float(f.h), brushes->get(Brushes::Grouping));
}

// ---- the panel ---------------------------------------------------------------------------------

SceneListComponent& SceneListComponent::acquire()
{
  if (SceneListComponent* p = getPointer())
    return *p;
  return createInstance();
}

void SceneListComponent::release() { destroyInstance(); }

SceneListComponent::SceneListComponent()
    : WindowClientRenderTarget(L"シーンリスト", "Window.scene.list", kPlacement, Window::FloatFrame),
      edit(Edit::EditService::Get()), controls(this, 0, 0, priority, &clientRect, &clientRect)
{
  takesFileDrop = true;
  header = std::make_unique<Control::TitleHeaderControl>(&controls, L"シーンリスト");
  list = std::make_unique<Control::ListItemControl>(&controls, Window::Style::titleHeaderHeight + 2);
  // Registered under this object's event owner. The scene number passed along is ignored because
  // the whole list is rebuilt anyway.
  if (eventService)
    eventService->sceneChanged.add(eventOwner(), [this](int) { updateList(); });
  updateList();
}

SceneListComponent::~SceneListComponent()
{
  // Rows and header were created with controls as their container, so they go while it still
  // exists.
  list.reset();
  header.reset();
}

void SceneListComponent::recreateInstance()
{
  if (!getPointer())
    throw System::makeException("System::Singleton<class Component::SceneListComponent>::recreateInstance",
                                "singleton instance not created.");
  createInstance().procShow(true);
}

void SceneListComponent::procShow(bool show)
{
  hide = show ? 0 : 1;
  updatePlacement(false);
  updateList();
}

void SceneListComponent::updateList()
{
  // Rows are replaced, not updated, so state such as menuOpen starts afresh. Without an edit
  // service the list just stays empty.
  list->clearItems();
  if (edit) {
    for (const auto& scene : edit->getProject().getSceneList())
      list->items.push_back(new SceneButtonControl(list.get(), scene));
  }
  // Stable, so scenes with equal display order keep the project's order. It must precede
  // updateItemLayout, which works on the items in their final sequence.
  std::stable_sort(list->items.begin(), list->items.end(),
                   [](Control::ListItemBase* a, Control::ListItemBase* b) { return a->getIndex() < b->getIndex(); });
  list->updateItemLayout();
  list->procMove();
  list->procPaint();
}

void SceneListComponent::procMove() { controls.layout(); }

void SceneListComponent::procPaint() { paintControls(controls); }

void SceneListComponent::procContextMenu(int, int)
{
  Window::PopupMenu menu;
  menu.insertItem(L"シーンを新規作成", [this] {
    if (edit)
      edit->createSceneLikeCurrent(-1);
  });
  menu.insertSeparator();
  procMenu(menu);
  menu.show();
}

// A row covers its top edge but not its bottom one: at y 40 with height 26 it takes 40 to 65. A
// point above the rows also gives -1. The cast relies on updateList, which puts only
// SceneButtonControl objects in the list.
int SceneListComponent::sceneAt(int windowY) const
{
  for (Control::ListItemBase* row : list->items) {
    const Window::Rect& r = row->control->full;
    if (windowY >= r.y && windowY < r.y + r.height)
      return static_cast<SceneButtonControl*>(row)->scene->id;
  }
  return -1;
}

bool SceneListComponent::procDragOver(int, int, Window::DropRecord& record)
{
  if (record.files.empty())
    return false;
  const std::wstring& file = record.files.front();
  const std::wstring ext = System::FileName::getExtension(file);
  bool accepted = ext == L"scene" || ext == L"svo";
  // Only the first file counts. A txt file is refused before the input file test, so it is never
  // accepted here even if an effect could read it.
  if (!accepted && ext != L"txt") {
    Effect::EffectService* effects = Effect::EffectService::Get();
    accepted = effects && effects->isInputFile(file);
  }
  if (accepted)
    Window::ToolTips::showAtCursor(L"シーンを作成", -1);
  return accepted;
}

bool SceneListComponent::procDrop(int, int y, Window::DropRecord& record)
{
  if (record.files.empty() || !edit)
    return false;
  const std::wstring& file = record.files.front();
  const std::wstring ext = System::FileName::getExtension(file);
  // y is relative to the client area while sceneAt expects window coordinates. The result is a
  // scene id or -1, and the svo branch makes no use of it.
  const int place = sceneAt(clientRect.y + y);
  if (ext == L"scene")
    return edit->loadScene(file, place);
  if (ext == L"svo")
    return edit->createSceneFromSvo(file);
  // Any other extension ends up here; the type is not tested again as in procDragOver.
  return Edit::EditCommand::createSceneFromFile(file, place);
}

} // namespace Component
