#include "Effect/Output/OutputShaderEffect.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "Effect/Output/OutputView.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/CpuQuadDraw.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/GpuContext.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Gpu/VertexBufferCommon.h"
#include "Media/Gpu/VertexList.h"
#include "Media/Image/PixelFormat.h"
#include "Render/ControlMatrices.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/PixelShaderList.h"

namespace Effect {

namespace {

using Render::ObjectContext;

Resource::SharedResourceSet& shared() { return Resource::SharedResourceSet::require(); }

Media::Direct3DService& device() { return Media::Direct3DService::require(); }

void setProjection(Shader::ObjectConstants& k, const Media::Float4x4& m)
{
  const Media::Float4x4 t = Media::transpose(m);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      k.projection[i][j] = t.m[i][j];
}

Media::VertexList& listFor(Media::VertexList* own, const VideoImage& image)
{
  if (own)
    return *own;
  return Media::VertexListQuadPosUvCommon::getQuad(float(image->width()), float(image->height()));
}

// Constants of the two pixel-exact passes (16 bytes, the shared small block).
struct OffsetAlpha {
  float alpha;
  std::int32_t offsetX, offsetY;
  float pad;
};
struct BlendOffset {
  std::int32_t blend;
  float alpha;
  std::int32_t offsetX, offsetY;
};
static_assert(sizeof(OffsetAlpha) == 16 && sizeof(BlendOffset) == 16);

// The plain shader set of the list. The image's own quad takes the textured set chosen by what is
// known of the draw: its sampling, and the set without the other modes' code for modes 0 and 1.
void bindPlainShader(Media::VertexList& list, bool ownQuad, Media::ObjectSampling sampling, int blend)
{
  if (ownQuad)
    Media::bindTexturedShaderFor(sampling, blend);
  else
    list.bindShaderFor(blend);
}

// The pixels the image's quad can cover, [x0, x1) x [y0, y1) with a margin, when it lies in front
// of the viewer.
struct PixelBounds {
  std::int32_t x0, y0, x1, y1;
};
std::optional<PixelBounds> quadBounds(const Media::Float4x4& m, const VideoImage& image, float targetWidth,
                                      float targetHeight)
{
  if (!image)
    return std::nullopt;
  const float w = float(image->width()) / 2, h = float(image->height()) / 2;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (const auto& [cx, cy] : {std::pair{-w, -h}, {w, -h}, {w, h}, {-w, h}}) {
    const Media::Float4 p = Media::transformPoint(cx, cy, 0, m);
    if (!(p.w > 0))
      return std::nullopt;
    const float px = (p.x / p.w + 1) * 0.5f * targetWidth;
    const float py = (1 - p.y / p.w) * 0.5f * targetHeight;
    x0 = std::min(x0, px);
    y0 = std::min(y0, py);
    x1 = std::max(x1, px);
    y1 = std::max(y1, py);
  }
  const auto pixel = [](float v) { return std::int32_t(std::clamp(v, -1.0f, 32768.0f)); };
  return PixelBounds{pixel(x0) - 2, pixel(y0) - 2, pixel(x1) + 3, pixel(y1) + 3};
}

// Rectangles within the bounds that hold every pixel a turned quad covers: bands of its rows, each
// as wide as the quad over the band's rows with the bounds' margins. None for a quad that fills
// most of its bounds, or one behind the viewer.
std::vector<std::array<std::int32_t, 4>> quadCover(const Media::Float4x4& m, const VideoImage& image,
                                                   const PixelBounds& b, float targetWidth, float targetHeight)
{
  constexpr int kBands = 8;
  const float w = float(image->width()) / 2, h = float(image->height()) / 2;
  double x[4], y[4];
  int i = 0;
  for (const auto& [cx, cy] : {std::pair{-w, -h}, {w, -h}, {w, h}, {-w, h}}) {
    const Media::Float4 p = Media::transformPoint(cx, cy, 0, m);
    if (!(p.w > 0))
      return {};
    x[i] = (double(p.x) / p.w + 1) * 0.5 * targetWidth;
    y[i] = (1 - double(p.y) / p.w) * 0.5 * targetHeight;
    ++i;
  }
  double area = 0;
  for (int j = 0; j < 4; ++j)
    area += x[j] * y[(j + 1) % 4] - x[(j + 1) % 4] * y[j];
  const double boundsArea = double(b.x1 - b.x0) * double(b.y1 - b.y0);
  if (!(std::fabs(area) / 2 < 0.75 * boundsArea) || b.y1 - b.y0 < 4 * kBands)
    return {};
  std::vector<std::array<std::int32_t, 4>> cover;
  for (int band = 0; band < kBands; ++band) {
    const std::int32_t r0 = b.y0 + (b.y1 - b.y0) * band / kBands, r1 = b.y0 + (b.y1 - b.y0) * (band + 1) / kBands;
    // Pixel centres of rows [r0, r1), with a row to spare on either side.
    const double ya = r0 - 1.0, yb = r1 + 1.0;
    double x0 = 1e30, x1 = -1e30;
    for (int j = 0; j < 4; ++j) {
      const double px = x[j], py = y[j], qx = x[(j + 1) % 4], qy = y[(j + 1) % 4];
      if (std::max(py, qy) < ya || std::min(py, qy) > yb)
        continue;
      for (const double t : {ya, yb, py, qy}) {
        const double at = std::clamp(t, std::max(std::min(py, qy), ya), std::min(std::max(py, qy), yb));
        const double ex = py == qy ? (t == py ? px : qx) : px + (qx - px) * (at - py) / (qy - py);
        x0 = std::min(x0, ex);
        x1 = std::max(x1, ex);
      }
    }
    if (!(x0 <= x1))
      continue;
    const auto pixel = [](double v) { return std::int32_t(std::clamp(v, -1.0, 32768.0)); };
    cover.push_back({std::max(pixel(x0) - 2, b.x0), r0, std::min(pixel(x1) + 3, b.x1), r1});
  }
  return cover;
}

// The frame copy a blended draw reads: only the pixels the object can cover, when its quad lies in
// front of the viewer (else the whole frame).
Media::ResourceBuffer& copyUnder(Media::RenderBuffer& frame, const Media::Float4x4& m, const VideoImage& image,
                                 bool ownVertices)
{
  const std::optional<PixelBounds> b =
      ownVertices ? std::nullopt : quadBounds(m, image, float(frame.width()), float(frame.height()));
  if (!b)
    return frame.copyFrame();
  return frame.copyFrame(b->x0, b->y0, b->x1, b->y1);
}

// The sampling of the image's own quad (none without an image).
Media::ObjectSampling samplingFor(const Media::Float4x4& m, const VideoImage& image, float targetWidth,
                                  float targetHeight, Shader::ObjectConstants& k)
{
  if (!image)
    return Media::ObjectSampling::Footprint;
  return OutputShaderEffect::chooseSampling(m, float(image->width()), float(image->height()), targetWidth, targetHeight,
                                            k);
}

std::atomic<bool> plainCopy{true};
std::atomic<bool> compositeOverRects{true};
std::atomic<bool> drawOverClear{true};
std::atomic<bool> addReadsTarget{true};
std::atomic<bool> sceneBatches{true};
std::atomic<bool> cpuDraws{true};

// The draw of the image's own quad on the CPU (see setCpuDraws); false when it cannot be had.
bool drawOnCpu(Media::RenderBuffer& frame, const VideoImage& image, const Media::Float4x4& m,
               Media::ObjectSampling sampling, const Shader::ObjectConstants& k, float alpha, int blend)
{
  if (!cpuDraws || !image || !device().softwareRasterizer || !Media::cpuQuadDrawAvailable() ||
      image->format() != Media::FORMAT_R16G16B16A16_FLOAT || frame.format() != Media::FORMAT_R16G16B16A16_FLOAT ||
      frame.sampleDesc().count > 1 ||
      (sampling != Media::ObjectSampling::Single && sampling != Media::ObjectSampling::Grid))
    return false;
  const float targetWidth = float(frame.width()), targetHeight = float(frame.height());
  const std::optional<PixelBounds> b = quadBounds(m, image, targetWidth, targetHeight);
  if (!b)
    return false;
  // The corners where the viewport puts them (the vertex order of the image's quad).
  Media::CpuQuad quad{};
  const float w = float(image->width()) / 2, h = float(image->height()) / 2;
  const float halfWidth = targetWidth * 0.5f, halfHeight = targetHeight * 0.5f;
  int i = 0;
  for (const auto& [cx, cy] : {std::pair{-w, -h}, {w, -h}, {w, h}, {-w, h}}) {
    const Media::Float4 p = Media::transformPoint(cx, cy, 0, m);
    if (!(p.w > 0))
      return false;
    quad.x[i] = double(p.x / p.w * halfWidth + halfWidth);
    quad.y[i] = double(p.y / p.w * -halfHeight + halfHeight);
    ++i;
  }
  const std::shared_ptr<const std::vector<std::uint16_t>> texels = image->halfTexels();
  if (!texels)
    return false;
  const std::optional<Media::RenderBuffer::CpuRows> rows =
      frame.cpuRows(b->x0, b->y0, b->x1, b->y1, quadCover(m, image, *b, targetWidth, targetHeight));
  if (!rows)
    return false;
  Media::CpuQuadSampling grid;
  if (sampling == Media::ObjectSampling::Grid)
    grid = {k.samplesX, k.samplesY, k.spreadX, k.spreadY};
  const auto clip = [](std::int32_t v, std::uint32_t side) {
    return std::clamp<std::int32_t>(v, 0, std::int32_t(side));
  };
  Media::drawQuadOnCpu(quad, {texels->data(), std::size_t(image->width()) * 4, image->width(), image->height()}, grid,
                       alpha, blend, rows->pixels, rows->pitch, clip(b->x0, frame.width()), clip(b->y0, frame.height()),
                       clip(b->x1, frame.width()), clip(b->y1, frame.height()));
  return true;
}

// The frame pixel the image's top-left texel lands on, when the transform maps its texels one to
// one onto whole pixels (no turn, scale, mirror or perspective, a whole-pixel offset).
std::optional<std::pair<std::int32_t, std::int32_t>> texelOnPixel(const Media::Float4x4& m, const VideoImage& image,
                                                                  float targetWidth, float targetHeight)
{
  const float w = float(image->width()), h = float(image->height());
  const std::pair<float, float> corners[3] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {-w / 2, h / 2}};
  double x[3], y[3];
  float depth = 0;
  for (int i = 0; i < 3; ++i) {
    const Media::Float4 p = Media::transformPoint(corners[i].first, corners[i].second, 0, m);
    if (!(p.w > 0) || (i > 0 && p.w != depth))
      return std::nullopt;
    depth = p.w;
    x[i] = (double(p.x) / p.w + 1) * 0.5 * targetWidth;
    y[i] = (1 - double(p.y) / p.w) * 0.5 * targetHeight;
  }
  // Within a ten-thousandth of a pixel the draw samples every texel at its centre.
  constexpr double eps = 1e-4;
  const double x0 = std::round(x[0]), y0 = std::round(y[0]);
  if (!(std::fabs(x[0] - x0) < eps && std::fabs(y[0] - y0) < eps && std::fabs(x[1] - x[0] - w) < eps &&
        std::fabs(y[1] - y[0]) < eps && std::fabs(x[2] - x[0]) < eps && std::fabs(y[2] - y[0] - h) < eps))
    return std::nullopt;
  if (!(std::fabs(x0) < 1e9 && std::fabs(y0) < 1e9))
    return std::nullopt;
  return std::pair{std::int32_t(x0), std::int32_t(y0)};
}

} // namespace

