// Painting of the object area. Painting reads the scene without taking the project lock (the UI
// thread is its only writer) and creates nothing: layers outside the table read as empty.
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "Component/Timeline/EditComponent.h"
#include "Component/Timeline/EditLayerHeaderControl.h"
#include "Component/Timeline/EditLayerObjectControl.h"
#include "Control/PaintFrame.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Media/Audio/WaveformBuffer.h"
#include "Media/Draw/RenderTargetWindow.h"
#include "Render/ObjectContext.h"
#include "Render/SectionInfo.h"
#include "Window/StyleBrushList.h"

namespace Component {
namespace {

using Brushes = Window::StyleBrushList;

// Indices into the style brush list for one kind of object, to be resolved through brushes->get.
struct KindBrushes {
  int normal, selected;
};

// If the object type can't be determined, kind keeps its initial 1 and falls through to the video
// brushes, so a failing object is still painted.
KindBrushes kindBrushes(const Edit::Object& o)
{
  int kind = 1;
  try {
    kind = o.getObjectType();
  } catch (const std::exception&) {
  }
  switch (kind) {
  case 2:
    return {Brushes::ObjectAudio, Brushes::ObjectAudioSelect};
  case 4:
  case 6:
    return {Brushes::ObjectVideoFilter, Brushes::ObjectVideoFilterSelect};
  case 5:
    return {Brushes::ObjectAudioFilter, Brushes::ObjectAudioFilterSelect};
  case 7:
    return {Brushes::ObjectControl, Brushes::ObjectControlSelect};
  default:
    return {Brushes::ObjectVideo, Brushes::ObjectVideoSelect};
  }
}

// A chain that starts with a filter counts as enabled as soon as one of its effects is. For other
// chains the first effect alone decides, so a disabled input followed by an enabled effect is
// shown as disabled. An empty chain counts as enabled.
bool objectEnabled(const Edit::Object& o)
{
  if (o.chain.empty())
    return true;
  if (o.chain[0]->type == Effect::EffectType::Filter) {
    for (const auto& e : o.chain)
      if (!e->disabled)
        return true;
    return false;
  }
  return !o.chain[0]->disabled;
}

// Whether a movie input's file has sound (the input's own query).
bool reportsAudioTrack(Effect::EffectBase& input)
{
  // A query that throws counts as no sound, so one bad input can't stop the painting of the row.
  try {
    return input.queryMedia(0) != 0;
  } catch (const std::exception&) {
    return false;
  }
}

// x values passed to the painter stay near the area, whatever the frame numbers.
float px(int x, int width) { return float(std::clamp(x, -16, width + 16)); }

} // namespace

// Paints the visible rows from top to bottom and then the selection rectangle over them. The layer
// entries are brought up to date first because paintRow reads them.
void EditLayerObjectControl::procPaint()
{
  Control::PaintFrame frame(*this);
  if (!frame || !scene())
    return;
  owner->ensureLayerEntries();
  // The pixels kept in the strip belong to the picture that is about to be replaced. Restoring
  // them later would put an old column back on the new image.
  strip.valid = false;
  const Edit::Scene& s = *scene();
  // This may run past the bottom: height 100 with rows of 20 gives 6 and the loop makes 7 passes.
  // The extra covers a partly visible last row, and paintRow returns early for rows that lie
  // outside.
  const int rows = frame.h / std::max(rowHeight, 1) + 1;
  for (int i = 0; i <= rows; ++i)
    paintRow(s.displayLayer + i);
  // A rectangle without width or height is a press that has not been dragged out yet, and is not
  // drawn.
  if (selectRect.dx != 0 && selectRect.dy != 0)
    render.drawRect(selectRect.left, selectRect.top, selectRect.right, selectRect.bottom,
                    brushes->get(Brushes::BorderSelect), 2, &(*strokeStyleList)[Resource::StrokeStyleList::Dash]);
}

// Paints one row back to front: background, layer ranges, tempo grid, area after the scene's end,
// objects, hover and focus marks, cursor. Each step may cover the ones before it, so the order
// matters. It makes its own checks and opens its own PaintFrame, and does not rely on those of
// procPaint.
void EditLayerObjectControl::paintRow(int layer)
{
  const Edit::Scene* sp = scene();
  if (!sp || layer < 0 || !Control::canPaint(*this))
    return;
  const Edit::Scene& s = *sp;
  const TimelineGeometry g = owner->geometry();
  const int top = g.yOf(layer);
  const int W = full.width, H = rowHeight;
  if (top + H <= 0 || top >= full.height)
    return;
  Control::PaintFrame frame(*this);
  Media::RenderTarget::DrawScope clip(render, 0, top, W, top + H);
  // From here on, y values passed to render are relative to the top of the row, with H as its
  // lower edge. Calls made directly on the QPainter do not get this offset and must add originX
  // and originY themselves.
  render.originY = full.y + top;
  const Edit::LayerEntry& entry = s.getLayerEntry(layer);
  const auto settings = entry.settings();
  // Hovering wins over the cursor layer, which wins over a hidden layer.
  int background = Brushes::Layer;
  if (owner->layerHeader && layer == owner->layerHeader->hoveredLayer)
    background = Brushes::LayerHover;
  else if (layer == s.cursorLayer)
    background = Brushes::LayerSelect;
  else if (settings->hide)
    background = Brushes::LayerDisable;
  render.fillRect(0, 0, float(W), float(H), brushes->get(background));

  const int64_t firstVisible = s.displayFrame;
  // One frame more than fits, so that a frame cut by the right edge is still painted. Computed in
  // 64 bits because the scroll position plus the width may exceed an int.
  const int64_t lastVisible = firstVisible + g.framesFor(W) + 1;
  if (owner->setting.DisplayLayerRange) {
    s.forEachLayerRangeObject(layer, int(firstVisible), TimelineGeometry::clampInt(lastVisible),
                              [&](int start, int end, bool lastRow) {
                                const int t = g.xOf(start);
                                // End frames are inclusive, so the right edge is the start of the
                                // following frame: a range of 10 to 19 reaches to the x of frame
                                // 20. The cap keeps far ends just outside the view.
                                const int u = g.xOf(std::min<int64_t>(int64_t(end) + 1, lastVisible + 1));
                                paintLayerRange(t, u, lastRow);
                              });
  }
  if (owner->setting.TempoGrid)
    paintTempoGrid();
  // First x after the last frame of the scene. Everything right of it is greyed, over the grid and
  // the ranges; the cursor layer keeps its own colour there.
  const int F = g.xOf(int64_t(s.getLastFrame()) + 1);
  if (F <= W) {
    render.fillRect(px(F, W), 0, float(W), float(H),
                    brushes->get(layer == s.cursorLayer ? Brushes::LayerSelect : Brushes::LayerDisable));
    render.fillRect(px(F, W), 1, px(F, W) + 1, float(H), brushes->get(Brushes::GuideLine));
  }
  render.fillRect(-1, 0, float(W + 1), 1, brushes->get(Brushes::Border));
  paintObjects(layer, top);

  // K is the left edge, E the right edge (exclusive), and M the right edge widened to at least one
  // pixel for objects that collapse when zoomed out.
  auto marks = [&](const Edit::Object& o, int& K, int& E, int& M) {
    K = g.xOf(o.startFrame);
    E = g.xOf(int64_t(o.endFrame) + 1);
    M = E == K ? E + 1 : E;
  };
  if (hover.object && hover.object->layerIndex == layer) {
    const Edit::Object& o = *hover.object;
    int K, E, M;
    marks(o, K, E, M);
    // A selected object already has its own fill, so only the edge being dragged is marked. Others
    // get an outline.
    if (o.selected) {
      if (drag.kind == DragLeft)
        render.fillRect(px(K, W), 6, px(K, W) + 2, float(H), brushes->get(Brushes::BorderSelect));
      else if (drag.kind == DragRight)
        render.fillRect(px(std::max(K, E - 1), W), 6, px(std::max(K, E - 1), W) + 2, float(H),
                        brushes->get(Brushes::BorderSelect));
    } else {
      render.drawRect(int(px(K, W)), 6, int(px(M, W)), H, brushes->get(Brushes::ObjectHover), 2);
    }
    if (hover.part == MidPoint && hover.midPoint >= 1 && hover.midPoint <= int(o.sections.size())) {
      const int64_t f = int64_t(o.startFrame) + o.sections[hover.midPoint - 1];
      // Centre of the mid-point's frame. At zoom 40000, four pixels per frame, a frame 5 after the
      // first visible one gives 11 * 40000 / 20000 = 22, midway between 20 and 24.
      const float x = float((double(f - firstVisible) * 2 + 1) * g.zoom / 20000.0);
      if (M - K > 3) {
        const Media::Brush& b = brushes->get(Brushes::BorderSelect);
        const std::vector<QPointF> tri{{std::max<double>(K, x - 4), 2}, {std::min<double>(x + 5, M), 2}, {x + 0.5, 6}};
        render.fillPolygon(tri, b);
      }
      if (drag.kind == DragMid && o.selected)
        render.fillRect(x, 6, x + 2, float(H), brushes->get(Brushes::BorderSelect));
    }
  }
  // The focused object gets a dotted outline only while it is not selected, as the fill shows a
  // selected one.
  if (focus && focus->layerIndex == layer && !focus->selected) {
    int K, E, M;
    marks(*focus, K, E, M);
    if (E + 1 >= 0 && K <= W) {
      // Half-pixel positions put a one-pixel line exactly on a pixel column. E is exclusive, so E
      // - 0.5 is the last column of the object. For a collapsed object with K and E both 30, the
      // added 1 gives 30.5, the same column as the left line.
      const float right = float(px(E, W) + (E == K ? 1 : 0)) - 0.5f;
      render.painter().save();
      render.drawLine(px(K, W) + 0.5f, 6.5f, right, 6.5f, brushes->get(Brushes::BorderSelect), 1,
                      &(*strokeStyleList)[Resource::StrokeStyleList::Dot]);
      render.drawLine(right, 6.5f, right, H - 0.5f, brushes->get(Brushes::BorderSelect), 1,
                      &(*strokeStyleList)[Resource::StrokeStyleList::Dot]);
      render.drawLine(right, H - 0.5f, px(K, W) + 0.5f, H - 0.5f, brushes->get(Brushes::BorderSelect), 1,
                      &(*strokeStyleList)[Resource::StrokeStyleList::Dot]);
      render.drawLine(px(K, W) + 0.5f, H - 0.5f, px(K, W) + 0.5f, 6.5f, brushes->get(Brushes::BorderSelect), 1,
                      &(*strokeStyleList)[Resource::StrokeStyleList::Dot]);
      render.painter().restore();
    }
  }
  if (s.cursorFrame >= firstVisible && s.cursorFrame <= lastVisible) {
    const int J = g.xOf(int64_t(s.cursorFrame) + 1), C = g.xOf(s.cursorFrame);
    // A frame narrower than two pixels gets a one-pixel line; a wider one is filled over its whole
    // width with a separate brush.
    if (J - C < 2)
      render.fillRect(px(C, W), 1, px(C, W) + 1, float(H), brushes->get(Brushes::FrameCursor));
    else
      render.fillRect(px(C, W), 1, px(J, W), float(H), brushes->get(Brushes::FrameCursorWide));
  }
  // The row has just been repainted, so a strip saved before that no longer matches what lies
  // under it.
  strip.valid = false;
}

// Paints the bodies, waveforms, names and mid-point marks of one layer. The loop starts at
// lowerBound for the first visible frame and stops at the first object that starts after the last
// one, which relies on the entry keeping its objects in order of startFrame.
void EditLayerObjectControl::paintObjects(int layer, int)
{
  const Edit::Scene& s = *scene();
  const TimelineGeometry g = owner->geometry();
  const int W = full.width, H = rowHeight;
  const Edit::LayerEntry& entry = s.getLayerEntry(layer);
  const bool hidden = entry.settings()->hide;
  const int64_t firstVisible = s.displayFrame;
  const int64_t lastVisible = firstVisible + g.framesFor(W) + 1;
  Resource::TextFormat& format = (*fontList)[Resource::TextFormatList::LayerObject];
  // Right edge of the last object painted. The lowest int lets the first object through unchanged.
  int pushedEdge = std::numeric_limits<int>::min();
  std::unordered_map<int, QBrush> gradients;
  QPainter& painter = render.painter();
  painter.save();
  painter.setFont(format);
  // Must follow setFont, since the style of the cached names is taken from the painter's current
  // font.
  if (paintCache.enabled)
    paintCache.setNameStyle(painter.font(), painter.renderHints(), H - textOffset);
  for (size_t i = entry.lowerBound(int(firstVisible)); i < entry.objects.size(); ++i) {
    const std::shared_ptr<Edit::Object>& object = entry.objects[i];
    const Edit::Object& o = *object;
    if (o.startFrame > lastVisible)
      break;
    int L = g.xOf(o.startFrame), R = g.xOf(int64_t(o.endFrame) + 1);
    if (L == R)
      R = L + 1;
    // Two objects that both collapse onto pixel 50: the first takes 50 to 51, the second is pushed
    // to 51 and skipped because nothing is left of it. One reaching from 50 to 55 would be painted
    // from 51.
    if (L < pushedEdge) {
      // a one-pixel object before this one took its first pixel
      L = pushedEdge;
      if (L >= R)
        continue;
    }
    pushedEdge = R;
    const KindBrushes kb = kindBrushes(o);
    // The fills use the clamped l and r. L and R keep the true positions, which the name, the
    // waveform and the width test need.
    const float l = px(L, W), r = px(R, W);
    if (o.selected) {
      render.fillRect(l, 6, r, float(H), brushes->get(kb.selected));
    } else {
      const Media::Brush& b = brushes->get(kb.normal);
      // A plain brush gets the same colour at both ends, so the code below treats it as a gradient
      // too.
      const QColor& last = b.gradient ? b.endColor : b.color;
      // Thanks to the clamping in px the image is at most W + 32 pixels wide, however long the
      // object is. A null result falls back to the gradient fill.
      const QImage* body = paintCache.enabled ? paintCache.body(b.color, last, int(r - l), H - 6) : nullptr;
      if (body) {
        painter.drawImage(QPoint(render.originX + int(l), render.originY + 6), *body);
      } else {
        // one gradient per kind, stretched over each body (a gradient per object costs more than
        // the rest of a crowded row)
        QBrush& fill = gradients[kb.normal];
        // Built on the first object of this kind in the row. ObjectMode maps 0 to 1 onto whichever
        // rectangle is filled, so the same brush fits every width.
        if (fill.style() == Qt::NoBrush) {
          QLinearGradient lg(0, 0, 1, 0);
          lg.setCoordinateMode(QGradient::ObjectMode);
          lg.setColorAt(0, b.color);
          lg.setColorAt(1, last);
          fill = QBrush(lg);
        }
        painter.fillRect(QRectF(render.originX + l, render.originY + 6, r - l, H - 6), fill);
      }
      // The sound band covers about the lower half of the body and the clipping band the lowest
      // part. With H = 25 the body starts at 6, the sound band at 16 and the clipping band at 23.
      if (hasAudioBand(o))
        paintFade(Brushes::ObjectAudioFade, l, r, (H + 5) / 2 + 1);
      if (o.clipping)
        paintFade(Brushes::ClippingObject, l, r, (3 * H + 15) / 4 + 1);
    }
    // Objects of five pixels or less show just their body.
    if (R - L > 5 && !o.chain.empty()) {
      bool leaveOutName = false;
      if (owner->setting.DisplayWaveform && !hidden && showsWaveform(o))
        leaveOutName = paintWaveform(object, L, R);
      // With the setting on, the name of an object that starts left of the area is held at x = 1.
      // Otherwise it scrolls with the object: L = -300 puts it at -296 and maybe out of view.
      const int x = owner->setting.DisplayObjectNameFromHead ? std::max(L + 4, 1) : L + 4;
      if (!leaveOutName && R - x > 0) {
        const bool enabled = !hidden && objectEnabled(o);
        paintName(o.chain[0]->getDisplayName(), x, int(r),
                  brushes->get(enabled ? Brushes::Text : Brushes::TextDisable).color);
      }
      for (int b : o.sections) {
        const int64_t f = int64_t(o.startFrame) + b;
        const double mx = (double(f - firstVisible) * 2 + 1) * g.zoom / 20000.0;
        // The mark reaches from 4 pixels left of mx to 5 right of it, so a margin of 8 keeps marks
        // that are partly visible.
        if (mx < -8 || mx > W + 8)
          continue;
        paintMidPointMark(float(mx), float(L), float(R));
      }
    }
  }
  painter.restore();
}

void EditLayerObjectControl::paintFade(int entry, float left, float right, int top)
{
  const int H = rowHeight;
  // Works on a copy of the brush, as the gradient's ends depend on the row. They are absolute
  // positions and include originY, while the rectangle passed to render is relative to the row.
  Media::Brush fade = brushes->get(entry);
  fade.start = QPointF(0, render.originY + top);
  fade.end = QPointF(0, render.originY + H);
  render.fillRect(left, float(top), right, float(H), fade);
}

// Draws the name between x and right, either from a ready-made image or, when the cache is off or
// returns none, as clipped static text.
void EditLayerObjectControl::paintName(const std::wstring& name, int x, int right, const QColor& colour)
{
  QPainter& p = render.painter();
  const int top = textOffset, height = rowHeight - textOffset;
  const QImage* image = paintCache.enabled ? paintCache.name(name, colour.rgba()) : nullptr;
  if (image) {
    // the part of the name inside x..right, nothing when that is left of the area
    const int width = std::min(right - x, image->width());
    if (width > 0 && x + width > 0)
      p.drawImage(QRect(render.originX + x, render.originY + top, width, height), *image, QRect(0, 0, width, height));
    return;
  }
  const QStaticText& text = paintCache.text(name);
  // Measuring the text is only worthwhile when it starts left of the area; it is then skipped if
  // it also ends there.
  if (x < 0 && x + QFontMetricsF(p.font()).boundingRect(text.text()).right() < 0)
    return;
  if (p.pen().color() != colour)
    p.setPen(colour);
  p.save();
  // IntersectClip narrows the clip of the row instead of replacing it, so a name can't spill over
  // its object or into other rows.
  p.setClipRect(QRect(render.originX + x, render.originY + top, right - x, height), Qt::IntersectClip);
  p.drawStaticText(render.originX + x, render.originY + top, text);
  p.restore();
}

// Both the movie input and the effect after it must carry video and audio. The size test guards
// the access to chain[1], and the query of the input comes last so that it is only made when the
// rest holds.
bool EditLayerObjectControl::hasAudioBand(const Edit::Object& o)
{
  return o.chain.size() >= 2 && o.chain[0]->type == Effect::EffectType::Input &&
         o.chain[0]->media == Effect::MediaType::VideoAudio && o.chain[1]->media == Effect::MediaType::VideoAudio &&
         reportsAudioTrack(*o.chain[0]);
}

// A sound input needs no further condition once enabled. A movie input must also be followed by an
// effect that carries audio, and its file must have sound.
bool EditLayerObjectControl::showsWaveform(const Edit::Object& o)
{
  if (o.chain.empty())
    return false;
  Effect::EffectBase& input = *o.chain[0];
  if (input.type != Effect::EffectType::Input || input.disabled)
    return false;
  if (input.media == Effect::MediaType::Audio)
    return true;
  if (input.media != Effect::MediaType::VideoAudio || o.chain.size() < 2)
    return false;
  const Effect::MediaType out = o.chain[1]->media;
  return (out == Effect::MediaType::Audio || out == Effect::MediaType::VideoAudio) && reportsAudioTrack(input);
}

// Draws one bar per visible pixel column, from the lowest to the highest sample that falls on it.
// The result tells the caller to leave out the name; it is false when nothing could be drawn, so
// the name then appears as usual.
bool EditLayerObjectControl::paintWaveform(const std::shared_ptr<Edit::Object>& object, int left, int right)
{
  const int W = full.width, H = rowHeight;
  // First and last column inside the area, both inclusive. left and right may lie far outside it.
  const int from = std::max(left, 0), to = std::min(W, right) - 1;
  Edit::Scene* s = scene();
  if (to < from || !s)
    return false;
  try {
    Effect::EffectBase& input = *object->chain[0];
    // never waits: a waveform that is not built yet is queued, and its arrival repaints
    const std::shared_ptr<Media::WaveformBuffer> wave = input.getWaveform();
    if (!wave || wave->pairs() == 0)
      return false;
    // The strong colour goes with leaving out the name: always with the setting on, otherwise
    // while the pointer is over this object.
    const bool emphasise = owner->setting.HideObjectNameWaveform || hover.object == object;
    const QColor colour = brushes->get(emphasise ? Brushes::ObjectWaveform0 : Brushes::ObjectWaveform1).color;
    QPainter& painter = render.painter();
    const TimelineGeometry g = owner->geometry();
    // Frames per pixel, for example 0.5 at zoom 20000. Column x shows the frame first + x * step.
    const double step = 10000.0 / double(g.zoom);
    double first = double(s->displayFrame);
    // while the left edge of the only selected object moves, the waveform stays with the media
    if (drag.kind == DragLeft && object->selected && s->selection.objects.size() == 1)
      first += double(object->startFrame) - double(drag.range.firstFrame);
    Render::ObjectContext context;
    context.scene = s;
    context.layer = object->layerIndex;
    context.object = object;
    // Maps a fractional frame of the timeline to a fractional index into the waveform's pairs. The
    // same context is reused for all columns, with time, frame and section refreshed on each call.
    auto position = [&](double frame) {
      context.time = frame;
      context.frame = TimelineGeometry::clampInt(int64_t(std::floor(frame)));
      Render::calcSectionInfo(context.section, *object, context.frame, frame);
      return input.getWaveformPosition(context);
    };
    const std::uint8_t* pairs = wave->data();
    const int64_t count = wave->pairs();
    // int(v) in 0..count - 1
    auto inside = [&](double v) { return v > -1.0 && v < double(count); };
    // Each pair holds a minimum and a maximum byte, with 128 as silence. Interpolation reads index
    // E + 1, which may equal count, and then gets 128 instead of reading past the data.
    auto low = [&](int64_t i) { return i < count ? double(pairs[2 * i]) : 128.0; };
    auto high = [&](int64_t i) { return i < count ? double(pairs[2 * i + 1]) : 128.0; };
    // Pixels per sample step: the 256 values fill the body below its 6-pixel top margin. With H =
    // 38 this is 0.125, and silence lies 16 pixels above the bottom.
    const double t = (H - 6) / 256.0;
    // Starts one column early, since every bar spans the positions from the previous column to its
    // own.
    double p = position(first + (from - 1) * step);
    for (int x = from; x <= to; ++x) {
      const double q = position(first + x * step);
      if (inside(p) && inside(q)) {
        const int64_t E = int64_t(p), F = int64_t(q);
        double lo = 255.0, hi = 0.0;
        if (std::abs(p - q) < 1.0) {
          // zoomed in: between two pairs, the last one fading to silence
          const double a = p - double(E);
          lo = low(E) + (low(E + 1) - low(E)) * a;
          hi = high(E) + (high(E + 1) - high(E)) * a;
        } else {
          // Zoomed out, four samples stand for the whole span, so the cost per column doesn't grow
          // with it. From 100 to 140 they are 100, 110, 120 and 130; 140 opens the next column.
          // The sum also works when the position runs backwards.
          for (int k = 0; k < 4; ++k) {
            const int64_t i = E + int64_t(std::round(double(k) * double(F - E) / 4.0));
            lo = std::min(lo, low(i));
            hi = std::max(hi, high(i));
          }
        }
        // The larger distance from silence is doubled and drawn up from the bottom. lo = 96 and hi
        // = 148 give distances of 32 and 20, so the bar is 64 units high. The largest distance,
        // 128, just fills the 256 units.
        if (owner->setting.DisplayAbsoluteWaveform) {
          hi = 2.0 * std::max(std::abs(hi - 128.0), std::abs(lo - 128.0));
          lo = 0.0;
        }
        // a plain colour fill: a brush per column would cost more than the waveform itself
        painter.fillRect(QRectF(render.originX + x + 0.5, render.originY + H - t * hi, 1.0, t * (hi - lo)), colour);
      }
      // Carried over even when the column was skipped, so each position is computed once and the
      // next span starts in the right place.
      p = q;
    }
    return emphasise;
  } catch (const std::exception&) {
    return false;
  }
}

// A small triangle pointing down above the body, cut off at the object's edges so that it doesn't
// stand over a neighbour.
void EditLayerObjectControl::paintMidPointMark(float x, float left, float right)
{
  const std::vector<QPointF> tri{{std::max(left, x - 4), 2}, {std::min(x + 5, right), 2}, {x + 0.5, 6}};
  render.fillPolygon(tri, brushes->get(Brushes::ObjectSection));
}

void EditLayerObjectControl::paintLayerRange(int t, int u, bool lastRow)
{
  const int W = full.width, H = rowHeight;
  // Edges outside the view are clamped to 16 pixels beyond it, which keeps their frame lines out
  // of sight. Only real ends of the range show a line.
  const float a = px(t, W), b = px(u, W);
  render.fillRect(a, 0, b, float(H), brushes->get(Brushes::LayerRange));
  render.fillRect(a + 1, 0, a + 3, float(H), brushes->get(Brushes::LayerRangeFrame));
  render.fillRect(b - 2, 0, b, float(H), brushes->get(Brushes::LayerRangeFrame));
  if (lastRow)
    render.fillRect(a + 2, float(H - 2), b - 2, float(H), brushes->get(Brushes::LayerRangeFrame));
}

void EditLayerObjectControl::paintTempoGrid()
{
  const Edit::Scene& s = *scene();
  const double r = s.videoRate, sc = s.videoScale, bpm = s.tempoBeatPerMinute;
  // Written as negated comparisons so that NaN is rejected along with zero and negative values.
  // The divisions below depend on it.
  if (!(r * 60 > 0) || !(sc * bpm > 0))
    return;
  const TimelineGeometry g = owner->geometry();
  const int W = full.width, H = rowHeight;
  // Frames per beat: 30 frames per second at 120 beats per minute give 15. F0 is the frame of beat
  // 0, so an offset of 2 seconds at that rate is 60.
  double L = r * 60 / (sc * bpm);
  const double F0 = r * s.tempoOffsetTime / sc;
  const int beats = s.tempoBeatTime;
  bool allBars = false;
  // Lines closer than 6 pixels are thinned out to whole bars, and dropped if those are too close
  // as well. Beats of 15 frames at zoom 2000 are 3 pixels apart; with 4 beats to a bar, the bars
  // are 12 apart and are drawn.
  if (double(g.zoom) * L / 10000 < 6) {
    if (beats < 2 || double(g.zoom) * L * beats / 10000 < 6)
      return;
    L *= beats;
    allBars = true;
  }
  const double firstVisible = s.displayFrame, lastVisible = firstVisible + double(g.framesFor(W)) + 1;
  const int64_t from = int64_t((firstVisible - F0) / L), to = int64_t((lastVisible - F0) / L);
  // More lines than pixel columns would only fill the row, so this also bounds the loop.
  if (to - from > W + 2)
    return;
  for (int64_t i = from; i <= to; ++i) {
    const int64_t f = int64_t(double(i) * L + F0);
    const int x = g.xOf(f);
    // i counts beats from F0 and is negative before it. With 4 beats, lines -4, 0 and 4 are bars.
    // Once L covers a whole bar, every line is one.
    const bool bar = allBars || (beats > 0 && i % beats == 0);
    render.drawLine(float(x) + 0.5f, 1, float(x) + 0.5f, float(H),
                    brushes->get(bar ? Brushes::Border : Brushes::GuideLine), 1,
                    &(*strokeStyleList)[Resource::StrokeStyleList::Dash]);
  }
}

// ---- strips over the image ----------------------------------------------------------------------

void EditLayerObjectControl::pushStrip(int x, int width)
{
  if (!render.window || !render.window->hasRenderTarget())
    return;
  // Saves the pixels under a line that is about to be drawn, so it has to run before the drawing.
  // There is a single strip, and a second push overwrites the first. strip.x is a position in the
  // window, while x is relative to the area.
  QImage& back = render.window->backBuffer();
  strip.x = full.x + x;
  strip.width = std::max(width, 1);
  strip.image = back.copy(strip.x, visible.y, strip.width, visible.height);
  strip.valid = true;
}

void EditLayerObjectControl::popStrip()
{
  if (!strip.valid || !render.window || !render.window->hasRenderTarget())
    return;
  // Cleared before the frame is opened, so a strip that can't be restored now is dropped and not
  // put back over a later picture.
  strip.valid = false;
  Control::PaintFrame frame(*this);
  if (!frame)
    return;
  render.painter().drawImage(strip.x, visible.y, strip.image);
}

// Draws the playback position as a line over the finished image, without repainting the rows.
// popStrip can take it away again.
void EditLayerObjectControl::paintPlayCursor()
{
  const Edit::Scene* s = scene();
  if (!s)
    return;
  const TimelineGeometry g = owner->geometry();
  const int d = g.xOf(s->playPosition), e = g.xOf(int64_t(s->playPosition) + 1);
  if (e < 0 || d >= full.width)
    return;
  // The extra pixel covers the case where the frame is narrower than a pixel: d and e are then
  // equal, yet a one-pixel line is drawn.
  pushStrip(d, e - d + 1);
  Control::PaintFrame frame(*this);
  if (!frame)
    return;
  if (e - d < 2)
    render.fillRect(float(d), 1, float(d + 1), float(full.height), brushes->get(Brushes::PlayerCursor));
  else
    render.fillRect(float(d), 1, float(e), float(full.height), brushes->get(Brushes::PlayerCursor));
}

void EditLayerObjectControl::showFrameMarker(int frame)
{
  // The old marker has to go before the new strip is copied, otherwise its line could be saved as
  // part of the background. This also removes it when the new position is out of view.
  removeFrameMarker();
  const TimelineGeometry g = owner->geometry();
  const int a = g.xOf(frame), b = g.xOf(int64_t(frame) + 1);
  // Middle of the frame: with edges at 40 and 48 the marker stands at 44.
  const int x = a + (b - a) / 2;
  if (x < 0 || x >= full.width)
    return;
  pushStrip(x, 1);
  Control::PaintFrame f(*this);
  if (!f)
    return;
  render.fillRect(float(x), 1, float(x + 1), float(full.height), brushes->get(Brushes::GuideLine));
}

// The marker shares the strip with the playback cursor, so this restores whichever of them was
// saved last.
void EditLayerObjectControl::removeFrameMarker() { popStrip(); }

} // namespace Component
