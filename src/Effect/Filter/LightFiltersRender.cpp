// What the light filters draw.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "Effect/Filter/FilterImage.h"
#include "Effect/Filter/LightFilters.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/BlendStateList.h"
#include "Shader/BuiltinShaders.h"
#include "Shader/PixelShaderList.h"

namespace Effect {

namespace {

Resource::SharedResourceSet& shared() { return Resource::SharedResourceSet::require(); }
const Shader::BlendState* blend(int n) { return shared().blends().get(std::size_t(n)); }

struct ColorConstants {
  float rgba[4];
};
struct IntOffset {
  std::int32_t x, y, pad0, pad1;
};
struct BrightConstants {
  float threshold, ratio, limit, pad;
};
struct DiffusionConstants {
  std::int32_t x, y;
  float level, pad;
};
struct StreakConstants {
  float offsetX, offsetY;
  float stepX, stepY;
  float stepRatio;
  std::int32_t sampleNum;
  float pad[2];
};
struct LightConstants {
  float color[4];
  std::int32_t range;
  float divive;
  float pad[2];
};
// The four 16-byte structs go through the shared small constant buffer, so they must fill it
// exactly. The streak and light constants have 32-byte buffers of their own.
static_assert(sizeof(ColorConstants) == 16 && sizeof(IntOffset) == 16 && sizeof(BrightConstants) == 16);
static_assert(sizeof(DiffusionConstants) == 16 && sizeof(StreakConstants) == 32 && sizeof(LightConstants) == 32);

// The colour of a colour item as the filter uses it (alpha 1).
std::array<float, 4> itemColor(const EffectItemColor& item, const Render::ObjectContext& context)
{
  return item.getColor(context);
}

// The bright parts of the image: w = max(Y - threshold, 0) x gain, colour min(rgb x w, gain).
VideoImage extractBright(Media::ResourceBuffer& image, float threshold, float gain)
{
  Shader::PixelShaderList& list = shared().shaders();
  std::shared_ptr<Media::ResourceBuffer> light =
      Media::ResourceBuffer::create(image.width(), image.height(), image.format());
  // The gain is both the factor and the ceiling. With threshold 0.8 and gain 1.25, a white pixel
  // gets w = 0.2 x 1.25 = 0.25 and so the colour 0.25, well under the limit.
  const BrightConstants k{threshold, gain, gain, 0};
  list.smallConstants.update(&k);
  list.brightExtract.drawSourceConstant(*light, image, &list.smallConstants, nullptr);
  return light;
}

// Fills the image with the colour under a blend of the list (inside `within` only, when given).
void fill(Media::ResourceBuffer& image, const std::array<float, 4>& color, int blendState,
          const std::optional<std::array<std::int32_t, 4>>& within = std::nullopt)
{
  // An empty rectangle means there is nothing to fill, while no rectangle at all means the whole
  // image, so the two must be kept apart.
  if (within && Media::isEmptyRect(*within))
    return;
  Shader::PixelShaderList& list = shared().shaders();
  const ColorConstants k{{color[0], color[1], color[2], color[3]}};
  list.smallConstants.update(&k);
  if (within)
    list.fillColor.drawConstant(image, &list.smallConstants, blend(blendState), *within);
  else
    list.fillColor.drawConstant(image, &list.smallConstants, blend(blendState));
}

// Draws the source into the destination, the destination pixel reading source pixel + offset.
// The blends used here (0, 12, 13) leave the destination as it is where the source is
// transparent, so only the pixels the source's image (or the part of it that is not transparent)
// lands on are drawn.
void drawOffset(Media::ResourceBuffer& destination, Media::ResourceBuffer& source, std::int64_t x, std::int64_t y,
                int blendState, const std::optional<std::array<std::int32_t, 4>>& within = std::nullopt)
{
  std::array<std::int32_t, 4> box = source.landingRect(x, y, destination.width(), destination.height());
  // Two rectangles that do not overlap give one whose right edge lies before its left. The check
  // below stops such a box before it reaches the draw.
  if (within)
    box = {std::max(box[0], (*within)[0]), std::max(box[1], (*within)[1]), std::min(box[2], (*within)[2]),
           std::min(box[3], (*within)[3])};
  if (Media::isEmptyRect(box))
    return;
  Shader::PixelShaderList& list = shared().shaders();
  // The offset is added when reading, so its sign is the reverse of the move: x = -25 puts the
  // source's first column at destination column 25.
  const IntOffset k{std::int32_t(x), std::int32_t(y), 0, 0};
  list.smallConstants.update(&k);
  list.copyOffset.drawSourceConstant(destination, source, &list.smallConstants, blend(blendState), box);
}

// Draws the source centred into the destination.
void drawCentred(Media::ResourceBuffer& destination, Media::ResourceBuffer& source, int blendState)
{
  // The widths are unsigned, so they are subtracted in signed 64 bits; a source narrower than the
  // destination would otherwise wrap. A 100 pixel source in a 300 pixel destination gives -100 and
  // lands at column 100. An odd difference is cut towards zero.
  drawOffset(destination, source, (std::int64_t(source.width()) - destination.width()) / 2,
             (std::int64_t(source.height()) - destination.height()) / 2, blendState);
}

// The radii of the bloom's four blurs, the first the spread.
std::array<std::int64_t, 4> bloomRadii(int spread, int spreadRate)
{
  const std::int64_t d = spreadRate + 50;
  std::array<std::int64_t, 4> radii{};
  std::int64_t radius = spread;
  for (std::int64_t& r : radii) {
    r = radius;
    // Each radius is the one before times d / 100, rounded down. Spread 250 at rate 0 gives 250,
    // 125, 62, 31; at rate 60 it gives 250, 275, 302, 332. The first radius is thus not always the
    // largest.
    radius = d * radius / 100;
  }
  return radii;
}

// The size grown by `by` on each side.
std::array<std::uint32_t, 2> grown(std::uint32_t width, std::uint32_t height, std::int64_t by)
{
  // The sum is made in 64 bits and then narrowed without a check; the filters test the size
  // themselves before they allocate.
  return {std::uint32_t(width + 2 * by), std::uint32_t(height + 2 * by)};
}

// The light's halo strength from its strength and ratio (each / 100).
double haloOf(double strength, double ratio) { return ratio < 0 ? strength * (ratio + 1) : strength; }

} // namespace

// The bright parts are taken out and coloured, then blurred at four radii, and each blur is added
// to a copy of the image. If one blur fails there is no result at all, rather than one with part
// of the light.
VideoImage BloomFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  BokashiFilter& blurs = bokashi();
  double e = clampedValue(strength, context) * 0.01;
  // Strength above 100 % counts three times: 150 gives 1.5 + 2 x 0.5 = 2.5 and a gain of 3.125,
  // and the maximum 500 gives 13 and 16.25.
  if (e > 1)
    e += 2 * (e - 1);
  const float gain = float(1.25 * e);
  // The light of +0 is +0, coloured or not: it lies where the image is not transparent.
  const std::optional<std::array<std::int32_t, 4>> lit = image->clearOutside();
  VideoImage light = extractBright(*image, float(clampedValue(threshold, context) * 0.01), gain);
  if (!color.none)
    fill(*light, itemColor(color, context), 15);
  // The bounds are set once extraction and colouring are finished, as these are the last draws
  // into the light before it is blurred.
  if (lit)
    light->setClearOutside(*lit);
  const int r = roundedValue(spread, context);
  const bool keep = keepSize.value != 0;
  const std::int64_t w = image->width(), h = image->height();
  std::shared_ptr<Media::ResourceBuffer> out;
  if (keep) {
    out = image->clone();
  } else {
    // The grown size is tested in 64 bits before the narrowing casts of the allocation. A 1920 x
    // 1080 image at spread 250 needs 2420 x 1580.
    if (!filterImageFits(*this, w + 2 * std::int64_t(r), h + 2 * std::int64_t(r)))
      return nullptr;
    out = image->createCropped(std::uint32_t(w + 2 * r), std::uint32_t(h + 2 * r), r, r);
  }
  // The pixels are now in out and the size is in w and h, so this reference can go before the
  // blurs ask for textures of their own.
  image.reset();
  Shader::PixelShaderList& list = shared().shaders();
  for (const std::int64_t radius : bloomRadii(r, roundedValue(spreadRate, context))) {
    // Every round starts from the same light, not from the blur before it, so the radii do not add
    // up.
    VideoImage blurred = blurs.blur(light, int(radius), 0.0f, keep ? 1 : 0);
    if (!blurred)
      return nullptr;
    // A blur of the result's own size is added straight on. Others are centred: a smaller one
    // leaves the border alone, and a larger one is cut off at the edges.
    if (blurred->width() == out->width() && blurred->height() == out->height())
      list.copy.drawSource(*out, *blurred, blend(12));
    else
      drawCentred(*out, *blurred, 12);
  }
  return out;
}

