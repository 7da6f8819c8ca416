/*
 * Paints a ruler with labels in the upper half and ticks in the lower half, taking scene and
 * geometry from the owning EditComponent at every paint, so no scroll or zoom state is kept here.
 * Left and right presses and wheel turns are translated into the object area's coordinates and
 * passed on; while objectArea is null they are dropped. The context menu resets the frame range
 * through the owner's edit, and painting reads that range back from the scene.
 */
#include "Component/Timeline/TimeGaugeControl.h"

#include <cmath>

#include "Component/Timeline/EditComponent.h"
#include "Component/Timeline/EditLayerObjectControl.h"
#include "Control/PaintFrame.h"
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Setting/SettingService.h"
#include "Window/PopupMenu.h"
#include "Window/StyleBrushList.h"
#include "Window/WindowMouseService.h"

namespace Component {

using Brushes = Window::StyleBrushList;

TimeGaugeControl::TimeGaugeControl(EditComponent* o, Window::WindowControl* parent, int x)
    : WindowControlRenderTarget(parent, x, 0, 0, 0), owner(o)
{
  takesContextMenu = true;
  takesRightButton = true;
  takesWheel = true;
}

void TimeGaugeControl::handOver(bool left, int x, int y)
{
  // Acts only while the press still belongs to this control, so a press already taken by another
  // target is not redirected.
  if (!objectArea || mouse->pressTarget != this)
    return;
  // The target is switched before the call, so the object area's handler already finds itself as
  // the press target.
  mouse->pressTarget = objectArea;
  // Both full positions share one origin, so adding ours and subtracting the area's converts the
  // point. With the gauge at full.y 20 and the area at 50, y 5 becomes -25: handlers can receive
  // negative y.
  const int tx = x + full.x - objectArea->full.x, ty = y + full.y - objectArea->full.y;
  if (left)
    objectArea->procLButtonDown(tx, ty);
  else
    objectArea->procRButtonDown(tx, ty);
}

void TimeGaugeControl::procLButtonDown(int x, int y) { handOver(true, x, y); }
void TimeGaugeControl::procRButtonDown(int x, int y) { handOver(false, x, y); }

void TimeGaugeControl::procMouseWheel(int x, int y, int delta)
{
  if (objectArea)
    objectArea->procMouseWheel(x + full.x - objectArea->full.x, y + full.y - objectArea->full.y, delta);
}

void TimeGaugeControl::clearFrameRange()
{
  // A range of -1, -1 means none: painting and the menu entry both require the two ends to be at
  // least 0.
  if (owner->edit && owner->edit->getCurrentScene())
    owner->edit->setFrameRange(-1, -1);
}

void TimeGaugeControl::procContextMenu(int, int)
{
  Edit::Scene* scene = owner->edit ? owner->edit->getCurrentScene().get() : nullptr;
  Window::PopupMenu menu;
  menu.insertItem(L"フレーム範囲選択を解除", [this] { clearFrameRange(); })
      .setEnabled(scene && scene->selectFirstFrame >= 0 && scene->selectLastFrame >= 0);
  menu.insertSeparator();
  owner->procMenu(menu);
  menu.show();
}

int TimeGaugeControl::minorStep() const
{
  const Setting::SettingService* settings = Setting::SettingService::Get();
  const double scale = settings ? settings->getUiScale() : 1.0;
  // At scale 1.5 and zoom 10000 this is 15 pixels and so 15 frames; at scale 1 and zoom 200000 the
  // division gives 0 and the result is raised to 1, which keeps the paint loop advancing.
  const int pixels = int(std::round(10 * scale));
  const int zoom = owner->geometry().zoom;
  return std::max<int>(1, int(int64_t(pixels) * 10000 / std::max(zoom, 1)));
}

void TimeGaugeControl::procPaint()
{
  Control::PaintFrame frame(*this);
  if (!frame || !owner->edit || !owner->edit->getCurrentScene())
    return;
  const Edit::Scene& scene = *owner->edit->getCurrentScene();
  const TimelineGeometry g = owner->geometry();
  const int W = frame.w, H = frame.h;
  render.fillRect(0, 0, float(W), float(H), brushes->get(Brushes::Background));
  const int h = int(H * 0.5), q = int(H * 0.75);
  Resource::TextFormat& format = (*fontList)[Resource::TextFormatList::TimeGauge];
  const int labelTop = int(std::round(H * 0.5 - format.getLineHeight())) + 1;
  if (scene.selectFirstFrame >= 0 && scene.selectLastFrame >= 0) {
    render.fillRect(0, float(h + 1), float(W), float(H), brushes->get(Brushes::FrameRangeOutside));
    const int a = std::clamp(g.xOf(scene.selectFirstFrame), -1, W + 1);
    // The last frame is included, so the right edge is that of the frame after it. Clamping to one
    // pixel outside the view makes a range wholly off one side collapse to a == b, and nothing is
    // filled.
    const int b = std::clamp(g.xOf(int64_t(scene.selectLastFrame) + 1), -1, W + 1);
    if (b > a)
      render.fillRect(float(a), float(h + 1), float(b), float(H), brushes->get(Brushes::FrameRangeSelect));
  }
  const int64_t minor = minorStep();
  const int64_t major = minor * 10;
  // Starts at the labelled tick at or before the first visible frame, so a label that begins left
  // of the edge still shows its tail. With major 100 and displayFrame 250 the loop starts at 200.
  int64_t c = scene.displayFrame - scene.displayFrame % major;
  const double rate = std::max(scene.videoRate, 1), scaleV = std::max(scene.videoScale, 1);
  for (int x = g.xOf(c); x < W; c += minor, x = g.xOf(c)) {
    if (c % major == 0) {
      // Frame 100 at rate 30 and scale 1 gives t = 3.33, printed as 00:00:03.33; the hundredths
      // are cut, not rounded.
      const double t = double(c) * scaleV / rate;
      const int seconds = int(t);
      wchar_t label[64];
      swprintf(label, 64, L"%02d:%02d:%02d.%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60,
               int(int64_t(t * 100) % 100));
      render.drawText(label, format, brushes->get(Brushes::Text), x, labelTop, 0, 0);
    }
    if (x >= 0)
      render.fillRect(float(x), float(c % major == 0 ? h : q), float(x + 1), float(H), brushes->get(Brushes::Border));
  }
  const int cx = g.xOf(scene.cursorFrame), cr = g.xOf(int64_t(scene.cursorFrame) + 1);
  if (cr >= 0 && cx < W) {
    // Below two pixels per frame the cursor is a one-pixel line, so it stays visible even when cx
    // equals cr; otherwise it covers the whole frame.
    if (cr - cx < 2)
      render.fillRect(float(cx), 0, float(cx + 1), float(H), brushes->get(Brushes::FrameCursor));
    else
      render.fillRect(float(cx), 0, float(cr), float(H), brushes->get(Brushes::FrameCursorWide));
  }
}

} // namespace Component