void OutputShaderEffect::setPlainCopy(bool on) { plainCopy = on; }

void OutputShaderEffect::setDrawOverClear(bool on) { drawOverClear = on; }

void OutputShaderEffect::setAddReadsTarget(bool on) { addReadsTarget = on; }

void OutputShaderEffect::setSceneBatches(bool on) { sceneBatches = on; }

void OutputShaderEffect::setCpuDraws(bool on) { cpuDraws = on; }

// How the object shaders sample the image's quad drawn with the transform into a target of that
// size. Under an affine mapping every pixel has the same texel footprint, so the per-pixel
// footprint test's choice is made here once: one sample when the image is magnified (or kept)
// everywhere, else the test's sample counts and spread, written into the constants. Footprints too
// near one of the test's thresholds (where rounding could tip a pixel either way) and mappings that
// are not affine keep the test per pixel.
Media::ObjectSampling OutputShaderEffect::chooseSampling(const Media::Float4x4& m, float w, float h, float targetWidth,
                                                         float targetHeight, Shader::ObjectConstants& k)
{
  using Media::ObjectSampling;
  if (!(w > 0 && h > 0))
    return ObjectSampling::Footprint;
  Media::Float4 p[3];
  const std::pair<float, float> corners[3] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {-w / 2, h / 2}};
  for (int i = 0; i < 3; ++i) {
    p[i] = Media::transformPoint(corners[i].first, corners[i].second, 0, m);
    if (!(p[i].w > 0))
      return ObjectSampling::Footprint;
  }
  // The fourth corner and every point of the quad share w when the three corners do.
  const Media::Float4 far = Media::transformPoint(w / 2, h / 2, 0, m);
  for (const Media::Float4& q : {p[1], p[2], far})
    if (std::fabs(q.w - p[0].w) > 1e-6f * std::fabs(p[0].w))
      return ObjectSampling::Footprint;
  const auto screenX = [&](const Media::Float4& q) { return (q.x / q.w + 1) * 0.5f * targetWidth; };
  const auto screenY = [&](const Media::Float4& q) { return (1 - q.y / q.w) * 0.5f * targetHeight; };
  // Screen pixels per texel along the image's x (a, c) and y (b, d).
  const double a = (screenX(p[1]) - screenX(p[0])) / w, c = (screenY(p[1]) - screenY(p[0])) / w;
  const double b = (screenX(p[2]) - screenX(p[0])) / h, d = (screenY(p[2]) - screenY(p[0])) / h;
  const double det = a * d - b * c;
  if (!(std::fabs(det) > 1e-12))
    return ObjectSampling::Footprint;
  // Texels per screen pixel (the inverse mapping), as the shaders measure their footprint.
  const double fx = std::max(std::fabs(d), std::fabs(b)) / std::fabs(det);
  const double fy = std::max(std::fabs(c), std::fabs(a)) / std::fabs(det);
  if (fx < 1.04 && fy < 1.04)
    return ObjectSampling::Single;
  if (!(std::max(fx, fy) > 1.06))
    return ObjectSampling::Footprint;
  // The test's count per axis is int(f / 2 + 1.5) clamped to 1..16; it steps where f / 2 + 1.5 is
  // a whole number.
  const auto count = [](double f, std::int32_t& n) {
    const double v = f * 0.5 + 1.5;
    if (v < 16.5 && std::fabs(v - std::round(v)) < 2e-3)
      return false;
    n = std::int32_t(std::clamp(std::floor(v), 1.0, 16.0));
    return true;
  };
  if (!count(fx, k.samplesX) || !count(fy, k.samplesY))
    return ObjectSampling::Footprint;
  k.spreadX = float(fx / w);
  k.spreadY = float(fy / h);
  return ObjectSampling::Grid;
}