std::optional<std::array<std::uint32_t, 2>> BloomFilter::filterResultSize(Render::ObjectContext& context,
                                                                          std::uint32_t width, std::uint32_t height)
{
  // This must give the same size as filterVideo: the spread alone decides the growth, even where a
  // later blur has a larger radius.
  return grown(width, height, keepSize.value ? 0 : roundedValue(spread, context));
}

std::optional<std::array<std::int32_t, 4>> BloomFilter::filterInputPart(Render::ObjectContext& context, std::uint32_t,
                                                                        std::uint32_t,
                                                                        const std::array<std::int32_t, 4>& part)
{
  const int r = roundedValue(spread, context);
  std::int64_t reach = 0;
  // The largest radius has to be searched for, because a spread rate above 50 makes the later
  // blurs wider than the first.
  for (const std::int64_t radius : bloomRadii(r, roundedValue(spreadRate, context)))
    reach = std::max(reach, radius);
  const std::int64_t at = keepSize.value ? 0 : r;
  // One pixel is added to the reach as a margin. At spread 250 and rate 0, result column 300 lies
  // over input column 50 and may read columns -201 to 301.
  return inputPartReached(part, at, at, reach + 1, reach + 1);
}

// The radial blur makes the light on a larger canvas, which is coloured and dimmed before the
// image is laid onto it. The view's centre moves along with the canvas, so a successful call
// leaves the context changed.
VideoImage FlashFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  // The helper comes from registration or from the shared prototype; without it there is nothing
  // to draw the rays with.
  if (!radial_)
    throwDefaultEffectNotFound();
  const BlurFilter::Radial place = BlurFilter::radialPlace(image->width(), image->height(), 75, x.getValue(context),
                                                           y.getValue(context), keepSize.value);
  const float sx = place.shiftX, sy = place.shiftY;
  // The old centre is saved because the shift must already be in place when seenPart is asked, yet
  // has to be undone if the blur then fails. On success it stays, so that the enlarged result
  // keeps its place.
  const float centerX = context.view.centerX, centerY = context.view.centerY;
  context.view.centerX += sx;
  context.view.centerY += sy;
  // Only what can be seen of the light is worked out (most of it, grown 4 times, lies outside the
  // frame), and only there is the image laid onto it.
  const std::optional<std::array<std::int32_t, 4>> seen =
      context.seenPart(*this, std::uint32_t(place.width), std::uint32_t(place.height));
  VideoImage light = radial_->radialBlur(image, place, seen);
  if (!light) {
    context.view.centerX = centerX;
    context.view.centerY = centerY;
    return nullptr;
  }
  // The offset for reading the image from the light's pixels: a 100 pixel image in a 400 pixel
  // light gives -150 without a shift and -160 with a shift of 10, so the image starts at column
  // 160.
  const std::int64_t ox = std::lround((double(image->width()) - light->width()) * 0.5 - sx);
  const std::int64_t oy = std::lround((double(image->height()) - light->height()) * 0.5 - sy);
  // Both fills keep transparent +0 as it is.
  const std::optional<std::array<std::int32_t, 4>> lit = light->clearOutside();
  if (!color.none)
    fill(*light, itemColor(color, context), 15, lit);
  const float k = float(clampedValue(strength, context) / 100.0);
  // All four channels are multiplied by the same factor, so colour and alpha fade together. At
  // full strength the pass would change nothing and is left out.
  if (k < 1)
    fill(*light, {k, k, k, k}, 8, lit);
  // Mode 2 matches neither branch and leaves the light alone, without the image.
  if (composition.value == 0)
    drawOffset(*light, *image, ox, oy, 13, seen);
  else if (composition.value == 1)
    drawOffset(*light, *image, ox, oy, 0, seen);
  // Still transparent +0 outside the light and where the image landed (the filters after it work
  // only there).
  if (lit) {
    // The new bounds are the smallest box around both the light and the landed image. They are
    // worked out only if the light had bounds; otherwise nothing is known about where it is clear.
    std::array<std::int32_t, 4> clear = *lit;
    if (composition.value == 0 || composition.value == 1) {
      std::array<std::int32_t, 4> lands = image->landingRect(ox, oy, light->width(), light->height());
      if (seen)
        lands = {std::max(lands[0], (*seen)[0]), std::max(lands[1], (*seen)[1]), std::min(lands[2], (*seen)[2]),
                 std::min(lands[3], (*seen)[3])};
      // An empty box must not enter the min and max below: joining {0, 0, 0, 0} with {150, 150,
      // 250, 250} would stretch the result to the corner, {0, 0, 250, 250}.
      if (Media::isEmptyRect(clear))
        clear = lands;
      else if (!Media::isEmptyRect(lands))
        clear = {std::min(clear[0], lands[0]), std::min(clear[1], lands[1]), std::max(clear[2], lands[2]),
                 std::max(clear[3], lands[3])};
    }
    // An empty overlap can have odd edges, so any empty box is stored as four zeros.
    light->setClearOutside(Media::isEmptyRect(clear) ? std::array<std::int32_t, 4>{0, 0, 0, 0} : clear);
  }
  return light;
}

