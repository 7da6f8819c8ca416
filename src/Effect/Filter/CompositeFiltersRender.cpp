// What ドロップシャドウ, リサイズ, 画像ループ, オブジェクト分割 and フェード do at render time.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Filter/CompositeFilters.h"
#include "Effect/Filter/FilterImage.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/BlendStateList.h"
#include "Shader/PipelineStates.h"
#include "Shader/PixelShaderList.h"

namespace Effect {

namespace {

Resource::SharedResourceSet& shared() { return Resource::SharedResourceSet::require(); }

// Padded to 16 bytes, because Direct3D sizes constant buffers in multiples of 16.
struct IntOffset {
  std::int32_t x, y, pad0, pad1;
};
struct GridConstants {
  float uvScaleX, uvScaleY;
  std::int32_t samplesX, samplesY;
};
struct LoopConstants {
  float inverseWidth, inverseHeight, offsetU, offsetV;
};
// These structs take turns in the same small constant buffer, so a field added to one of them must
// not change its size.
static_assert(sizeof(IntOffset) == 16 && sizeof(LoopConstants) == 16 && sizeof(GridConstants) == 16);

constexpr std::size_t kOver = 0;
std::atomic<bool> halvingInOneSample{true};
std::atomic<bool> oneSampleShader{true};
// Positions in the shared sampler set; they have to follow the order in which that set is filled.
constexpr std::size_t kLinearClamped = 1, kLinearWrapped = 2, kPointClamped = 6;

// The offset is added to the output position to find the source pixel, so a negative offset moves
// the picture right or down. A null blend state replaces the target's contents.
void copyOffset(Media::ResourceBuffer& out, Media::ResourceBuffer& source, std::int32_t x, std::int32_t y,
                const Shader::BlendState* blend)
{
  Shader::PixelShaderList& list = shared().shaders();
  const IntOffset o{x, y, 0, 0};
  list.smallConstants.update(&o);
  list.copyOffset.drawSourceConstant(out, source, &list.smallConstants, blend);
}

// The rate is videoRate / videoScale: at 30000 / 1001, 45 frames last 1.5015 seconds. Without a
// scene or with values not above zero it falls back to 30 / 1.
double sceneSeconds(const Render::ObjectContext& context, double frames)
{
  const Edit::Scene* scene = context.scene;
  const double rate = scene && scene->videoRate > 0 ? scene->videoRate : 30;
  const double scale = scene && scene->videoScale > 0 ? scene->videoScale : 1;
  return frames * scale / rate;
}

// Each piece through the rest of the chain and drawn as the object, with its index.
template <class F>
void drawPiece(Render::ObjectContext& context, const EffectBase* self, VideoImage piece, F placeView)
{
  // The piece works on a copy, so its placement and whatever later filters do to the context
  // cannot leak into the next piece. Only the index advances in the original, even when the
  // filters return no image.
  Render::ObjectContext copy = context;
  placeView(copy.view);
  VideoImage shown = copy.applyVideoFilters(std::move(piece), self, &context);
  if (shown)
    copy.outputImage(std::move(shown));
  ++context.index;
}

} // namespace

FadeProgress fadeProgress(const Render::ObjectContext& context, double inSeconds, double outSeconds)
{
  FadeProgress p;
  const int start = context.object ? context.object->startFrame : 0;
  const int end = context.object ? context.object->endFrame : 0;
  const double elapsed = sceneSeconds(context, context.time - start - context.frameOffset);
  // Counts to the object's end frame: with frames 0 to 90 at 30 a second, frame 75 has 0.5 seconds
  // left, and a one-second fade out gives 0.5.
  const double remaining = sceneSeconds(context, end - start) - sceneSeconds(context, context.time - start);
  // A time of 0 switches the phase off and keeps the division below from meeting a zero.
  if (inSeconds > 0 && elapsed < inSeconds) {
    p.progress = std::clamp(elapsed / inSeconds, 0.0, 1.0);
    p.in = true;
  }
  if (outSeconds > 0 && remaining < outSeconds) {
    // Where both fades overlap in a short object, the lower progress wins.
    p.progress = std::min(p.progress, std::clamp(remaining / outSeconds, 0.0, 1.0));
    p.out = true;
  }
  return p;
}

VideoImage FadeFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  const FadeProgress p = fadeProgress(context, clampedValue(fadeIn, context), clampedValue(fadeOut, context));
  // The fade only scales the view's opacity, so no pass is drawn and an earlier alpha is kept as a
  // factor.
  context.view.alpha *= float(p.progress);
  return image;
}