// The per-pixel test takes one sample where the texels per pixel along both image axes, measured
// between neighbouring pixels, stay under 1.05. Screen to image is a projective map (ox, oy) =
// (a.s, b.s) / (c.s) of s = (x, y, 1); each of its derivatives is a linear function over (c.s)^2,
// so over a rectangle where c.s keeps its sign it is at most the largest numerator at a corner over
// the smallest denominator at a corner (the numerator is linear, c.s too). The rectangle is the quad's pixels with a margin for the
// neighbours the shader's differences reach, and the bound has to stay under 1: a margin for the
// differences being taken between pixels and in single precision.
Media::ObjectSampling OutputShaderEffect::choosePerspectiveSampling(const Media::Float4x4& m, float w, float h,
                                                                    float targetWidth, float targetHeight,
                                                                    std::int32_t samples[2])
{
  using Media::ObjectSampling;
  if (!(w > 0 && h > 0 && targetWidth > 0 && targetHeight > 0))
    return ObjectSampling::Footprint;
  // Image plane (ox, oy, 1) to (x w, y w, w) on the screen, rows as the row-vector matrices.
  double g[3][3];
  const int rows[3] = {0, 1, 3};
  for (int i = 0; i < 3; ++i) {
    const double cx = m.m[rows[i]][0], cy = m.m[rows[i]][1], cw = m.m[rows[i]][3];
    g[i][0] = (cx + cw) * 0.5 * targetWidth;
    g[i][1] = (cw - cy) * 0.5 * targetHeight;
    g[i][2] = cw;
  }
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                     g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  if (!(std::fabs(det) > 1e-12) || !std::isfinite(det))
    return ObjectSampling::Footprint;
  // The inverse (its scale does not matter: the ratios do), as cofactors: column j of n maps s
  // to the image's x (0), y (1) and w (2).
  double n[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      n[i][j] = g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1];
    }
  // The pixels the quad covers, with the margin; every corner in front of the viewer.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const auto& [cx, cy] : {std::pair{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}}) {
    const double sw = g[0][2] * cx + g[1][2] * cy + g[2][2];
    if (!(sw > 0))
      return ObjectSampling::Footprint;
    const double sx = (g[0][0] * cx + g[1][0] * cy + g[2][0]) / sw;
    const double sy = (g[0][1] * cx + g[1][1] * cy + g[2][1]) / sw;
    x0 = std::min(x0, sx), y0 = std::min(y0, sy), x1 = std::max(x1, sx), y1 = std::max(y1, sy);
  }
  x0 = std::max(x0, 0.0) - 3, y0 = std::max(y0, 0.0) - 3;
  x1 = std::min(x1, double(targetWidth)) + 3, y1 = std::min(y1, double(targetHeight)) + 3;
  if (!(x0 < x1 && y0 < y1))
    return ObjectSampling::Footprint;
  // The bound over cells of the rectangle, each with its own corners: far tighter than one bound
  // over the whole where the depth changes across the image.
  constexpr int kCells = 8;
  const auto column = [&](int j, double x, double y) { return n[0][j] * x + n[1][j] * y + n[2][j]; };
  // At each corner: the square of c.s, and per axis the numerators of the derivatives by x and y.
  double w2[kCells + 1][kCells + 1], byXs[2][kCells + 1][kCells + 1], byYs[2][kCells + 1][kCells + 1];
  int sign = 0;
  for (int i = 0; i <= kCells; ++i)
    for (int j = 0; j <= kCells; ++j) {
      const double x = x0 + (x1 - x0) * i / kCells, y = y0 + (y1 - y0) * j / kCells;
      const double d = column(2, x, y);
      const int s = d > 0 ? 1 : d < 0 ? -1 : 0;
      if (s == 0 || (sign != 0 && s != sign))
        return ObjectSampling::Footprint;
      sign = s;
      w2[i][j] = d * d;
      const double cx = n[0][2], cy = n[1][2], c1 = n[2][2];
      for (int axis = 0; axis < 2; ++axis) {
        // d(a.s / c.s)/dx and /dy of the axis's column a: their numerators.
        const double ax = n[0][axis], ay = n[1][axis], a1 = n[2][axis];
        byXs[axis][i][j] = (ax * cy - cx * ay) * y + (ax * c1 - cx * a1);
        byYs[axis][i][j] = (ay * cx - cy * ax) * x + (ay * c1 - cy * a1);
      }
    }
  // Per cell and axis the footprint lies between `low` and `high`: each numerator is linear, so its
  // size over the cell is largest at a corner and, unless it changes sign there, smallest at one.
  double low[2][kCells][kCells], high[2][kCells][kCells];
  bool single = true;
  for (int i = 0; i < kCells; ++i)
    for (int j = 0; j < kCells; ++j) {
      const double corners[4] = {w2[i][j], w2[i + 1][j], w2[i][j + 1], w2[i + 1][j + 1]};
      const double smallest = *std::min_element(corners, corners + 4);
      const double widest = *std::max_element(corners, corners + 4);
      for (int axis = 0; axis < 2; ++axis) {
        double largest = 0, least = 0;
        for (const auto* by : {byXs[axis], byYs[axis]}) {
          const double v[4] = {by[i][j], by[i + 1][j], by[i][j + 1], by[i + 1][j + 1]};
          double big = 0, small = 1e300;
          bool positive = true, negative = true;
          for (const double e : v) {
            big = std::max(big, std::fabs(e));
            small = std::min(small, std::fabs(e));
            positive = positive && e > 0;
            negative = negative && e < 0;
          }
          largest = std::max(largest, big);
          if (positive || negative)
            least = std::max(least, small);
        }
        single = single && largest < smallest;
        high[axis][i][j] = largest / smallest;
        low[axis][i][j] = least / widest;
      }
    }
  if (single)
    return ObjectSampling::Single;
  if (!samples)
    return ObjectSampling::Footprint;
  // The test's count per axis is int(f / 2 + 1.5): 2 for a footprint from 1 up to 3; it takes one
  // sample where both footprints are under 1.05. Each bound keeps 4% from those steps.
  constexpr double margin = 1.04;
  bool twoByTwo = true;
  for (int i = 0; i < kCells; ++i)
    for (int j = 0; j < kCells; ++j) {
      if (!(std::max(low[0][i][j], low[1][i][j]) > 1.05 * margin))
        return ObjectSampling::Footprint;
      for (int axis = 0; axis < 2; ++axis)
        twoByTwo = twoByTwo && low[axis][i][j] > margin && high[axis][i][j] * margin < 3;
    }
  if (!twoByTwo)
    return ObjectSampling::Multiple;
  samples[0] = samples[1] = 2;
  return ObjectSampling::Counts;
}

