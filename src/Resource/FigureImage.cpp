/*
 * Paints one figure into a new GPU image. The public functions differ in how they pick the figure
 * and the format, then share render(), which settles the size, hands SVG entries to the SVG
 * renderer and draws built-in paths as a full rectangle, an outline or a filled shape. What the
 * painter drew is turned into the returned image by upload(), and callers must expect a null
 * result.
 */
#include "Resource/FigureImage.h"

#include <QPainterPath>
#include <algorithm>

#include "Media/Draw/GpuPainter.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/SvgDocument.h"
#include "Resource/PathData.h"
#include "Resource/StrokeStyleList.h"
#include "System/Log.h"

namespace Resource {

namespace {

// The painter draws composition (10) and mask (65) images; other configured formats draw as 10.
std::uint32_t paintFormat(std::uint32_t format, bool mask)
{
  // An explicit format wins over mask, which matters only for format 0. Without a Direct3D service
  // the fixed 65 or 10 is used.
  if (format == 0) {
    const Media::Direct3DService* d3d = Media::Direct3DService::Get();
    format = d3d ? (mask ? d3d->maskFormat : d3d->pixelFormat) : (mask ? 65 : 10);
  }
  return format == 65 ? 65 : 10;
}

QColor toQColor(const FigureColor& c)
{
  const auto unit = [](float v) { return std::clamp(double(v), 0.0, 1.0); };
  return QColor::fromRgbF(float(unit(c[0])), float(unit(c[1])), float(unit(c[2])), float(unit(c[3])));
}

std::unique_ptr<Media::ResourceBuffer> render(const FigureResource::Figure& entry, FigureScene scene,
                                              std::uint32_t width, std::uint32_t height, const FigureColor& color,
                                              float lineWidth, bool roundCorners, std::uint32_t format, bool mask)
{
  // The size is replaced before the checks, so a zero or oversized scene is refused too.
  if (entry.kind == FigureResource::Background) {
    width = scene.width;
    height = scene.height;
  }
  if (width == 0 || height == 0)
    return nullptr;
  if (width > Media::ResourceBuffer::maxSide || height > Media::ResourceBuffer::maxSide) {
    System::Log::warnWide("Resource::renderFigure", L"figure image too large, not drawn [%ls %ux%u]",
                          entry.name.c_str(), width, height);
    return nullptr;
  }
  // Line width and round corners have no effect on SVG figures. A mask ignores the format argument
  // and takes the configured mask format.
  if (!entry.shape)
    return Media::renderSvgFile(entry.path, width, height, color, mask ? paintFormat(0, true) : format);

  Media::GpuPainter pass(width, height, paintFormat(format, mask));
  QPainter& p = pass.painter();
  const QColor qcolor = toQColor(color);
  // The borders of opposite sides meet, so the whole rectangle is covered: on 100x40 a line width
  // of 20 is enough. Source mode writes the colour with its alpha instead of blending it.
  if ((entry.kind == FigureResource::Background || entry.kind == FigureResource::SquareKind) &&
      (2 * lineWidth >= float(width) || 2 * lineWidth >= float(height))) {
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRectF(0, 0, width, height), qcolor);
    return pass.upload();
  }
  const PathData& path = *entry.shape;
  // The circle is drawn on pixel centres.
  const bool onCentres = entry.kind == FigureResource::CircleKind;
  const float fw = float(width) - (onCentres ? 1.0f : 0.0f);
  const float fh = float(height) - (onCentres ? 1.0f : 0.0f);
  const float offset = onCentres ? 0.5f : 0.0f;
  const float r = path.innerRatio;
  const float m = std::min(r * fw, r * fh);
  // A sharp outline with m at or below twice the line width becomes a solid fill; a round one
  // stays an outline, its width capped at m.
  if (r > 0 && (roundCorners || m > 2 * lineWidth)) {
    const float lw = std::min(lineWidth, m);
    // A pen of width 0 would still draw a one-pixel line: an outline of width 0 draws nothing.
    if (lw > 0) {
      // The path is inset by t / 2 on each side to make room for the stroke. For 200x100, r 0.5
      // and line width 10, m is 50 and t is 20, so a path that is not on centres is laid out at
      // 10,10 with size 180x80.
      const float t = lw / r;
      QPen pen(QBrush(qcolor), lw, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
      // The miter limit of 10 half line widths is 5 line widths.
      pen.setMiterLimit(5);
      if (roundCorners) {
        const Media::StrokeStyle& round = StrokeStyleList::shared()[StrokeStyleList::Round];
        pen.setCapStyle(round.cap);
        pen.setJoinStyle(round.join);
      }
      const QPainterPath geometry = path.createPathGeometry(t / 2 + offset, t / 2 + offset, fw - t, fh - t);
      const QRectF box = geometry.boundingRect();
      // With fw and fh 100, r 0.5 and line width 80, lw is capped at 50 and t becomes 100, so the
      // path has no size and a disc of radius 25 is drawn.
      if (box.width() < 1e-3 && box.height() < 1e-3) {
        // A figure shrunk to a point (round corners with the widest line): its round-joined outline
        // is a disc, which the stroker does not draw for a path without length.
        p.setPen(Qt::NoPen);
        p.setBrush(qcolor);
        p.drawEllipse(box.center(), double(lw) / 2, double(lw) / 2);
      } else {
        p.strokePath(geometry, pen);
      }
    }
  } else {
    p.fillPath(path.createPathGeometry(offset, offset, fw, fh), qcolor);
  }
  return pass.upload();
}

const FigureResource::Figure* entryAt(int index)
{
  const auto& figures = FigureResource::getFigures();
  if (index < 0 || std::size_t(index) >= figures.size())
    return nullptr;
  // The list is static and handed out as const, so the pointer stays valid after the call.
  return &figures[std::size_t(index)];
}

} // namespace

std::unique_ptr<Media::ResourceBuffer> renderFigure(const FigureResource::Figure& entry, FigureScene scene,
                                                    std::uint32_t width, std::uint32_t height, const FigureColor& color,
                                                    float lineWidth, bool roundCorners, std::uint32_t format)
{
  return render(entry, scene, width, height, color, lineWidth, roundCorners, format, false);
}

std::unique_ptr<Media::ResourceBuffer> createFigureImage(int index, FigureScene scene, std::uint32_t width,
                                                         std::uint32_t height, const FigureColor& color,
                                                         float lineWidth, bool roundCorners)
{
  const FigureResource::Figure* entry = entryAt(index);
  return entry ? render(*entry, scene, width, height, color, lineWidth, roundCorners, 0, false) : nullptr;
}

std::unique_ptr<Media::ResourceBuffer> createFigureMask(int index, FigureScene scene, std::uint32_t width,
                                                        std::uint32_t height)
{
  const FigureResource::Figure* entry = entryAt(index);
  // A line width of 65536 exceeds the largest side, so squares and backgrounds fill the whole
  // image; other paths fail the outline test and are filled as long as innerRatio is at most 8.
  return entry ? render(*entry, scene, width, height, {0, 0, 0, 1}, 65536, false, 0, true) : nullptr;
}

} // namespace Resource