VideoImage DropShadowFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const std::uint32_t w = image->width(), h = image->height();
  Shader::PixelShaderList& list = shared().shaders();
  const std::array<float, 4> c = color.getColor(context);
  const float k = float(clampedValue(density, context) / 100.0);
  // The colour is premultiplied: white at density 40 becomes 0.4 in all four components.
  const float shade[4] = {c[0] * k, c[1] * k, c[2] * k, k};
  list.smallConstants.update(shade);
  VideoImage shadow =
      Media::ResourceBuffer::create(w, h, image->format(), Media::ResourceBuffer::Contents::Overwritten);
  list.alphaColor.drawSourceConstant(*shadow, *image, &list.smallConstants, nullptr);
  const int b = roundedValue(spread, context);
  if (b > 0) {
    shadow = bokashi().blur(std::move(shadow), b, 0, 0);
    if (!shadow)
      return nullptr; // grown past the largest image
  }
  const int x = roundedValue(this->x, context), dy = roundedValue(y, context);
  if (separate.value) {
    // The view is moved only for the shadow's own output and then restored, so the returned image
    // stays where it was.
    const Effect::OutputView saved = context.view;
    context.view.x += float(x);
    context.view.y += float(dy);
    context.outputImage(shadow);
    context.view = saved;
    return image;
  }
  // The shadow's copy below writes every pixel (transparent where it does not reach).
  VideoImage out = makeFilterImage(*this, std::int64_t(shadow->width()) + std::abs(x),
                                   std::int64_t(shadow->height()) + std::abs(dy), image->format(), true);
  if (!out)
    return nullptr;
  // The blurred shadow is b larger on each side. With x = -40, dy = 24 and b = 10 the shadow's
  // offset is (0, -24) and the image's (-50, -10), which puts the shadow at (0, 24) and the image
  // at (50, 10).
  const std::int32_t sx = x < 0 ? 0 : -x, sy = dy < 0 ? 0 : -dy;
  copyOffset(*out, *shadow, sx, sy, nullptr);
  // Has to follow the shadow's copy, which overwrites the whole target.
  copyOffset(*out, *image, sx + x - b, sy + dy - b, shared().blends().get(kOver));
  // The canvas grew towards the shadow only, so the centre moves back by half the offset. For x =
  // -40 it goes 20 to the right, and the image stays in place on screen.
  context.view.centerX -= float(x) / 2;
  context.view.centerY -= float(dy) / 2;
  return out;
}

VideoImage ResizeFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const double w = image->width(), h = image->height();
  const double z = clampedValue(zoom, context) / 100.0;
  double sx = clampedValue(x, context) / 100.0, sy = clampedValue(y, context) / 100.0;
  // A size in pixels becomes a ratio, so the zoom still applies: 50 pixels from a width of 200 is
  // 0.25, and a zoom of 200 makes it 0.5, or 100 pixels.
  if (inPixels.value) {
    sx = double(std::lround(clampedValue(x, context))) / w;
    sy = double(std::lround(clampedValue(y, context))) / h;
  }
  sx *= z;
  sy *= z;
  if (sx == 1 && sy == 1)
    return image;
  if (!(sx > 0 && sy > 0))
    return nullptr;
  // Even a positive ratio can round to nothing: 3 pixels at 10 percent give 0, and then no image
  // is returned.
  const std::int64_t nw = std::llround(w * sx), nh = std::llround(h * sy);
  if (nw <= 0 || nh <= 0)
    return nullptr;
  VideoImage out = makeFilterImage(*this, nw, nh, image->format(), true);
  if (!out)
    return nullptr;
  Shader::PixelShaderList& list = shared().shaders();
  if (!nearest.value) {
    // The footprint of an output pixel is the same everywhere: its sample grid once for the draw
    // (one filtered sample when both ratios are below 1.05, else up to 16 a side).
    shared().samplers().get(kLinearClamped)->bind();
    const double rx = 1 / sx, ry = 1 / sy;
    // A side halved exactly puts its two samples on the centres of two neighbouring texels: one
    // filtered sample between them is their mean.
    const auto count = [](double ratio) {
      // Ratio 4 gives int(3.5) = 3 samples and ratio 40 stops at 16. The ratio is passed as a
      // float, so the test for exactly 2 is made after that rounding.
      return ratio == 2 && halvingInOneSample ? 1 : std::clamp(int(ratio * 0.5 + 1.5), 1, 16);
    };
    // Both axes must be near or above full size. Otherwise even an axis at ratio 1 goes through
    // count and takes 2 samples.
    const bool single = float(rx) < 1.05f && float(ry) < 1.05f;
    const GridConstants k{float(rx / w), float(ry / h), single ? 1 : count(float(rx)), single ? 1 : count(float(ry))};
    list.smallConstants.update(&k);
    // One sample a pixel takes the shader without the grid loop (same sample, same pixels).
    Media::PixelShader& pass =
        k.samplesX * k.samplesY == 1 && oneSampleShader ? commonResource().sample : commonResource().grid;
    pass.drawSourceConstant(*out, *image, &list.smallConstants, nullptr);
  } else {
    shared().samplers().get(kPointClamped)->bind();
    list.sampleCopy.drawSource(*out, *image, nullptr);
  }
  return out;
}