void OutputShaderEffect::bindStates(const Shader::SamplerState* sampler, bool cullBackFace, bool ownVertices)
{
  Resource::SharedResourceSet& set = shared();
  (sampler ? sampler : set.samplers().get(ownVertices ? 1 : 0))->bind();
  set.blends().get(0)->bind();
  set.rasterizers().get(cullBackFace ? 1 : 0)->bind();
}

void OutputShaderEffect::uploadObjectConstants(const Shader::ObjectConstants& constants)
{
  Media::ConstantBufferCommon& buffer = shared().shaders().objectConstants;
  buffer.update(&constants);
  buffer.bind(0);
}

void OutputShaderEffect::bindSceneWithDepth(Media::RenderBuffer& frame, const std::int32_t* bounds, bool readOnly)
{
  if (bounds)
    frame.boundNextWrite(bounds[0], bounds[1], bounds[2], bounds[3]);
  if (!readOnly && bounds)
    frame.boundSceneWrite(bounds[0], bounds[1], bounds[2], bounds[3]);
  else if (!readOnly)
    frame.boundSceneWrite();
  Media::ResourceBuffer* views[3] = {&frame.getDepthBuffer(), &frame.getTransparentBuffer(),
                                     &frame.getTransparentDepthBuffer()};
  device().setRenderBufferTargetWithUav(frame, 3, views);
}

void OutputShaderEffect::compositeTransparent(Media::RenderBuffer& frame)
{
  // Outside what the camera's draws reached the translucent layer is empty and the pass draws
  // nothing.
  const std::optional<std::array<std::int32_t, 4>> box = frame.sceneWritten();
  if (!box)
    return;
  Resource::SharedResourceSet& set = shared();
  Media::PixelShader& pass = set.shaders().transparentCompositePixel;
  if (compositeOverRects)
    pass.drawThreeSourcesToRenderBuffer(frame, frame.getDepthBuffer(), frame.getTransparentBuffer(),
                                        frame.getTransparentDepthBuffer(), set.blends().get(0),
                                        frame.sceneWrittenRects());
  else
    pass.drawThreeSourcesToRenderBuffer(frame, frame.getDepthBuffer(), frame.getTransparentBuffer(),
                                        frame.getTransparentDepthBuffer(), set.blends().get(0), box->data());
}

void OutputShaderEffect::setCompositeOverRects(bool on) { compositeOverRects = on; }

namespace {

// The lighting constants "Constant" (912 bytes).
struct LightingConstants {
  float projection[8][4][4];
  Render::LightRecord source[8];
  std::int32_t lightNum;
  float ambient[3];
};
static_assert(sizeof(LightingConstants) == 912 && offsetof(LightingConstants, lightNum) == 896);

} // namespace