DiffusionFilter::CommonResource::CommonResource()
{
  diffusion.loadBuiltin(Shader::findBuiltinShader("diffusionLight"));
}

std::optional<std::array<std::uint32_t, 2>> DiffusionFilter::filterResultSize(Render::ObjectContext& context,
                                                                              std::uint32_t width, std::uint32_t height)
{
  return grown(width, height, keepSize.value ? 0 : std::max(roundedValue(spread, context), 0));
}

std::optional<std::array<std::int32_t, 4>> DiffusionFilter::filterInputPart(Render::ObjectContext& context,
                                                                            std::uint32_t, std::uint32_t,
                                                                            const std::array<std::int32_t, 4>& part)
{
  const std::int64_t r = std::max(roundedValue(spread, context), 0);
  // At a fixed size the result lies exactly over the input; otherwise the input starts r pixels
  // in. The default spread 12 gives an offset of 12 and a reach of 13.
  const std::int64_t at = keepSize.value ? 0 : r;
  return inputPartReached(part, at, at, r + 1, r + 1);
}

VideoImage DiffusionFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const int r = roundedValue(spread, context);
  // The blur works on a copy, because the unblurred image is still needed twice: for the enlarged
  // result and as the second source of the last pass.
  VideoImage blurred = bokashi().blur(image->clone(), r, 0.0f, keepSize.value ? 1 : 0);
  if (!blurred)
    return nullptr;
  const std::int32_t w = std::int32_t(image->width()), h = std::int32_t(image->height());
  const std::int32_t bw = std::int32_t(blurred->width()), bh = std::int32_t(blurred->height());
  // The growth is read from the blurred image itself. Going from 100 to 124 pixels gives a crop
  // offset of 12 here and a read offset of -12 in the constants; for an odd growth of 3 both round
  // to one pixel, so the two stay aligned.
  std::shared_ptr<Media::ResourceBuffer> out =
      image->createCropped(std::uint32_t(bw), std::uint32_t(bh), (bw - w) >> 1, (bh - h) >> 1);
  Shader::PixelShaderList& list = shared().shaders();
  const DiffusionConstants k{(w - bw) / 2, (h - bh) / 2, float(clampedValue(strength, context) / 100.0), 0};
  list.smallConstants.update(&k);
  // drawTwoSources has no constant buffer argument, so the constants must be in slot 0 before it
  // is called.
  list.smallConstants.bind(0);
  commonResource().diffusion.drawTwoSources(*out, *blurred, *image, blend(0));
  return out;
}

