/*
 * Gives effect rows their shared behaviour: placing, painting, mouse callbacks and undo for
 * continuous edits. A derived row puts its widgets into inner, which lies in the row's own
 * children container, and sets clickCallback or hoverCallback if the whole row should react. The
 * edited object is read from the setting window at each call, so it can be null. beginGesture and
 * endGesture must be paired around a run of changes so that they form one undo step.
 */
#include "Component/Setting/EffectItemBaseControl.h"

#include "Component/Setting/EffectSetting.h"
#include "Component/Setting/SettingComponent.h"
#include "Component/Setting/SettingLayout.h"
#include "Control/PaintFrame.h"
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "System/Exception.h"
#include "Undo/UndoService.h"
#include "Window/Style.h"
#include "Window/WindowMouseService.h"

namespace Component {

int EffectItemBaseControl::rowHeight() { return Window::Style::settingItemHeight + 2; }

EffectItemBaseControl::EffectItemBaseControl(Window::ControlContainer* parent,
                                             const std::shared_ptr<Effect::EffectBase>* e, int height)
    : WindowControlRenderTarget(parent, 0, 0, 0, height), effect(e), window(SettingComponent::getPointer()),
      headerWidth(layoutValue("SettingItemHeaderWidth")), marginWidth(layoutValue("SettingItemMarginWidth")),
      children(parent->owner, 0, 0, priority, &visible, &full)
{
  children.local = full;
  inner = std::make_unique<Control::LayoutControl>(&children, marginWidth, 0, -marginWidth, -2);
}

EffectItemBaseControl::~EffectItemBaseControl()
{
  // The step is committed here directly. By now the derived row is already destroyed, so
  // endGesture's virtual updateValue would reach only the empty base version.
  if (gestureOpen_) {
    // the block went while a slider was held: keep what the gesture changed as one step
    gestureOpen_ = false;
    if (Undo::UndoService* undo = Undo::UndoService::Get())
      undo->commitStep();
  }
  clickCallback = nullptr;
  hoverCallback = nullptr;
}

void EffectItemBaseControl::setShare(float start, float end)
{
  shareStart = start;
  shareEnd = end;
  // A row that starts further right follows another on the same line, so it drops the left margin.
  if (start > 0.0f)
    inner->anchorX = 0;
}

std::shared_ptr<Edit::Object> EffectItemBaseControl::object() const { return window ? window->target : nullptr; }

Edit::Scene* EffectItemBaseControl::scene() const
{
  Edit::EditService* edit = Edit::EditService::Get();
  return edit ? edit->getCurrentScene().get() : nullptr;
}

void EffectItemBaseControl::markEdited(Edit::UpdateSection& section) const
{
  section.notifyObjectEdited = true;
  section.refreshTimeSetting = true;
  section.editedObject = object();
}

void EffectItemBaseControl::beginGesture(bool others)
{
  Undo::UndoService* undo = Undo::UndoService::Get();
  // A second begin during an open gesture is ignored, so steps do not nest. Without an undo
  // service the flag stays false and endGesture then does nothing at all.
  if (!undo || gestureOpen_)
    return;
  gestureOpen_ = true;
  undo->beginStep();
  // The effect has to be recorded before the first change, so that undo returns to the state
  // before the gesture.
  undo->pushEffectUpdate(*effect);
  if (!others)
    return;
  if (Edit::Scene* s = scene())
    for (const auto& same : s->getSameEffects(object().get(), effect->get()))
      undo->pushEffectUpdate(same);
}

void EffectItemBaseControl::endGesture()
{
  if (!gestureOpen_)
    return;
  gestureOpen_ = false;
  if (Undo::UndoService* undo = Undo::UndoService::Get())
    undo->commitStep();
  updateValue();
}

void EffectItemBaseControl::updateFile(const std::wstring&)
{
  // A row class that accepts files must override this. The base has no item to write a path into.
  throw System::makeException("Component::EffectItemBaseControl::updateFile", "not implement.");
}

void EffectItemBaseControl::procLButtonDown(int x, int y)
{
  // Without a clickCallback a press on the row itself does nothing.
  if (!clickCallback)
    return;
  if (mouse)
    mouse->captureMouse(x, y, Window::MouseCursor::Arrow);
  clickCallback();
}

void EffectItemBaseControl::repaint()
{
  Control::PaintFrame f(*this);
  if (!f)
    return;
  EffectSettingSelect::paintBackground(*this, effect->get());
  // The loop runs over a copy of the list, so a change to children during painting cannot
  // invalidate it.
  for (Window::WindowControl* c : std::vector<Window::WindowControl*>(children.children))
    c->procPaint();
}

void EffectItemBaseControl::procMouseEnter()
{
  if (clickCallback)
    repaint();
}

void EffectItemBaseControl::procMouseLeave()
{
  if (clickCallback)
    repaint();
}

void EffectItemBaseControl::procMouseHover()
{
  if (hoverCallback)
    hoverCallback();
}

void EffectItemBaseControl::procPaint()
{
  Control::PaintFrame f(*this);
  if (!f)
    return;
  // Only a clickable row under the mouse paints its background here, while repaint does so in
  // every case.
  if (clickCallback && hovered)
    EffectSettingSelect::paintBackground(*this, effect->get());
  for (Window::WindowControl* c : std::vector<Window::WindowControl*>(children.children))
    c->procPaint();
}

void EffectItemBaseControl::procMove() { children.layout(); }

void EffectItemBaseControl::procPlace()
{
  WindowControl::procPlace();
  // The share is taken of the full width: with full.x 10, width 200 and a share of 0.5 to 1, the
  // row spans 110 to 210. Neighbours that use the same fraction get the same edge, so rounding
  // leaves no gap.
  const int left = full.x, right = full.x + full.width;
  const int w = right - left;
  setRect(left + int(w * shareStart), full.y, left + int(w * shareEnd), full.y + full.height);
}

} // namespace Component