void OutputShaderEffect::applyLighting(Render::ObjectContext& context, Media::RenderBuffer& frame,
                                       const Media::Float4 cornerRays[4])
{
  const Render::CameraMatrices* camera = context.view.cameraMatrices.get();
  if (!camera || camera->lights.empty())
    return;
  // Only the pixels a draw gave a normal are lit (the others are discarded and keep their
  // colour): those the camera's draws reached.
  const std::optional<std::array<std::int32_t, 4>> box = frame.sceneWritten();
  if (!box)
    return;
  Resource::SharedResourceSet& set = shared();
  Shader::PixelShaderList& shaders = set.shaders();
  Media::Direct3DService& d3d = device();
  const float w = float(frame.width()), h = float(frame.height());

  // The lighting quad: its corners carry the rays to the eye (top left, top right, bottom left,
  // bottom right).
  const Media::Float4* rays[4] = {&cornerRays[0], &cornerRays[1], &cornerRays[3], &cornerRays[2]};
  const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
  Media::XYZ_UV_NORM quad[4];
  for (int i = 0; i < 4; ++i)
    quad[i] = {corners[i][0], corners[i][1], 0, rays[i]->x, rays[i]->y, rays[i]->z, 0, 0, 1, 0};
  Media::VertexBufferCommon vertices;
  Media::VertexBufferCommon::create(vertices, quad, 4, sizeof(Media::XYZ_UV_NORM));
  vertices.topology = Media::VertexBufferCommon::TriangleStrip;

  // Pixel position and depth to world space.
  Media::Float4x4 toClip;
  toClip.m[0][0] = 2 / w;
  toClip.m[1][1] = -2 / h;
  toClip.m[3][0] = -1;
  toClip.m[3][1] = 1;
  const Media::Float4x4 pixelToWorld = toClip * Media::inverse(camera->viewProjection);
  Media::Float4x4 flipY;
  flipY.m[1][1] = -1;

  LightingConstants k{};
  const int n = int(std::min<std::size_t>(camera->lights.size(), 8));
  float product = 1;
  for (int i = 0; i < n; ++i) {
    const Render::LightRecord& light = camera->lights[std::size_t(i)];
    k.source[i] = light;
    product *= light.col[3];
    if (light.type == 0)
      for (int c = 0; c < 3; ++c)
        k.ambient[c] += light.col[c];
    if (light.type == 2) {
      const Render::LightProjection projection{light.pos[0], light.pos[1], light.pos[2], light.range, light.depth};
      const Media::Float4x4 m =
          Media::transpose(pixelToWorld * ObjectContext::calcCameraProjection(context.view, projection) * flipY);
      std::memcpy(k.projection[i], m.m, sizeof m.m);
    }
  }
  for (float& c : k.ambient)
    c += product;
  k.lightNum = n;
  Media::ConstantBufferCommon constants;
  Media::ConstantBufferCommon::create(constants, &k, sizeof k);

  // Shadow map i on texture slot 2 + i for a light that casts shadows; the other slots hold a
  // texture the shader never samples (the depth buffer), so no map is made or cleared for them.
  std::vector<std::unique_ptr<Media::ResourceBuffer>>& maps = frame.shadowMaps();
  if (maps.size() < std::size_t(n))
    maps.resize(std::size_t(n));
  const std::uint32_t unused = frame.getDepthBuffer().getShaderResourceView();
  for (int i = 0; i < 8; ++i)
    d3d.setPixelShaderResource(2 + std::uint32_t(i), i < n && camera->lights[std::size_t(i)].type == 2
                                                         ? frame.getShadowBuffer(std::size_t(i)).getShaderResourceView()
                                                         : unused);
  set.rasterizers().get(0)->bind();
  set.blends().get(11)->bind();
  shaders.passThroughNormalVertex.bind();
  shaders.lightingPixel.bind();
  set.samplers().get(7)->bind();
  constants.bind(0);

  frame.boundNextWrite((*box)[0], (*box)[1], (*box)[2], (*box)[3]);
  d3d.setRenderBufferTarget(frame);
  d3d.setPixelShaderResource(0, frame.getNormalBuffer().getShaderResourceView());
  d3d.setPixelShaderResource(1, frame.getDepthBuffer().getShaderResourceView());
  d3d.setScissor(box->data());
  d3d.drawVertexBuffer(vertices);
  d3d.unbindRenderTargets();

  frame.boundSceneWrite((*box)[0], (*box)[1], (*box)[2], (*box)[3]);
  d3d.setResourceBufferTarget(frame.getTransparentBuffer());
  d3d.setPixelShaderResource(0, frame.getNormalTransparentBuffer().getShaderResourceView());
  d3d.setPixelShaderResource(1, frame.getTransparentDepthBuffer().getShaderResourceView());
  d3d.drawVertexBuffer(vertices);
  d3d.setScissor(nullptr);
  d3d.unbindRenderTargets();
  d3d.clearPixelShaderResources(0, 10);
}

void OutputShaderEffect::drawShadow(const Render::LightRecord& light, const OutputView& view,
                                    const Media::Float4x4& world, Media::ResourceBuffer& shadowMap,
                                    const VideoImage& image, Media::VertexList& vertexList)
{
  if (!(light.range > 0 && light.depth > 0))
    return;
  Resource::SharedResourceSet& set = shared();
  const Render::LightProjection projection{light.pos[0], light.pos[1], light.pos[2], light.range, light.depth};
  const Media::Float4x4 m = Media::transpose(world * ObjectContext::calcCameraProjection(view, projection));
  Media::ConstantBufferCommon& constants = set.shaders().lightProjection;
  constants.update(m.m);
  constants.bind(1);
  (view.sampler ? view.sampler : set.samplers().get(0))->bind();
  set.blends().get(4)->bind();
  set.rasterizers().get(0)->bind();
  Media::Direct3DService& d3d = device();
  d3d.setUnorderedAccessTarget(shadowMap);
  vertexList.bindShadowShader();
  if (image)
    d3d.setPixelShaderResource(0, image->getShaderResourceView());
  vertexList.draw();
  d3d.clearPixelShaderResources(0, 1);
  d3d.unbindRenderTargets();
}

void OutputShaderEffect::drawVertices(Media::ResourceBuffer* image, Media::VertexList& vertexList)
{
  Media::Direct3DService& d3d = device();
  if (image)
    d3d.setPixelShaderResource(0, image->getShaderResourceView());
  vertexList.draw();
  d3d.clearPixelShaderResources(0, 2);
  d3d.unbindRenderTargets();
}