LightFilter::CommonResource::CommonResource()
{
  growX.loadBuiltin(Shader::findBuiltinShader("lightGrowX"));
  growAlphaY.loadBuiltin(Shader::findBuiltinShader("lightGrowAlphaY"));
  boxX.loadBuiltin(Shader::findBuiltinShader("lightBoxX"));
  boxAlphaY.loadBuiltin(Shader::findBuiltinShader("lightBoxAlphaY"));
  boxInverseAlphaY.loadBuiltin(Shader::findBuiltinShader("lightBoxInverseAlphaY"));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(LightConstants));
}

std::optional<std::array<std::uint32_t, 2>> LightFilter::filterResultSize(Render::ObjectContext& context,
                                                                          std::uint32_t width, std::uint32_t height)
{
  const double halo = haloOf(clampedValue(strength, context) / 100.0, clampedValue(ratio, context) / 100.0);
  // The image grows only when there is a halo to show. At ratio -100 the halo strength is 0 and
  // the size stays, whatever the spread; filterVideo follows the same rule.
  return grown(width, height, halo > 0 ? roundedValue(spread, context) : 0);
}

std::optional<std::array<std::int32_t, 4>> LightFilter::filterInputPart(Render::ObjectContext& context, std::uint32_t,
                                                                        std::uint32_t,
                                                                        const std::array<std::int32_t, 4>& part)
{
  const double halo = haloOf(clampedValue(strength, context) / 100.0, clampedValue(ratio, context) / 100.0);
  const std::int64_t r = roundedValue(spread, context);
  const std::int64_t at = halo > 0 ? r : 0;
  return inputPartReached(part, at, at, 2 * r + 1, 2 * r + 1);
}

