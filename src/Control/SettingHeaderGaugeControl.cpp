/*
 * Converts between frames of the target object, its section points and pixels of the track, and
 * uses the same conversions for the mouse and for painting. Mouse moves keep the hovered point and
 * section up to date, and a press, the tooltip and the menu then rely on what the last move found.
 * A new cursor frame is not stored here but handed to the host, which also supplies the view mode
 * and the current section. The sizes come from procMove, which derives them from the control's
 * height.
 */
#include "Control/SettingHeaderGaugeControl.h"

#include <QPointF>
#include <cmath>

#include "Control/Clamp.h"
#include "Control/PaintFrame.h"
#include "Dialog/ToolTip.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "System/Text.h"
#include "Window/PopupMenu.h"
#include "Window/StyleBrushList.h"
#include "Window/WindowMouseService.h"

namespace Control {
namespace {

using Brushes = Window::StyleBrushList;

// "%s%02d:%02d.%02d" of a number of frames (minutes not limited).
std::wstring shortTime(long long frames, const Edit::Scene* scene)
{
  // Without a scene or a valid rate, 30 frames a second are assumed.
  const double rate = scene && scene->videoRate > 0 ? double(scene->videoRate) / std::max(1, scene->videoScale) : 30.0;
  const bool negative = frames < 0;
  // Hundredths are cut, not rounded: 45 frames at 30 a second are 150 hundredths, shown as
  // 00:01.50.
  const long long hundredths = static_cast<long long>(std::llabs(frames) * 100.0 / rate);
  return System::formatText(L"%ls%02lld:%02lld.%02lld", negative ? L"-" : L"", hundredths / 6000,
                            (hundredths / 100) % 60, hundredths % 100);
}

const Edit::Scene* currentScene()
{
  Edit::EditService* edit = Edit::EditService::Get();
  return edit ? edit->getCurrentScene().get() : nullptr;
}

} // namespace

SettingHeaderGaugeControl::SettingHeaderGaugeControl(Window::WindowControl* parent, int x, int y, int w, int h,
                                                     Host& owner)
    : WindowControlRenderTarget(parent, x, y, w, h), host(owner),
      format(&(*fontList)[Resource::TextFormatList::ControlSmall])
{
  takesContextMenu = false;
}

void SettingHeaderGaugeControl::setObject(std::shared_ptr<Edit::Object> o, int s, int l)
{
  // Sets the data only; it neither repaints nor resets the hovered point and section.
  object = std::move(o);
  start = s;
  length = l;
}

void SettingHeaderGaugeControl::procMove()
{
  const int h = full.height;
  // A height of 48 gives a bar of 8, a margin of 12 and a top of 11.
  barHeight = int(std::lround(h * 0.125)) + 2;
  margin = int(std::lround(h * 0.25));
  top = int(std::lround(h / 4.5));
}

int SettingHeaderGaugeControl::trackWidth() const { return std::max(0, full.width - 2 * margin); }

int SettingHeaderGaugeControl::offsetAt(int x) const
{
  const long long w = trackWidth(), l = length;
  if (w < 2 || l < 2)
    return 0;
  // Rounds to the nearest frame, with the first track pixel on offset 0 and the last on length -
  // 1: a track of 201 and a length of 101 put x = margin + 100 on offset 50. An x beside the track
  // gives offsets outside the object; hitTestPoint needs this, and seekToPosition clamps the
  // result.
  return static_cast<int>(((l - 1) * (x - margin) + w / 2) / (w - 1));
}

int SettingHeaderGaugeControl::xOfFrame(int frame) const
{
  const long long w = trackWidth(), l = length, d = frame - start;
  if (d < 0 || d >= l)
    return -1;
  if (w < 2 || l < 2)
    return 0;
  // The counterpart of offsetAt, rounding down: with a track of 201 and a length of 101, offset 50
  // lies at x 100.
  return static_cast<int>(d * (w - 1) / (l - 1));
}

int SettingHeaderGaugeControl::pointCount() const { return object ? int(object->sections.size()) + 2 : 0; }

int SettingHeaderGaugeControl::pointFrame(int k) const
{
  if (!object)
    return start;
  const int n = int(object->sections.size());
  if (k <= 0)
    return start;
  // Sections are stored relative to the object's start: with start 100, length 60 and one section
  // at 20, the points are 100, 120 and 160.
  if (k <= n)
    return start + object->sections[size_t(k - 1)];
  return start + length; // the end frame + 1
}

int SettingHeaderGaugeControl::sectionAt(int frame) const
{
  if (!object)
    return 0;
  int f = 0;
  // Counts the mid-points at or before the frame, so a frame exactly on a mid-point belongs to the
  // section that begins there.
  for (int b : object->sections)
    if (b <= frame - start)
      ++f;
  return std::clamp(f, 0, int(object->sections.size()));
}

int SettingHeaderGaugeControl::hitTestPoint(int x) const
{
  if (!object)
    return -1;
  const int g = start + offsetAt(x);
  const int f = sectionAt(g);
  // Only the two points around the section under x can be hit; the nearer one is taken, and the
  // earlier one on a tie.
  const int a = pointFrame(f), b = pointFrame(f + 1);
  const int k = std::abs(g - a) <= std::abs(b - g) ? f : f + 1;
  // The reach is 8 pixels to each side, whatever the length. With a track of 201 and a length of
  // 101, an x at offset 50 reaches points from 46 to 54.
  const int low = start + offsetAt(x - 8), high = start + offsetAt(x + 8);
  const int p = pointFrame(k);
  return low <= p && p <= high ? k : -1;
}

void SettingHeaderGaugeControl::seekToPosition(int x)
{
  if (!object || trackWidth() < 2 || length < 2)
    return;
  host.setCursorFrame(clampRange(start + offsetAt(x), start, start + length - 1));
}

void SettingHeaderGaugeControl::procMouseMove(int x, int)
{
  if (!object)
    return;
  lastX_ = x;
  const int point = hitTestPoint(x);
  // Repaints only when the hovered point changes, not on every move.
  if (point != hoveredPoint) {
    hoveredPoint = point;
    procPaint();
    if (point >= 0)
      trackMouseLeave();
  }
  // In view mode 2 no section counts as hovered, so the menu is given -1 as well.
  const int section = host.sectionViewMode() == 2 ? -1 : sectionAt(start + offsetAt(x));
  if (section != hoveredSection) {
    hoveredSection = section;
    procPaint();
  }
  if (hoveredPoint >= 0 && mouse)
    mouse->requestedCursor = Window::MouseCursor::Hand;
}

void SettingHeaderGaugeControl::procLButtonDown(int x, int)
{
  if (!object || !mouse)
    return;
  if (hoveredPoint >= 0) {
    mouse->captureMouse(x, 0, Window::MouseCursor::Hand);
    // The end point lies one past the last frame, so the clamp puts the cursor on the last frame
    // instead.
    host.setCursorFrame(clampRange(pointFrame(hoveredPoint), start, start + length - 1));
    return;
  }
  mouse->captureMouse(x, 0, Window::MouseCursor::Arrow);
  seekToPosition(x);
}

void SettingHeaderGaugeControl::procMouseDrag(int dx, int)
{
  if (mouse)
    mouse->requestedCursor = Window::MouseCursor::Arrow;
  // The press position, made relative to the gauge, plus the distance dragged. Dragging does not
  // snap to points, even when it began on one.
  seekToPosition(mouse ? mouse->originX - visible.x + dx : dx);
}

void SettingHeaderGaugeControl::procMouseLeave()
{
  if (hoveredPoint != -1) {
    hoveredPoint = -1;
    procPaint();
  }
  // While the menu is open its section stays highlighted; the menu's callback clears it.
  if (!menuOpen && hoveredSection != -1) {
    hoveredSection = -1;
    procPaint();
  }
}

void SettingHeaderGaugeControl::procMouseHover()
{
  if (!object || object->layerIndex < 0 || hoveredPoint < 0)
    return;
  const Edit::Scene* scene = currentScene();
  const int frame = pointFrame(hoveredPoint);
  const double rate = scene && scene->videoRate > 0 ? double(scene->videoRate) / std::max(1, scene->videoScale) : 30.0;
  // Shows the point's time in the scene, then in brackets its time from the object's start.
  const std::wstring text = System::formatText(L"%ls ( %ls )", System::formatTimeHundredths(frame / rate).c_str(),
                                               shortTime(frame - start, scene).c_str());
  Dialog::showToolTipAtCursor(text, -1);
}

void SettingHeaderGaugeControl::showMenu()
{
  Window::PopupMenu menu;
  menuOpen = true;
  host.fillMenu(menu, hoveredSection);
  menu.show([this] {
    menuOpen = false;
    hoveredSection = -1;
    procPaint();
  });
}

void SettingHeaderGaugeControl::procPaint()
{
  PaintFrame f(*this);
  if (!f)
    return;
  render.fillRect(0, 0, float(f.w), float(f.h), brushes->get(Brushes::Grouping));
  // Recomputed before drawing, so margin, top and bar height fit the current height.
  procMove();
  const int w = trackWidth();
  // What remains below the top after one line of text has been set aside at the bottom.
  const int th = std::max(0, f.h - top - int(std::ceil(format->getLineHeight())));
  if (w <= 0)
    return;
  Media::RenderTarget::DrawScope scope(render, margin, top, margin + w, f.h);
  render.fillRect(0, 0, float(w), float(barHeight), brushes->get(Brushes::Background));
  render.fillRect(0, float(barHeight), float(w), float(th), brushes->get(Brushes::ObjectVideo));
  const Media::Brush& text = brushes->get(Brushes::Text);
  const Media::Brush& disabled = brushes->get(Brushes::TextDisable);
  const Edit::Scene* scene = currentScene();
  if (!object) {
    render.drawLine(0.5f, 0, 0.5f, float(th), brushes->get(Brushes::Border));
    render.drawLine(w - 0.5f, 0, w - 0.5f, float(th), brushes->get(Brushes::Border));
    const std::wstring none = L"--:--.-- / --:--.--";
    const int tw = format->getTextWidth(none);
    render.drawText(none, format->font(), disabled, w - 1 - tw, th - 1, 0, 0);
    return;
  }
  const int n = int(object->sections.size());
  const int mode = host.sectionViewMode();
  const int current = host.currentSection();
  // The end point is outside the object, where xOfFrame gives -1, so it is pinned to the last
  // track pixel.
  auto xOfPoint = [&](int k) { return k >= n + 1 ? w - 1 : std::max(0, xOfFrame(pointFrame(k))); };
  int highlighted = hoveredSection;
  // Mode 2 has no hovered section, so the host's current one is highlighted instead.
  if (highlighted < 0 && n + 1 >= 2 && mode == 2 && current != -1)
    highlighted = current;
  if (highlighted >= 0)
    render.fillRect(float(xOfPoint(highlighted)), float(barHeight), float(xOfPoint(highlighted + 1)),
                    float(barHeight + th), brushes->get(Brushes::ObjectVideoSelect));
  const Media::Brush& border = brushes->get(Brushes::Border);
  const Media::Brush& selected = brushes->get(Brushes::BorderSelect);
  render.drawLine(0.5f, float(barHeight), 0.5f, float(th), border);
  render.drawLine(w - 0.5f, float(barHeight), w - 0.5f, float(th), border);
  int previous = -1;
  for (int k = 1; k <= n; ++k) {
    const int x = xOfPoint(k);
    // Points that share a pixel with the one just drawn are skipped, which saves work on long
    // objects with many sections.
    if (x == previous)
      continue;
    previous = x;
    render.drawLine(x + 0.5f, float(barHeight), x + 0.5f, float(th), k == hoveredPoint ? selected : border);
    render.fillEllipse(x + 0.5f, barHeight / 2.0f - 1, 2, 2, k == hoveredPoint ? selected : border);
  }
  if (hoveredPoint == 0)
    render.drawLine(0.5f, float(barHeight), 0.5f, float(th), selected);
  else if (hoveredPoint == n + 1)
    render.drawLine(w - 0.5f, float(barHeight), w - 0.5f, float(th), selected);
  // A triangle whose tip points down at the lower edge of the bar, in the selection colour while
  // its point is hovered.
  auto marker = [&](int point) {
    const float x = float(point >= n + 2 ? w - 1 : xOfPoint(point));
    const float b = float(barHeight);
    render.fillPolygon({QPointF(x - b + 2, 1), QPointF(x + b - 1, 1), QPointF(x + 0.5, b)},
                       point == hoveredPoint ? selected : brushes->get(Brushes::ObjectSection));
  };
  if (current >= 0) {
    marker(current);
    // In mode 2 the current section is marked at both of its ends.
    if (mode == 2)
      marker(current + 1);
  }
  const std::wstring total = L" " + shortTime(length, scene);
  const bool inside = cursor >= start && cursor < start + length;
  const std::wstring at = shortTime(cursor - start, scene) + L" /";
  const int totalWidth = format->getTextWidth(total);
  const int atWidth = format->getTextWidth(at);
  const int baseline = th - 1;
  // The texts are set from the right: the length ends at the track's right edge and the cursor
  // time stands before it. The cursor time is greyed when the cursor is outside the object.
  render.drawText(total, format->font(), text, w - 1 - totalWidth, baseline, 0, 0);
  render.drawText(at, format->font(), inside ? text : disabled, w - 1 - totalWidth - atWidth, baseline, 0, 0);
  const int cx = xOfFrame(cursor);
  if (cursor - start >= 0 && cursor - start < length && cx >= 0)
    render.drawLine(cx + 0.5f, 0, cx + 0.5f, float(th), brushes->get(Brushes::FrameCursor));
}

} // namespace Control