void OutputShaderEffect::draw(ObjectContext& context, Media::RenderBuffer& frame, const VideoImage& image)
{
  OutputView view;
  context.getOutputView(view);
  if (!(view.alpha > 0.0f))
    return;
  // No area, nothing to draw: a scale of 0 would only give a singular transform.
  if (view.scaleX == 0.0f || view.scaleY == 0.0f)
    return;
  if (!image && !context.vertexList)
    return;
  const bool underCamera = view.camera != nullptr;
  Media::Float4x4 world = ObjectContext::getObjectMatrix(view);
  if (underCamera && view.orientation != 0) {
    context.flags[ObjectContext::NoRectangle] = 1;
    if (view.orientation == 3 && view.cameraMatrices) {
      // The object first turns to face along the camera's viewing direction.
      const Media::Float4x4 look = Media::lookTo({0, 0, 0, 1}, view.cameraMatrices->direction, {0, 1, 0, 0});
      world = Media::inverse(look) * world;
    }
  }
  Shader::ObjectConstants k{};
  const Media::Float4x4 transform = world * ObjectContext::getCameraMatrix(view);
  setProjection(k, transform);
  const int blend = effectiveBlend(view.blend);
  k.alpha = view.alpha;
  k.blend = blend;
  const bool ownQuad = !context.vertexList;
  if (ownQuad && !underCamera && image && blend == 0 && view.alpha == 1.0f && plainCopy)
    if (const auto at = texelOnPixel(transform, image, float(frame.width()), float(frame.height())))
      if (frame.copyOverClear(image, at->first, at->second))
        return;
  const Media::ObjectSampling sampling =
      ownQuad && !underCamera ? samplingFor(transform, image, float(frame.width()), float(frame.height()), k)
                              : Media::ObjectSampling::Footprint;
  if (ownQuad && !underCamera && (blend == 0 || blend == 1) && !view.sampler && !view.cullBackFace &&
      drawOnCpu(frame, image, transform, sampling, k, view.alpha, blend))
    return;
  const bool lit = underCamera && view.cameraMatrices && !view.cameraMatrices->lights.empty();
  if (lit) {
    // Stored untransposed: the shaders apply its transpose to normals.
    const Media::Float4x4 normalWorld = Media::inverse(world);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        k.normalWorld[i][j] = normalWorld.m[i][j];
    k.shine = view.shine;
  }
  uploadObjectConstants(k);
  bindStates(view.sampler, view.cullBackFace, context.vertexList != nullptr);
  Media::Direct3DService& d3d = device();
  // The add shader reads the frame's pixel from the target where the driver can: the quad's two
  // triangles draw each pixel once, so it reads what a copy made before the draw would hold.
  const bool addInPlace = blend == 1 && ownQuad && !underCamera && image &&
                          sampling != Media::ObjectSampling::Footprint && addReadsTarget && d3d.framebufferFetch &&
                          frame.sampleDesc().count <= 1;
  // Outside a camera the image's own quad of mode 0 or 1 is drawn once for each piece of its
  // bounds: over pixels that still hold the transparent clear the blend reads nothing but zeros,
  // so there the shader works it out and the rasterizer neither reads nor blends the frame (nor
  // does mode 1 need the frame's copy).
  std::optional<PixelBounds> plainBounds;
  std::vector<Media::RenderBuffer::ClearPiece> pieces;
  if (ownQuad && !underCamera) {
    plainBounds = quadBounds(transform, image, float(frame.width()), float(frame.height()));
    if (plainBounds && (blend == 0 || blend == 1) && sampling != Media::ObjectSampling::Footprint && drawOverClear)
      pieces = frame.splitByClear(plainBounds->x0, plainBounds->y0, plainBounds->x1, plainBounds->y1);
    if (std::none_of(pieces.begin(), pieces.end(), [](const auto& p) { return p.clear; }))
      pieces.clear();
  }
  if (blend != 0 && !addInPlace && !pieces.empty()) {
    std::optional<PixelBounds> under;
    for (const auto& p : pieces)
      if (!p.clear)
        under = PixelBounds{
            std::min(under ? under->x0 : p.rect[0], p.rect[0]), std::min(under ? under->y0 : p.rect[1], p.rect[1]),
            std::max(under ? under->x1 : p.rect[2], p.rect[2]), std::max(under ? under->y1 : p.rect[3], p.rect[3])};
    if (under)
      d3d.setPixelShaderResource(1,
                                 frame.copyFrame(under->x0, under->y0, under->x1, under->y1).getShaderResourceView());
  } else if (blend != 0 && !addInPlace) {
    d3d.setPixelShaderResource(
        1, copyUnder(frame, transform, image, context.vertexList != nullptr).getShaderResourceView());
  }
  Media::VertexList& list = listFor(context.vertexList.get(), image);
  if (lit) {
    Media::ResourceBuffer* views[5] = {&frame.getDepthBuffer(), &frame.getTransparentBuffer(),
                                       &frame.getTransparentDepthBuffer(), &frame.getNormalBuffer(),
                                       &frame.getNormalTransparentBuffer()};
    frame.boundSceneWrite();
    d3d.setRenderBufferTargetWithUav(frame, 5, views);
    list.bindNormalShader();
    if (image)
      d3d.setPixelShaderResource(0, image->getShaderResourceView());
    list.drawWithNormals();
    d3d.clearPixelShaderResources(0, 2);
    d3d.unbindRenderTargets();
    // Opaque-blended objects cast shadows for the first eight lights that cast them.
    if (blend == 0) {
      const std::vector<Render::LightRecord>& lights = view.cameraMatrices->lights;
      const std::size_t n = std::min<std::size_t>(lights.size(), 8);
      std::vector<std::unique_ptr<Media::ResourceBuffer>>& maps = frame.shadowMaps();
      for (std::size_t i = 0; i < n; ++i) {
        if (lights[i].type != 2)
          continue;
        if (maps.size() <= i)
          maps.resize(i + 1);
        drawShadow(lights[i], view, world, frame.getShadowBuffer(i), image, list);
      }
    }
    return;
  }
  if (underCamera) {
    const std::optional<PixelBounds> b =
        ownQuad ? quadBounds(transform, image, float(frame.width()), float(frame.height())) : std::nullopt;
    const std::int32_t bounds[4] = {b ? b->x0 : 0, b ? b->y0 : 0, b ? b->x1 : 0, b ? b->y1 : 0};
    if (b && blend == 0 && sceneBatches) {
      // Drawn in a batch with the camera draws around it (Direct3DService::beginSceneDraw).
      frame.boundNextWrite(bounds[0], bounds[1], bounds[2], bounds[3]);
      frame.boundSceneWrite(bounds[0], bounds[1], bounds[2], bounds[3]);
      Media::ResourceBuffer* views[3] = {&frame.getDepthBuffer(), &frame.getTransparentBuffer(),
                                         &frame.getTransparentDepthBuffer()};
      d3d.beginSceneDraw(frame, views, image->getShaderResourceView(), bounds);
      std::int32_t samples[2] = {0, 0};
      Media::ObjectSampling chosen = choosePerspectiveSampling(transform, float(image->width()), float(image->height()),
                                                               float(frame.width()), float(frame.height()), samples);
      // Binding another depth set would finish the batch: one already bound that draws the same
      // bits stays (the per-pixel test where no pixel is known to take one sample, the set without
      // its one-sample branch where every pixel takes 2 x 2).
      const void* bound = Media::GpuContext::current().stateSlots[Media::GpuContext::PixelShaderSlot];
      const Shader::PixelShaderList& shaders = shared().shaders();
      if (chosen != Media::ObjectSampling::Single) {
        if (bound == &shaders.objectTexturedDepthPlainPixel)
          chosen = Media::ObjectSampling::Footprint;
        else if (bound == &shaders.objectTexturedDepthMultiplePlainPixel && chosen == Media::ObjectSampling::Counts)
          chosen = Media::ObjectSampling::Multiple;
      }
      Media::bindTexturedDepthShaderFor(chosen, blend, samples[0], samples[1]);
      list.draw();
      d3d.endSceneDraw(bounds);
      return;
    }
    bindSceneWithDepth(frame, b ? bounds : nullptr);
    if (ownQuad) {
      std::int32_t samples[2] = {0, 0};
      const Media::ObjectSampling chosen =
          choosePerspectiveSampling(transform, float(image->width()), float(image->height()), float(frame.width()),
                                    float(frame.height()), samples);
      Media::bindTexturedDepthShaderFor(chosen, blend, samples[0], samples[1]);
    } else
      list.bindDepthShader();
  } else {
    if (const std::optional<PixelBounds>& b = plainBounds)
      frame.boundNextWrite(b->x0, b->y0, b->x1, b->y1,
                           quadCover(transform, image, *b, float(frame.width()), float(frame.height())));
    d3d.setRenderBufferTarget(frame);
    if (!pieces.empty()) {
      Resource::SharedResourceSet& set = shared();
      d3d.setPixelShaderResource(0, image->getShaderResourceView());
      for (const bool clear : {true, false}) {
        if (std::none_of(pieces.begin(), pieces.end(), [clear](const auto& p) { return p.clear == clear; }))
          continue;
        if (clear) {
          set.blends().get(4)->bind();
          Media::bindTexturedOverClearShaderFor(sampling, blend);
        } else {
          set.blends().get(0)->bind();
          if (addInPlace)
            Media::bindTexturedAddInPlaceShaderFor(sampling);
          else
            bindPlainShader(list, ownQuad, sampling, blend);
        }
        for (const auto& p : pieces)
          if (p.clear == clear) {
            d3d.setScissor(p.rect.data());
            list.draw();
          }
      }
      d3d.setScissor(nullptr);
      set.blends().get(0)->bind();
      d3d.clearPixelShaderResources(0, 2);
      d3d.unbindRenderTargets();
      return;
    }
    if (addInPlace)
      Media::bindTexturedAddInPlaceShaderFor(sampling);
    else
      bindPlainShader(list, ownQuad, sampling, blend);
  }
  drawVertices(image.get(), list);
}