// The inner light is drawn into the image first, and the halo is then made from that lit image.
// Both are box blurs split into a vertical and a horizontal pass, with the strength put into the
// second pass alone.
VideoImage LightFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const double s = clampedValue(strength, context) / 100.0;
  double inner = s;
  const int r = roundedValue(spread, context);
  const double q = clampedValue(ratio, context) / 100.0;
  // The ratio weakens one side and leaves the other: at strength 100, a ratio of 40 gives inner
  // 0.6 and halo 1, and -40 gives inner 1 and halo 0.6.
  if (q > 0)
    inner = (1 - q) * s;
  const double halo = haloOf(s, q);
  const std::int64_t w = image->width(), h = image->height();
  // The size is tested before any drawing, since the inner light would change the image in place.
  if (halo > 0 && !filterImageFits(*this, w + 2 * std::int64_t(r), h + 2 * std::int64_t(r)))
    return nullptr;
  // A transparent +0 image gets no light inside (it is added where the image is opaque) nor a
  // halo: the result is the image grown by the halo, transparent throughout.
  if (image->clearThroughout()) {
    if (!(halo > 0))
      return image;
    std::shared_ptr<Media::ResourceBuffer> out =
        makeClearFilterImage(*this, w + 2 * std::int64_t(r), h + 2 * std::int64_t(r), image->format());
    if (out)
      out->setClearOutside({0, 0, 0, 0});
    return out;
  }
  CommonResource& res = commonResource();
  const std::array<float, 4> c = itemColor(color, context);
  // A box of radius r takes 2r + 1 samples, so this divisor makes the first pass a plain mean:
  // 1/51 at the default spread of 25.
  LightConstants k{{c[0], c[1], c[2], c[3]}, r, 1.0f / float(2 * r + 1), {0, 0}};
  if (inner > 0) {
    // The vertical pass goes to a texture of its own, so that the horizontal pass can read it
    // while drawing onto the image.
    auto t = Media::ResourceBuffer::create(image->width(), image->height(), image->format());
    res.constants.update(&k);
    if (backLight.value) {
      res.boxInverseAlphaY.drawSourceConstant(*t, *image, &res.constants, nullptr);
    } else {
      res.boxAlphaY.drawSourceConstant(*t, *image, &res.constants, nullptr);
      // The normal light is halved and the back light is not: at strength 100 and spread 25 the
      // second divisor becomes 0.5 / 51.
      inner *= 0.5;
    }
    k.divive = float(inner / (2 * r + 1));
    res.constants.update(&k);
    res.boxX.drawSourceConstant(*image, *t, &res.constants, blend(19));
  }
  if (!(halo > 0))
    return image;
  // Each pass grows the side it blurs: at spread 25 a 100 x 50 image becomes 100 x 100 here and
  // 150 x 100 in the next texture.
  auto t1 = Media::ResourceBuffer::create(std::uint32_t(w), std::uint32_t(h + 2 * r), image->format());
  // The inner light may have left its own strength in the divisor, so it is set back to a plain
  // mean before the halo's first pass.
  k.divive = 1.0f / float(2 * r + 1);
  res.constants.update(&k);
  res.growAlphaY.drawSourceConstant(*t1, *image, &res.constants, nullptr);
  std::shared_ptr<Media::ResourceBuffer> t2 =
      Media::ResourceBuffer::create(std::uint32_t(w + 2 * r), std::uint32_t(h + 2 * r), image->format());
  k.divive = float(halo / (2 * r + 1));
  res.constants.update(&k);
  res.growX.drawSourceConstant(*t2, *t1, &res.constants, nullptr);
  // The image is drawn last, r pixels in from the corner, so it lies on the halo with its inner
  // light included.
  drawOffset(*t2, *image, -r, -r, 0);
  return t2;
}