void ResizeFilter::setHalvingInOneSample(bool on) { halvingInOneSample = on; }

void ResizeFilter::setOneSampleShader(bool on) { oneSampleShader = on; }

VideoImage ImageLoop::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const int nx = roundedValue(countX, context), ny = roundedValue(countY, context);
  const std::int64_t w = image->width(), h = image->height();
  // Offsets are turned from pixels into texture coordinates: 50 on a width of 200 is 0.25.
  const LoopConstants k{float(1.0 / double(w)), float(1.0 / double(h)),
                        float(clampedValue(offsetX, context) / double(w)),
                        float(clampedValue(offsetY, context) / double(h))};
  Shader::PixelShaderList& list = shared().shaders();
  CommonResource& res = commonResource();
  const auto tile = [&](Media::ResourceBuffer& out) {
    // The wrapping sampler makes the repeats, since coordinates past the image's edge start over
    // at its other side.
    shared().samplers().get(kLinearWrapped)->bind();
    list.smallConstants.update(&k);
    res.loop.drawSourceConstant(out, *image, &list.smallConstants, nullptr);
  };
  if (!separate.value) {
    VideoImage out = makeFilterImage(*this, nx * w, ny * h, image->format());
    if (!out)
      return nullptr;
    tile(*out);
    return out;
  }
  const std::int64_t pieces = std::int64_t(nx) * ny;
  // Makes room for the pieces in the numbering: with 3 x 2 pieces, index 2 of 5 starts at 12 of
  // 30, and drawPiece then counts up by one each time.
  context.index = std::int32_t(std::int64_t(context.index) * pieces);
  context.count = std::int32_t(std::int64_t(context.count) * pieces);
  VideoImage shifted = Media::ResourceBuffer::create(std::uint32_t(w), std::uint32_t(h), image->format(),
                                                     Media::ResourceBuffer::Contents::Overwritten);
  tile(*shifted);
  for (int i = 0; i < ny; ++i)
    for (int j = 0; j < nx; ++j)
      drawPiece(context, this, VideoImage(shifted->clone()), [&](Effect::OutputView& view) {
        // Centres the grid on the object: three columns lie at -w, 0 and w, two at -w/2 and w/2.
        view.x += float((j - (nx - 1) / 2.0) * double(w));
        view.y += float((i - (ny - 1) / 2.0) * double(h));
      });
  context.flags[Render::ObjectContext::DrawnInPieces] = 1;
  context.collectOutputAnchors(int(std::min<std::int64_t>(nx * w, 1 << 30)),
                               int(std::min<std::int64_t>(ny * h, 1 << 30)));
  // The pieces have already been output, so returning an image here would draw the object again.
  return nullptr;
}

VideoImage ObjectDivide::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const int nx = roundedValue(countX, context), ny = roundedValue(countY, context);
  const std::int64_t w = image->width(), h = image->height();
  const std::int64_t pieces = std::int64_t(nx) * ny;
  context.index = std::int32_t(std::int64_t(context.index) * pieces);
  context.count = std::int32_t(std::int64_t(context.count) * pieces);
  for (int i = 0; i < ny; ++i)
    for (int j = 0; j < nx; ++j) {
      // Neighbouring tiles share their computed edge, so there are no gaps or overlaps when the
      // size does not divide evenly: width 10 in 3 gives 0-3, 3-6 and 6-10.
      const std::int64_t x0 = j * w / nx, x1 = (j + 1) * w / nx, y0 = i * h / ny, y1 = (i + 1) * h / ny;
      if (x1 <= x0 || y1 <= y0) {
        ++context.index; // more tiles than pixels: an empty tile still counts
        continue;
      }
      VideoImage piece = Media::ResourceBuffer::create(std::uint32_t(x1 - x0), std::uint32_t(y1 - y0), image->format(),
                                                       Media::ResourceBuffer::Contents::Overwritten);
      piece->copyRegion(*image, std::int32_t(x0), std::int32_t(y0), std::uint32_t(x1 - x0), std::uint32_t(y1 - y0));
      drawPiece(context, this, std::move(piece), [&](Effect::OutputView& view) {
        // The distance from the image's centre to the tile's: for the tile 6-10 of width 10 it is
        // (4 - 10) / 2 + 6 = 3, which keeps the tile where it was in the whole.
        view.x += float(double(x1 - x0 - w) / 2 + double(x0));
        view.y += float(double(y1 - y0 - h) / 2 + double(y0));
      });
    }
  context.flags[Render::ObjectContext::DrawnInPieces] = 1;
  context.collectOutputAnchors(int(w), int(h));
  return nullptr;
}

} // namespace Effect