namespace {

// Where drawDirect reads the image: the frame's pixel p takes the texel at p + the offset.
std::int32_t directOffset(double imageSide, double frameSide, double center, double position)
{
  return std::int32_t(std::round((imageSide - frameSide) * 0.5 + (center - position)));
}

} // namespace

std::array<std::int32_t, 4> OutputShaderEffect::directSeenPart(const OutputView& base, const Media::RenderBuffer& frame,
                                                               std::uint32_t width, std::uint32_t height)
{
  const double fw = frame.width(), fh = frame.height();
  const std::int32_t x = directOffset(width, fw, base.centerX, base.x);
  const std::int32_t y = directOffset(height, fh, base.centerY, base.y);
  return {x, y, std::int32_t(x + fw), std::int32_t(y + fh)};
}

std::optional<std::array<std::int32_t, 4>> OutputShaderEffect::seenPart(const OutputView& view,
                                                                        const Media::RenderBuffer& frame,
                                                                        std::uint32_t width, std::uint32_t height)
{
  if (width == 0 || height == 0 || frame.width() == 0 || frame.height() == 0)
    return std::nullopt;
  const double fw = frame.width(), fh = frame.height();
  if (view.camera || view.sampler)
    return std::nullopt;
  // As draw: nothing is drawn.
  if (!(view.alpha > 0.0f) || view.scaleX == 0.0f || view.scaleY == 0.0f)
    return std::array<std::int32_t, 4>{0, 0, 0, 0};
  const Media::Float4x4 t = ObjectContext::getObjectMatrix(view) * ObjectContext::getCameraMatrix(view);
  const auto& m = t.m;
  // The plane's point (x, y) of the image's quad (centred on 0) to (px w, py w, w) with frame
  // pixel (px, py) and clip w, then back: a frame pixel to the quad's point with 1 / w.
  const double h[3][3] = {
      {0.5 * fw * (double(m[0][0]) + m[0][3]), 0.5 * fw * (double(m[1][0]) + m[1][3]),
       0.5 * fw * (double(m[3][0]) + m[3][3])},
      {0.5 * fh * (double(m[0][3]) - m[0][1]), 0.5 * fh * (double(m[1][3]) - m[1][1]),
       0.5 * fh * (double(m[3][3]) - m[3][1])},
      {double(m[0][3]), double(m[1][3]), double(m[3][3])},
  };
  const double det = h[0][0] * (h[1][1] * h[2][2] - h[1][2] * h[2][1]) -
                     h[0][1] * (h[1][0] * h[2][2] - h[1][2] * h[2][0]) +
                     h[0][2] * (h[1][0] * h[2][1] - h[1][1] * h[2][0]);
  if (!std::isfinite(det) || det == 0)
    return std::nullopt;
  double inv[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      inv[i][j] = (h[r0][c0] * h[r1][c1] - h[r0][c1] * h[r1][c0]) / det;
    }
  // The frame with two pixels to spare on every side, so that the samples a pixel at its edge
  // spreads over its footprint lie inside; two texels more for the filtering. Its corners all in
  // front of the viewer: the points of the plane it shows lie in the quad of their points.
  constexpr double spare = 2;
  double u0 = 1e300, v0 = 1e300, u1 = -1e300, v1 = -1e300;
  for (const double px : {-spare, fw + spare})
    for (const double py : {-spare, fh + spare}) {
      const double a = inv[0][0] * px + inv[0][1] * py + inv[0][2];
      const double b = inv[1][0] * px + inv[1][1] * py + inv[1][2];
      const double q = inv[2][0] * px + inv[2][1] * py + inv[2][2];
      if (!(q > 0))
        return std::nullopt;
      const double u = a / q + 0.5 * width, v = b / q + 0.5 * height;
      u0 = std::min(u0, u);
      v0 = std::min(v0, v);
      u1 = std::max(u1, u);
      v1 = std::max(v1, v);
    }
  if (!std::isfinite(u0) || !std::isfinite(v0) || !std::isfinite(u1) || !std::isfinite(v1))
    return std::nullopt;
  const auto side = [](double v, std::uint32_t limit) { return std::int32_t(std::clamp<double>(v, 0, double(limit))); };
  return std::array<std::int32_t, 4>{side(std::floor(u0) - 2, width), side(std::floor(v0) - 2, height),
                                     side(std::ceil(u1) + 2, width), side(std::ceil(v1) + 2, height)};
}