GlowFilter::CommonResource::CommonResource()
{
  streak.loadBuiltin(Shader::findBuiltinShader("glowStreak"));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(StreakConstants));
}

void GlowFilter::drawStreak(Media::ResourceBuffer& light, Media::ResourceBuffer& canvas, double length, float back,
                            double angleDegrees, const std::optional<std::array<std::int32_t, 4>>& lit)
{
  // Written as "not above 0" so that a NaN length also draws nothing. A zero length is normal
  // here: ratio 0 gives it for the shortened arms.
  if (!(length > 0) || (lit && Media::isEmptyRect(*lit)))
    return;
  const double lw = light.width(), lh = light.height();
  // There is about one sample per pixel of length, but no more than the light's diagonal and no
  // fewer than 5. A 30 x 40 light with length 500 takes 50 steps of 10 pixels; length 2 takes 5
  // steps of 0.4.
  const int n = std::max(5, int(std::ceil(std::min(std::hypot(lw, lh), length))));
  // Degrees become radians. Angle 0 steps along Y and angle 90 along negative X, which is why the
  // horizontal arms are drawn with 90 added.
  const double theta = angleDegrees * 0.017453292;
  CommonResource& res = commonResource();
  // The offsets are half the size difference, which centres the light on the canvas: 100 on 200
  // pixels gives -50. They may end in a half, as they are not rounded here.
  const StreakConstants k{float((lw - canvas.width()) * 0.5),
                          float((lh - canvas.height()) * 0.5),
                          float(-std::sin(theta) * length / n),
                          float(std::cos(theta) * length / n),
                          back,
                          n,
                          {0, 0}};
  res.constants.update(&k);
  // Without known bounds, light may lie anywhere, so the whole canvas is drawn.
  if (!lit) {
    res.streak.drawSourceConstant(canvas, light, &res.constants, blend(12));
    return;
  }
  // The samples reach n steps forwards and n x back steps backwards (two pixels to spare for the
  // float math); added elsewhere they would add +0.
  const double reachX = std::abs(double(k.stepX)) * n * std::max(1.0f, back) + 2;
  const double reachY = std::abs(double(k.stepY)) * n * std::max(1.0f, back) + 2;
  const auto side = [](double v, std::uint32_t limit) { return std::int32_t(std::clamp<double>(v, 0, double(limit))); };
  // Subtracting the offset turns light pixels into canvas pixels. A lit edge at 10 with offset -50
  // and reach 52 gives 8. Edges are rounded outwards and limited to the canvas while still
  // doubles, before the cast to int.
  const std::array<std::int32_t, 4> box{side(std::floor((*lit)[0] - k.offsetX - reachX), canvas.width()),
                                        side(std::floor((*lit)[1] - k.offsetY - reachY), canvas.height()),
                                        side(std::ceil((*lit)[2] - k.offsetX + reachX), canvas.width()),
                                        side(std::ceil((*lit)[3] - k.offsetY + reachY), canvas.height())};
  if (!Media::isEmptyRect(box))
    res.streak.drawSourceConstant(canvas, light, &res.constants, blend(12), box);
}

