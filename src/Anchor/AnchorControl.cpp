/*
 * Shows the edit handles over the preview and passes the user's input on them to the inherited
 * anchor logic. Mouse, wheel and key events arrive in the proc methods, which add the modifier
 * state and call inherited functions such as hitTest, pressLeft, dragAnchors and releasePress.
 * Painting reads the same inherited item list and hovered item that the input side updates, so a
 * handler asks for a repaint when one of those calls reports a change. Colours come from a shared
 * brush list, and for section handles also from a hook that other code can install.
 */
#include "Anchor/AnchorControl.h"
#include "Anchor/AnchorFlags.h"

#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>
#include <array>

#include "Control/PaintFrame.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Undo/UndoService.h"
#include "Window/ProgramWindow.h"
#include "Window/StyleBrushList.h"
#include "Window/ToolTips.h"
#include "Window/WindowMouseService.h"

namespace Anchor {

namespace {

using namespace AnchorFlags;
using Brushes = Window::StyleBrushList;

constexpr int kCtrl = 0x11, kShift = 0x10;

std::vector<QPointF> toQt(const std::vector<AnchorItem::Point>& points)
{
  std::vector<QPointF> out;
  out.reserve(points.size());
  for (const auto& p : points)
    out.emplace_back(p.first, p.second);
  return out;
}

// The five icons of the icon column: grey, green and white camera, scissors, dimmed scissors.
const QImage& iconImage(int image)
{
  // Built once, on the first call, and kept until the program ends, so painting costs no more than
  // a lookup.
  static const std::array<QImage, 5> icons = [] {
    std::array<QImage, 5> out;
    const QColor cameras[3] = {QColor(150, 150, 150), QColor(64, 220, 64), QColor(240, 240, 240)};
    for (int i = 0; i < 5; ++i) {
      QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
      img.fill(Qt::transparent);
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      // Icons 0 to 2 are one camera shape that differs in colour alone; 3 and 4 are scissors, two
      // rings with crossed blades, in a bright and a dim grey.
      if (i < 3) {
        p.setBrush(cameras[i]);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(4, 10, 18, 14), 2, 2);
        const QPointF lens[3] = {{22, 17}, {29, 11}, {29, 23}};
        p.drawPolygon(lens, 3);
      } else {
        p.setPen(QPen(i == 3 ? QColor(240, 240, 240) : QColor(110, 110, 110), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(9, 24), 4, 4);
        p.drawEllipse(QPointF(23, 24), 4, 4);
        p.drawLine(QPointF(11, 21), QPointF(24, 5));
        p.drawLine(QPointF(21, 21), QPointF(8, 5));
      }
      out[i] = img;
    }
    return out;
  }();
  // An index out of range gives the nearest icon: -1 draws the grey camera, 7 the dimmed scissors.
  return icons[std::clamp(image, 0, 4)];
}

} // namespace

// Returns a reference so that a caller can assign the hook. It starts out empty, and
// getAnchorBrush tests it before calling.
std::function<AnchorControl::SettingSection()>& AnchorControl::settingSection()
{
  static std::function<SettingSection()> hook;
  return hook;
}

AnchorControl::AnchorControl(Window::ControlContainer* container, int x, int y, int w, int h)
    : WindowControlRenderTarget(container, x, y, w, h), AnchorView(Edit::EditService::Get(), Undo::UndoService::Get())
{
  init();
}

AnchorControl::AnchorControl(Window::WindowControl* parent, int x, int y, int w, int h)
    : WindowControlRenderTarget(parent, x, y, w, h), AnchorView(Edit::EditService::Get(), Undo::UndoService::Get())
{
  init();
}

// Both constructors end here, so a control behaves the same under a container as under a parent
// control.
void AnchorControl::init()
{
  selectionOwner = this;
  takesRightButton = true;
  takesWheel = true;
}

// The wheel is claimed while Ctrl is held, no drag is running and there is a view handle to act
// on.
bool AnchorControl::procWheelQuery() { return !isDragging() && keys().ctrl && findViewHandle(); }

void AnchorControl::procMouseWheel(int, int, int delta)
{
  if (wheelView(delta, keys()))
    repaint();
}

// Reads the state at the moment of the call. Without a mouse service the default Keys are
// returned, and an unset isKeyDown counts as a key that is up.
AnchorView::Keys AnchorControl::keys() const
{
  Keys k;
  if (mouse) {
    k.ctrl = mouse->isKeyDown ? mouse->isKeyDown(kCtrl) : false;
    k.shift = mouse->isKeyDown ? mouse->isKeyDown(kShift) : false;
    k.doubleClick = mouse->doubleClick;
  }
  return k;
}

const Media::Brush& AnchorControl::getAnchorBrush(const AnchorItem& item)
{
  // Section handles are coloured by their id against the current section. With section 2 and view
  // mode 2, id 2 gets AnchorIn, id 3 gets AnchorOut and the rest get Anchor; in another view mode
  // id 3 is plain too. A negative section marks none.
  if ((item.kind == 8 || item.kind == 9) && item.id >= 0 && item.id <= kLastSectionId) {
    const SettingSection s = settingSection() ? settingSection()() : SettingSection{};
    if (s.section >= 0 && item.id == s.section)
      return brushes->get(Brushes::AnchorIn);
    if (s.section >= 0 && s.viewMode == 2 && item.id == s.section + 1)
      return brushes->get(Brushes::AnchorOut);
    return brushes->get(Brushes::Anchor);
  }
  if (item.kind == 4) {
    if (item.flags & kAxisX)
      return brushes->get(Brushes::HandleX);
    if (item.flags & kAxisY)
      return brushes->get(Brushes::HandleY);
    if (item.flags & kAxisZ)
      return brushes->get(Brushes::HandleZ);
  }
  return brushes->get(Brushes::Anchor);
}

// Most shapes are stroked twice, first with the edge brush and then 0.6 narrower on top, which
// leaves a rim of 0.3 on each side. A dash style goes to the upper stroke alone, so the edge stays
// solid beneath it. Kinds with fixed widths ignore w.
void AnchorControl::drawAnchor(const AnchorItem& item, const Media::Brush& brush, float w,
                               const Media::StrokeStyle* style, bool highlighted)
{
  if (!isShown(item))
    return;
  const Media::Brush& edge = brushes->get(Brushes::AnchorEdge);
  const auto& p = item.pixelPoints;
  // With no points the position falls back to 0, 0. That does not cover kinds 1, 4 and 13, which
  // also read p[1] and so need two points.
  const float x = p.empty() ? 0 : p[0].first, y = p.empty() ? 0 : p[0].second;
  switch (item.kind) {
  case 1: {
    const int l = int(p[0].first), t = int(p[0].second), r = int(p[1].first), b = int(p[1].second);
    if (highlighted) {
      render.drawRect(l, t, r, b, edge, 2.8f);
      render.drawRect(l, t, r, b, brush, 2.2f);
    } else {
      render.drawBitmap(iconImage(item.image), l, t, r, b, 1.0f, Media::RenderTarget::Interpolation::Linear);
    }
    break;
  }
  case 2:
    for (const auto* b : {&edge, &brush}) {
      // The pass is told apart by address, not by colour, so the edge goes first at 2.8 and the
      // brush second at 2.2.
      const float width = b == &edge ? 2.8f : 2.2f;
      render.drawLine(x - 8, y, x + 8, y, *b, width);
      render.drawLine(x, y - 8, x, y + 8, *b, width);
      render.drawEllipse(x, y, 4, 4, *b, width);
    }
    break;
  case 3: {
    // The item's own colour replaces the brush passed in, so hovering does not recolour this kind.
    // Kind 10 does the same, but its line still thickens with w.
    Media::Brush own;
    own.color = QColor::fromRgbF(item.color[0], item.color[1], item.color[2], item.color[3]);
    render.drawEllipse(x, y, 4, 4, edge, 2.8f);
    render.drawEllipse(x, y, 4, 4, own, 2.2f);
    break;
  }
  case 4:
    render.drawLine(x, y, p[1].first, p[1].second, edge, 2.8f);
    // The tip's radius is 0.3 larger than the coloured one below, which matches the rim of the
    // shaft: (2.8 - 2.2) / 2.
    render.fillEllipse(p[1].first, p[1].second, 5.3f, 5.3f, edge);
    render.drawLine(x, y, p[1].first, p[1].second, brush, 2.2f);
    render.fillEllipse(p[1].first, p[1].second, 5, 5, brush);
    break;
  case 5:
    if (highlighted) {
      render.fillRect(x - 6, y - 6, x + 6, y + 6, brush);
    } else {
      const std::vector<QPointF> square{{x - 6, y - 6}, {x + 6, y - 6}, {x + 6, y + 6}, {x - 6, y + 6}};
      render.drawPath(square, edge, w + 0.6f);
      render.drawPath(square, brush, w);
    }
    break;
  case 6:
  case 7:
  case 8: {
    const float r = item.kind == 6 ? 20.0f : item.kind == 7 ? 10.0f : 36.0f;
    render.drawEllipse(x, y, r, r, edge, w + 0.6f);
    render.drawEllipse(x, y, r, r, brush, w, style);
    break;
  }
  case 9: {
    const std::vector<QPointF> outline = toQt(p);
    render.drawPath(outline, edge, w + 0.6f);
    render.drawPath(outline, brush, w, style);
    break;
  }
  case 10: {
    Media::Brush own;
    own.color = QColor::fromRgbF(item.color[0], item.color[1], item.color[2], item.color[3]);
    const std::vector<QPointF> line = toQt(p);
    render.drawPolyline(line, edge, w + 0.6f);
    render.drawPolyline(line, own, w, style);
    break;
  }
  case 11: {
    const std::vector<QPointF> line = toQt(p);
    render.drawPolyline(line, edge, 2.8f);
    render.drawPolyline(line, brushes->get(Brushes::AnchorLine), 2.2f);
    break;
  }
  case 12:
    render.fillEllipse(x, y, 3.3f, 3.3f, edge);
    render.fillEllipse(x, y, 3, 3, brush);
    break;
  case 13:
    render.drawLine(x, y, p[1].first, p[1].second, brushes->get(Brushes::GridLine), 1);
    break;
  default:
    break;
  }
}

void AnchorControl::drawAnchors()
{
  if (items.empty() || !brushes)
    return;
  std::vector<const AnchorItem*> order;
  order.reserve(items.size());
  for (const AnchorItem& item : items)
    if (!(item.flags & kNeverDrawn))
      order.push_back(&item);
  // Higher kinds are drawn first, so lower ones end up on top: an icon of kind 1 covers an outline
  // of kind 9. The stable sort keeps the list's order within a kind.
  std::stable_sort(order.begin(), order.end(),
                   [](const AnchorItem* a, const AnchorItem* b) { return a->kind > b->kind; });
  const bool hideOthers = editService_ && editService_->MouseHoverHideOtherAnchor != 0;
  const AnchorItem* hover = hoveredItem();
  const Media::StrokeStyle* dashed = &(*strokeStyleList)[0];
  for (const AnchorItem* item : order) {
    const bool position = item->id == kPositionId;
    // This comes before the two skips below, so the position handle of a selected object stays
    // visible even while hovering hides the handles of other owners.
    if (position && (item->flags & kSelectable) && item->object && item->object->selected) {
      drawAnchor(*item, brushes->get(Brushes::AnchorSelect), 2.2f, nullptr, false);
      continue;
    }
    if (item->flags & kSelectedOnly)
      continue;
    // Items with the hovered item's owner stay, and so does the icon column, whoever owns it.
    if (hideOthers && hover && item->owner != hover->owner && !(item->flags & kIconColumn))
      continue;
    drawAnchor(*item, getAnchorBrush(*item), 1.2f, position ? nullptr : dashed, false);
  }
  // The hovered item is drawn once more after all the others, which puts its highlight on top
  // whatever its kind.
  if (hover) {
    int key = Brushes::AnchorHover;
    if (hover->kind == 4 && (hover->flags & kAxisX))
      key = Brushes::HandleXHover;
    else if (hover->kind == 4 && (hover->flags & kAxisY))
      key = Brushes::HandleYHover;
    else if (hover->kind == 4 && (hover->flags & kAxisZ))
      key = Brushes::HandleZHover;
    else if (hover->id == kPositionId && hover->object && hover->object->selected)
      key = Brushes::AnchorSelect;
    drawAnchor(*hover, brushes->get(key), 2.2f, nullptr, true);
  }
}

void AnchorControl::procPaint()
{
  Control::PaintFrame frame(*this);
  if (!frame)
    return;
  drawAnchors();
}

// An empty result means that no tooltip is shown; procMouseHover relies on this.
std::wstring AnchorControl::hoverText() const
{
  const AnchorItem* item = hoveredItem();
  if (!item || !(item->flags & kObjectHandle) || !item->effect || !item->object || item->object->layerIndex == -1)
    return {};
  if (item->id == 200000000)
    return L"クリッピングオブジェクトの視覚化";
  if (item->id == 200000001)
    return L"カメラ制御の視点モードを切り替え\n緑色:カメラ視点\n白色:カメラ視点(編集不可)\n灰色:編集用視点(自由移動)";
  if (item->flags & kSizeHandle)
    return (item->flags & kInputSize) ? L"サイズの変更" : L"拡大率の変更";
  // For an output effect the label takes the name of the first entry in the object's chain
  // instead, so it reads as layer, colon, then that name.
  std::wstring name = item->effect->getDisplayName();
  if (item->effect->type == Effect::EffectType::Output && !item->object->chain.empty())
    name = item->object->chain.front()->getDisplayName();
  const std::wstring layer = editService_ ? editService_->getLayerName(item->object->layerIndex) : std::wstring();
  return layer + L" : " + name;
}

void AnchorControl::procMouseMove(int x, int y)
{
  // Moves that leave the hover unchanged cost no repaint. Leave tracking is requested once a
  // handle is hovered, so that procMouseLeave can clear the highlight.
  if (setHoverAnchor(hitTest(x, y))) {
    repaint();
    if (hoveredItem())
      trackMouseLeave();
  }
}

// Shift is read again on every move, so pressing or releasing it in the middle of a drag takes
// effect at once.
void AnchorControl::procMouseDrag(int dx, int dy) { dragAnchors(dx, dy, keys().shift); }

void AnchorControl::procMouseCancel() { endDrag(); }

bool AnchorControl::procDragKey(int key) { return nudge(key, keys().shift); }

void AnchorControl::procKeyRelease() { releasePress(); }

void AnchorControl::procLButtonDown(int x, int y)
{
  // The hover may be from before the handles last changed (a new frame, an undo) under a pointer
  // that has not moved since: the press takes the handle under it now.
  if (!isDragging() && setHoverAnchor(hitTest(x, y)))
    repaint();
  pressLeft(x, y, keys());
}

// Unlike a left press, this does no hit test and leaves the hover alone: the item to drag comes
// from findViewHandle.
void AnchorControl::procRButtonDown(int x, int y) { beginDrag(x, y, 2, findViewHandle(), keys()); }

void AnchorControl::procMouseLeave()
{
  if (hoveredItem()) {
    clearHoverAnchor();
    repaint();
  }
}

void AnchorControl::procMouseRelease()
{
  // The press is released before the hover is worked out again. The real cursor position is used
  // because the pointer may have moved off the handle; a client x of 130 with visible.x at 100
  // becomes 30 in the control.
  releasePress();
  if (mouse && window) {
    const QPoint p = window->clientFromScreen(QCursor::pos());
    procMouseMove(p.x() - visible.x, p.y() - visible.y);
  }
}

void AnchorControl::procMouseHover()
{
  const std::wstring text = hoverText();
  if (text.empty())
    return;
  Window::ToolTips::showAtCursor(text, -1);
}

// Requests made while a retry is waiting are merged into that one, so at most one timer is
// pending.
void AnchorControl::scheduleDragRetry()
{
  if (retryScheduled_)
    return;
  retryScheduled_ = true;
  // The lambda holds a weak pointer, which does not keep alive_ going. If the control is gone when
  // the timer fires, the lock fails and `this` is not touched.
  QTimer::singleShot(2, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock())
      return;
    // Cleared before applyDrag, so that a further retry requested from within that call is
    // scheduled and not dropped.
    retryScheduled_ = false;
    applyDrag(false);
  });
}

void AnchorControl::startMouseDrag(int x, int y, bool moveCursor)
{
  if (mouse)
    mouse->captureMouse(x, y, moveCursor ? Window::MouseCursor::SizeAll : Window::MouseCursor::Arrow);
}

} // namespace Anchor