void OutputShaderEffect::drawDirect(ObjectContext& context, Media::RenderBuffer& frame, const VideoImage& image)
{
  if (!image)
    return;
  const OutputView& base = context.view;
  OutputView view;
  context.getOutputView(view);
  if (!(view.alpha > 0.0f))
    return;
  const std::int32_t x = directOffset(image->width(), frame.width(), base.centerX, base.x);
  const std::int32_t y = directOffset(image->height(), frame.height(), base.centerY, base.y);
  Resource::SharedResourceSet& set = shared();
  Shader::PixelShaderList& list = set.shaders();
  if (view.blend == 0) {
    // Over the blend a transparent texel leaves the frame's pixel as it is: only the pixels the
    // image (or the part of it that is not transparent) lands on are drawn.
    const std::array<std::int32_t, 4> box = image->landingRect(x, y, frame.width(), frame.height());
    if (Media::isEmptyRect(box))
      return;
    const OffsetAlpha k{view.alpha, x, y, 0};
    list.smallConstants.update(&k);
    list.offsetMultiplyAlpha.drawSourceConstantToRenderBuffer(frame, *image, &list.smallConstants, set.blends().get(0),
                                                              box);
    return;
  }
  Media::ResourceBuffer& frameCopy = frame.copyFrame();
  const BlendOffset k{view.blend, view.alpha, x, y};
  list.smallConstants.update(&k);
  list.smallConstants.bind(0);
  list.blendCompositeOffset.drawTwoSourcesToRenderBuffer(frame, *image, frameCopy, set.blends().get(0));
}

void OutputShaderEffect::drawWithView(const OutputView& view, Media::ResourceBuffer& target, const VideoImage& image,
                                      Media::VertexList* vertexList)
{
  if (!image && !vertexList)
    return;
  Shader::ObjectConstants k{};
  const Media::Float4x4 transform =
      ObjectContext::calcPlacementMatrix(view) *
      ObjectContext::calcScreenMatrix(view, float(target.width()), float(target.height()));
  setProjection(k, transform);
  k.alpha = view.alpha;
  k.blend = view.blend;
  const Media::ObjectSampling sampling =
      vertexList ? Media::ObjectSampling::Footprint
                 : samplingFor(transform, image, float(target.width()), float(target.height()), k);
  uploadObjectConstants(k);
  bindStates(view.sampler, view.cullBackFace, vertexList != nullptr);
  Media::Direct3DService& d3d = device();
  std::unique_ptr<Media::ResourceBuffer> targetCopy;
  if (view.blend != 0) {
    targetCopy = target.clone();
    d3d.setPixelShaderResource(1, targetCopy->getShaderResourceView());
    if (view.blend >= 20)
      shared().blends().get(4)->bind();
  }
  Media::VertexList& list = listFor(vertexList, image);
  d3d.setResourceBufferTarget(target);
  bindPlainShader(list, !vertexList, sampling, view.blend);
  drawVertices(image.get(), list);
}

void OutputShaderEffect::drawToBuffer(ObjectContext& context, Media::ResourceBuffer& target, const VideoImage& image)
{
  if (!image && !context.vertexList)
    return;
  Shader::ObjectConstants k{};
  const Media::Float4x4 transform =
      ObjectContext::getObjectMatrix(context.view) * ObjectContext::getCameraMatrix(context.view);
  setProjection(k, transform);
  k.alpha = 1.0f;
  k.blend = 0;
  const Media::ObjectSampling sampling =
      context.vertexList ? Media::ObjectSampling::Footprint
                         : samplingFor(transform, image, float(target.width()), float(target.height()), k);
  uploadObjectConstants(k);
  bindStates(context.view.sampler, false, context.vertexList != nullptr);
  Media::VertexList& list = listFor(context.vertexList.get(), image);
  device().setResourceBufferTarget(target);
  bindPlainShader(list, !context.vertexList, sampling, 0);
  drawVertices(image.get(), list);
}

void OutputShaderEffect::drawPlaced(const OutputView& view, Media::RenderBuffer& frame, const VideoImage& image,
                                    bool keepBlendState)
{
  if (!image)
    return;
  Shader::ObjectConstants k{};
  const Media::Float4x4 transform = ObjectContext::calcPlacementMatrix(view) *
                                    ObjectContext::calcScreenMatrix(view, float(frame.width()), float(frame.height()));
  setProjection(k, transform);
  k.alpha = view.alpha;
  k.blend = 0;
  const Media::ObjectSampling sampling = samplingFor(transform, image, float(frame.width()), float(frame.height()), k);
  uploadObjectConstants(k);
  bindStates(view.sampler, false, false);
  if (!keepBlendState)
    shared().blends().get(4)->bind();
  Media::VertexList& list = listFor(nullptr, image);
  device().setRenderBufferTarget(frame);
  bindPlainShader(list, true, sampling, 0);
  drawVertices(image.get(), list);
}

} // namespace Effect