std::optional<std::array<std::uint32_t, 2>> GlowFilter::filterResultSize(Render::ObjectContext& context,
                                                                         std::uint32_t width, std::uint32_t height)
{
  // A fixed size stops the growth by the spread but not by the blur. With the defaults 50 and 1, a
  // 100 pixel side becomes 202, or 102 at a fixed size.
  return grown(width, height,
               std::int64_t(keepSize.value ? 0 : roundedValue(spread, context)) +
                   std::max(roundedValue(blurRange, context), 0));
}

std::optional<std::array<std::int32_t, 4>> GlowFilter::filterInputPart(Render::ObjectContext& context, std::uint32_t,
                                                                       std::uint32_t,
                                                                       const std::array<std::int32_t, 4>& part)
{
  const std::int64_t d = roundedValue(spread, context), b = std::max(roundedValue(blurRange, context), 0);
  const std::int64_t at = (keepSize.value ? 0 : d) + b;
  // A streak's samples lie within its length (at most the spread) and a texel for the flooring;
  // the halo's blurs within the spread; the blur after them within its own range.
  return inputPartReached(part, at, at, d + b + 2, d + b + 2);
}

// The bright parts are spread over an empty canvas, either by two blurs or by streaks at several
// angles. The finished canvas is then blurred as a whole, and the image is added last, so it stays
// sharp.
VideoImage GlowFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  BokashiFilter& blurs = bokashi();
  // A shape value outside the list falls back to 0, the plain halo, so the default case of the
  // switch is reached by 6 alone.
  const int form = shape.value >= 1 && shape.value <= 6 ? shape.value : 0;
  // The default strength 40 gives 0.4 x 32 = 12.8 for the streaks, and four times that, 51.2, for
  // the halo.
  float gain = float(clampedValue(strength, context) / 100.0 * 32.0);
  if (form == 0)
    gain *= 4;
  // The light of +0 is +0, coloured or not: it lies where the image is not transparent.
  const std::optional<std::array<std::int32_t, 4>> lit = image->clearOutside();
  VideoImage light = extractBright(*image, float(clampedValue(threshold, context) / 100.0), gain);
  if (!color.none)
    fill(*light, itemColor(color, context), 15);
  if (lit)
    light->setClearOutside(*lit);
  const int d = roundedValue(spread, context);
  const std::int64_t w = image->width(), h = image->height();
  const bool keep = keepSize.value != 0;
  // The canvas has to start out clear, because the halo and the streaks are added to what is
  // already there. It does not yet include the growth by the final blur.
  std::shared_ptr<Media::ResourceBuffer> canvas = makeClearFilterImage(
      *this, keep ? w : w + 2 * std::int64_t(d), keep ? h : h + 2 * std::int64_t(d), image->format());
  if (!canvas)
    return nullptr;
  const double q = clampedValue(ratio, context) / 100.0;
  const double a = angle.getValue(context);
  const float qf = float(q);
  switch (form) {
  case 0: {
    // The spread is split over two blurs in a row, the second working on the first one's result:
    // 51 becomes 25 and then 26. Taking the rest as d - h1 keeps the total right for odd values.
    const int h1 = d / 2;
    VideoImage b1 = blurs.blur(light, h1, 0.0f, 0);
    if (!b1)
      return nullptr;
    drawCentred(*canvas, *b1, 12);
    VideoImage b2 = blurs.blurGrow(b1, d - h1);
    if (!b2)
      return nullptr;
    drawCentred(*canvas, *b2, 12);
    break;
  }
  case 1:
    // Two lines cross at right angles, and the ratio shortens the second. At ratio 0 its length is
    // 0 and a single line is left.
    drawStreak(*light, *canvas, d, 1, a, lit);
    drawStreak(*light, *canvas, q * d, 1, a + 90, lit);
    break;
  case 2:
    // Three directions, 120 degrees apart, each with a backward arm scaled by the ratio: ratio 0
    // leaves three arms, and 100 gives six even ones.
    for (double turn : {0.0, 120.0, -120.0})
      drawStreak(*light, *canvas, d, qf, a + turn, lit);
    break;
  case 3:
    // Four lines, 45 degrees apart, alternate between full length and the length scaled by the
    // ratio.
    drawStreak(*light, *canvas, d, 1, a, lit);
    drawStreak(*light, *canvas, q * d, 1, a + 45, lit);
    drawStreak(*light, *canvas, d, 1, a + 90, lit);
    drawStreak(*light, *canvas, q * d, 1, a - 45, lit);
    break;
  case 4:
    // Five directions, 72 degrees apart. The backward arms fall between the forward ones, so at
    // ratio 100 there are ten arms, 36 degrees apart.
    for (double turn : {0.0, 72.0, 144.0, 216.0, 288.0})
      drawStreak(*light, *canvas, d, qf, a + turn, lit);
    break;
  case 5:
    // Six lines, 30 degrees apart: those at 0, 60 and 120 degrees have the full length, and the
    // three between them are scaled by the ratio.
    for (int i = 0; i < 6; ++i)
      drawStreak(*light, *canvas, i % 2 ? q * d : d, 1, a + 30 * i, lit);
    break;
  default:
    // A single line, level at angle 0, whose length is scaled by the ratio, so ratio 0 shows no
    // streak at all.
    drawStreak(*light, *canvas, q * d, 1, a + 90, lit);
    break;
  }
  // The light has been used up, so its texture can be given back before the last blur needs new
  // ones.
  light.reset();
  const int b = roundedValue(blurRange, context);
  if (b > 0) {
    // The blur returns a larger canvas, which accounts for the blur range in filterResultSize.
    // With a range of 0 the canvas stays as it is.
    canvas = blurs.blurGrow(canvas, b);
    if (!canvas)
      return nullptr;
  }
  if (!lightOnly.value)
    drawCentred(*canvas, *image, 13);
  return canvas;
}

} // namespace Effect
