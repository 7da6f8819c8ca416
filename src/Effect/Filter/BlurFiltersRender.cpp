// What the blur filters draw, and the blur routines.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "Effect/Filter/BlurFilters.h"
#include "Effect/Filter/FilterImage.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/ObjectContext.h"
#include "Resource/FigureImage.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/BuiltinShaders.h"
#include "Shader/PixelShaderList.h"

namespace Effect {

namespace {

Shader::PixelShaderList& sharedShaders() { return Resource::SharedResourceSet::require().shaders(); }

struct BlurConstants {
  std::int32_t width, height, range;
  float divide;
};
struct BorderBlurConstants {
  std::int32_t rangeX, rangeY;
  float divideX, divideY;
};
struct RadialConstants {
  std::int32_t sampleNum;
  float sampleStep;
  float centerX, centerY;
  float offsetX, offsetY;
  float pad[2];
};
struct DirectionalConstants {
  float offsetX, offsetY;
  float stepX, stepY;
  float stepRatio;
  std::int32_t sampleNum;
  float pad[2];
};
struct BokehConstants {
  float offsetX, offsetY;
  float stepX, stepY;
  float ratioX, ratioY;
  std::int32_t sampleNum;
  float pad;
};
struct StepOffset {
  std::int32_t step, offset, pad[2];
};
struct FloatConstant {
  float value, pad[3];
};
// These mirror constant buffers in the shaders, which are laid out in 16-byte registers. The
// asserts pin the total sizes and, for the larger blocks, the member that opens the second
// register; reordering a field without its shader would feed wrong values.
static_assert(sizeof(BlurConstants) == 16 && sizeof(BorderBlurConstants) == 16 && sizeof(FloatConstant) == 16);
static_assert(offsetof(RadialConstants, offsetX) == 16 && sizeof(RadialConstants) == 32);
static_assert(offsetof(DirectionalConstants, stepRatio) == 16 && sizeof(DirectionalConstants) == 32);
static_assert(offsetof(BokehConstants, ratioX) == 16 && sizeof(BokehConstants) == 32 && sizeof(StepOffset) == 16);

// Horizontal and vertical radius of a blur of radius r: aspect above 0 takes from the vertical one,
// below 0 from the horizontal one; a radius below 1 is none.
void splitRadius(int r, double aspect, int& horizontal, int& vertical)
{
  // Results are truncated, not rounded: r = 10 with aspect 0.25 keeps horizontal 10 and gives
  // vertical int(7.5) = 7, and aspect -1 leaves no horizontal blur at all. Clamping the aspect
  // keeps the factor within 0 to 1.
  horizontal = vertical = r;
  if (aspect > 0)
    vertical = int((1.0 - std::min(aspect, 1.0)) * r);
  else if (aspect < 0)
    horizontal = int((1.0 + std::max(aspect, -1.0)) * r);
  horizontal = std::max(horizontal, 0);
  vertical = std::max(vertical, 0);
}

// A new image of the source's size from one pass with a float constant in the shared block.
VideoImage floatPass(Media::PixelShader& shader, Media::ResourceBuffer& source, float value)
{
  Shader::PixelShaderList& list = sharedShaders();
  // The pass draws over the whole target, so its old contents need no clearing.
  std::shared_ptr<Media::ResourceBuffer> out = Media::ResourceBuffer::create(
      source.width(), source.height(), source.format(), Media::ResourceBuffer::Contents::Overwritten);
  const FloatConstant k{value, {0, 0, 0}};
  list.smallConstants.update(&k);
  shader.drawSourceConstant(*out, source, &list.smallConstants, nullptr);
  return out;
}

} // namespace

BokashiFilter::CommonResource::CommonResource()
{
  // Both tables are indexed by edge mode and then axis (0 horizontal, 1 vertical), the same order
  // boxPass uses; a swapped entry would blur the wrong way without any error.
  static const char* const pixelNames[3][2] = {{"boxBlurGrowX", "boxBlurGrowY"},
                                               {"boxBlurTransparentX", "boxBlurTransparentY"},
                                               {"boxBlurClampX", "boxBlurClampY"}};
  static const char* const computeNames[3][2] = {{"runningSumGrowX", "runningSumGrowY"},
                                                 {"runningSumTransparentX", "runningSumTransparentY"},
                                                 {"runningSumClampX", "runningSumClampY"}};
  for (int mode = 0; mode < 3; ++mode)
    for (int axis = 0; axis < 2; ++axis) {
      pixel[mode][axis].loadBuiltin(Shader::findBuiltinShader(pixelNames[mode][axis]));
      compute[mode][axis].loadBuiltin(Shader::findBuiltinShader(computeNames[mode][axis]));
    }
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(BlurConstants));
}

VideoImage BokashiFilter::boxPass(VideoImage source, int axis, int radius, int mode, bool compute)
{
  // A null source or a zero radius passes straight through, so blur can chain its four passes
  // unchecked: a pass that failed makes the later ones return null too.
  if (!source || radius <= 0)
    return source;
  // Only the blurred axis grows, by the radius on both sides: in mode 0 a horizontal pass of
  // radius 3 turns a width of 100 into 106 and leaves the height.
  const std::int64_t grow = mode == 0 ? 2 * std::int64_t(radius) : 0;
  const std::int64_t width = source->width() + (axis == 0 ? grow : 0);
  const std::int64_t height = source->height() + (axis == 1 ? grow : 0);
  // A source that says it is transparent +0 throughout blurs to the same.
  if (source->clearThroughout()) {
    std::shared_ptr<Media::ResourceBuffer> out = makeClearFilterImage(*this, width, height, source->format());
    // The empty rectangle records that no pixel of the result is lit, so what comes after can skip
    // its work as well.
    if (out)
      out->setClearOutside({0, 0, 0, 0});
    return out;
  }
  std::shared_ptr<Media::ResourceBuffer> out = makeFilterImage(*this, width, height, source->format(), true);
  if (!out)
    return nullptr;
  CommonResource& res = commonResource();
  // The box spans the pixel and radius neighbours on each side: radius 2 means 5 taps, each
  // weighted 0.2.
  const BlurConstants k{std::int32_t(width), std::int32_t(height), radius, 1.0f / float(2 * radius + 1)};
  res.constants.update(&k);
  if (!compute) {
    res.pixel[mode][axis].drawSourceConstant(*out, *source, &res.constants, nullptr);
    return out;
  }
  Media::Direct3DService& d3d = Media::Direct3DService::require();
  // The compute path binds by hand what drawSourceConstant is handed in the pixel path: source,
  // target and constants, all in slot 0.
  d3d.setPixelShaderResource(0, source->getShaderResourceView());
  d3d.setComputeUav(0, *out);
  res.constants.bind(0);
  // One destination row (horizontal) or column (vertical) per invocation, 64 per group.
  const std::uint32_t lines = std::uint32_t(axis == 0 ? height : width);
  // Rounded up so that the last lines get a group too: 1080 lines need 17 groups, whose 1088
  // invocations leave 8 beyond the image.
  res.compute[mode][axis].dispatch((lines + 63) / 64, 1, 1);
  // The next pass reads this target as its source. Direct3D 11 does not allow a resource to be
  // bound for reading and writing at once, so the bindings are released first.
  d3d.clearPixelShaderResources(0, 1);
  d3d.unbindRenderTargets();
  return out;
}

VideoImage BokashiFilter::blur(VideoImage image, int radius, float aspect, int mode, Path path)
{
  if (!image || radius <= 0)
    return image;
  // The mode indexes the shader tables, so it must stay within 0 to 2.
  mode = std::clamp(mode, 0, 2);
  int rh = 0, rv = 0;
  splitRadius(radius, aspect, rh, rv);
  // Tests the final size before any pass is drawn. The two boxes per axis together grow by exactly
  // twice the radius, so no pass in between is larger than this.
  if (mode == 0 &&
      !filterImageFits(*this, image->width() + 2 * std::int64_t(rh), image->height() + 2 * std::int64_t(rv)))
    return nullptr;
  // Automatic switches on the sum: radii 2 and 2 make 4 and stay with the pixel shaders, 3 and 2
  // make 5 and take the running sums. Path::Pixel and Path::Compute ignore the sum.
  const bool compute = path == Path::Compute || (path == Path::Automatic && rv + rh > pixelPassLimit);
  // Two boxes per axis, ceil(r / 2) then floor(r / 2): a tent of radius r.
  image = boxPass(std::move(image), 1, rv - rv / 2, mode, compute);
  image = boxPass(std::move(image), 0, rh - rh / 2, mode, compute);
  // For a radius of 5 the boxes are 3 and then 2, which add up to 5 and grow the image by 10, as
  // filterResultSize promises. With a radius of 1 this second box is 0 and the pass is skipped.
  image = boxPass(std::move(image), 1, rv / 2, mode, compute);
  return boxPass(std::move(image), 0, rh / 2, mode, compute);
}

VideoImage BokashiFilter::blurGrow(VideoImage image, int radius)
{
  if (!image || radius <= 0)
    return image;
  if (!filterImageFits(*this, image->width() + 2 * std::int64_t(radius), image->height() + 2 * std::int64_t(radius)))
    return nullptr;
  // Both axes use the same radius here, so the sum is twice it: radius 2 still takes the pixel
  // shaders, 3 the running sums.
  const bool compute = 2 * radius > pixelPassLimit;
  image = boxPass(std::move(image), 1, radius, 0, compute);
  return boxPass(std::move(image), 0, radius, 0, compute);
}

VideoImage BokashiFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const int r = roundedValue(range, context);
  const float a = float(clampedValue(aspect, context) * 0.01);
  // A fixed size uses the clamped edges, so the border does not fade; otherwise the image grows
  // over transparent surroundings.
  const int mode = keepSize.value ? 2 : 0;
  const int s = roundedValue(light, context);
  if (s <= 0)
    return blur(std::move(image), r, a, mode);
  // Light mode: blurred as e^(rgb x base + 1), so bright pixels dominate.
  Shader::PixelShaderList& list = sharedShaders();
  // At strength 20 the base is 0.15 x 20 + 1 = 4. The decode at the end gets 1 / 4, the inverse of
  // the same number; the two have to stay paired or the colours shift.
  const float base = 0.15f * float(s) + 1.0f;
  VideoImage encoded = floatPass(list.expEncode, *image, base);
  // Gives up this reference before the blur allocates its own images, so the input is not held
  // longer than needed.
  image.reset();
  VideoImage blurred = blur(std::move(encoded), r, a, mode);
  if (!blurred)
    return nullptr;
  return floatPass(list.logDecode, *blurred, 1.0f / base);
}

// filterResultSize and filterInputPart use this to foretell what filterVideo draws. The float cast
// matters because splitRadius truncates: a product just under 7 gives 6, and the announced size
// would then differ from the real one by two pixels.
void BokashiFilter::radii(const Render::ObjectContext& context, int& horizontal, int& vertical) const
{
  // As filterVideo splits them (the aspect as a float).
  splitRadius(roundedValue(range, context), float(clampedValue(aspect, context) * 0.01), horizontal, vertical);
}

std::optional<std::array<std::uint32_t, 2>> BokashiFilter::filterResultSize(Render::ObjectContext& context,
                                                                            std::uint32_t width, std::uint32_t height)
{
  if (keepSize.value)
    return std::array<std::uint32_t, 2>{width, height};
  int h = 0, v = 0;
  radii(context, h, v);
  // Radii of 5 and 3 announce a 100 x 50 image as 110 x 56. This only calculates; whether that
  // size can be made is tested in blur.
  return std::array<std::uint32_t, 2>{std::uint32_t(width + 2 * std::int64_t(h)),
                                      std::uint32_t(height + 2 * std::int64_t(v))};
}

std::optional<std::array<std::int32_t, 4>> BokashiFilter::filterInputPart(Render::ObjectContext& context, std::uint32_t,
                                                                          std::uint32_t,
                                                                          const std::array<std::int32_t, 4>& part)
{
  // Each pixel reads at most that far on either axis (clamped at the edges at a fixed size); the
  // light mode's steps before and after are pixel by pixel.
  int h = 0, v = 0;
  radii(context, h, v);
  // A grown result begins h pixels left of the input and v above it, so its part has to be shifted
  // by that as well as widened by the reach. At a fixed size both share their origin and only the
  // reach counts.
  return keepSize.value ? inputPartReached(part, 0, 0, h, v) : inputPartReached(part, h, v, h, v);
}

BorderBlurFilter::CommonResource::CommonResource()
{
  edgeFade.loadBuiltin(Shader::findBuiltinShader("borderBlurFade"));
  alphaSumY.loadBuiltin(Shader::findBuiltinShader("borderBlurAlphaY"));
  alphaSumX.loadBuiltin(Shader::findBuiltinShader("borderBlurAlphaX"));
  alphaCombine.loadBuiltin(Shader::findBuiltinShader("borderBlurCombine"));
}

VideoImage BorderBlurFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  int h = 0, v = 0;
  splitRadius(roundedValue(range, context), clampedValue(aspect, context) * 0.01, h, v);
  // Without a radius the fade has nothing to do and the image itself goes back. The transparency
  // variant still runs its passes then, with boxes of a single pixel.
  if (!alphaBorder.value && h <= 0 && v <= 0)
    return image;
  CommonResource& res = commonResource();
  Shader::PixelShaderList& list = sharedShaders();
  const BorderBlurConstants k{h, v, 1.0f / float(2 * h + 1), 1.0f / float(2 * v + 1)};
  list.smallConstants.update(&k);
  const std::uint32_t width = image->width(), height = image->height(), format = image->format();
  std::shared_ptr<Media::ResourceBuffer> out =
      Media::ResourceBuffer::create(width, height, format, Media::ResourceBuffer::Contents::Overwritten);
  if (!alphaBorder.value) {
    // The fade needs one pass over the image; only the variant below makes intermediate images.
    res.edgeFade.drawSourceConstant(*out, *image, &list.smallConstants, nullptr);
    return out;
  }
  auto alphaY = Media::ResourceBuffer::create(width, height, format, Media::ResourceBuffer::Contents::Overwritten);
  // The sums run in two steps, vertical and then horizontal over the first result, which costs far
  // fewer reads than one pass over the full box. The original image has to survive both, because
  // the combining pass reads it together with the finished sums.
  res.alphaSumY.drawSourceConstant(*alphaY, *image, &list.smallConstants, nullptr);
  auto alphaX = Media::ResourceBuffer::create(width, height, format, Media::ResourceBuffer::Contents::Overwritten);
  res.alphaSumX.drawSourceConstant(*alphaX, *alphaY, &list.smallConstants, nullptr);
  alphaY.reset();
  res.alphaCombine.drawTwoSources(*out, *image, *alphaX, nullptr);
  return out;
}

BlurFilter::CommonResource::CommonResource()
{
  radial.loadBuiltin(Shader::findBuiltinShader("radialBlur"));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(RadialConstants));
}

// Pure calculation without drawing, so filterVideo can learn the result's size and ask which part
// of it is seen before the blur starts.
BlurFilter::Radial BlurFilter::radialPlace(std::uint32_t width, std::uint32_t height, double strength, double centerX,
                                           double centerY, bool keep)
{
  Radial r;
  // 100 or more would zoom without bound.
  r.strength = std::min(strength, 99.0);
  const std::int64_t w = width, h = height;
  r.centerX = 0.5 * double(w) + centerX;
  r.centerY = 0.5 * double(h) + centerY;
  // Strength 20 gives a zoom of 1.25, 50 gives 2, and the cap of 99 gives 100.
  const double z = r.zoom = 100.0 / (100.0 - r.strength);
  const double cx = r.centerX, cy = r.centerY;
  // The image's edges are zoomed away from the centre: at width 200, centre 100 and zoom 1.25 they
  // go to -25 and 225. The min with 0 and the max with the size keep the whole input inside the
  // result when the centre lies beyond an edge, where zooming would pull the near edge inwards.
  std::int64_t left = std::min<std::int64_t>(0, std::int64_t(cx - z * cx - 0.5));
  std::int64_t top = std::min<std::int64_t>(0, std::int64_t(cy - z * cy - 0.5));
  std::int64_t right = std::max<std::int64_t>(w, std::int64_t(cx - (cx - double(w)) * z + 0.5));
  std::int64_t bottom = std::max<std::int64_t>(h, std::int64_t(cy - (cy - double(h)) * z + 0.5));
  const std::int64_t gx = std::max(std::abs(left), std::abs(right - w));
  const std::int64_t gy = std::max(std::abs(top), std::abs(bottom - h));
  // The count follows the longest growth, at least 10 samples: growth of 25 and 13 pixels gives
  // int(28.2) = 28. It is worked out before the edges are reset for a fixed size, so both variants
  // sample equally finely.
  r.samples = std::max(10, int(std::hypot(double(std::min(gx, w)), double(std::min(gy, h)))));
  if (keep) {
    left = top = 0;
    right = w;
    bottom = h;
  } else {
    constexpr std::int64_t limit = Media::ResourceBuffer::maxSide;
    // Only the right and bottom edges give way when the result would be too large; left and top
    // stay, so the sampling offset remains valid.
    right = std::min(right, left + limit);
    bottom = std::min(bottom, top + limit);
    // Uneven growth moves the middle of the image, and the shift makes up for it. At width 200
    // with the centre at 150 and zoom 1.25 the edges are -38 and 213: (13 - 38) / 2 = -12.5, so
    // the shift is 12.5. At a fixed size it stays 0.
    r.shiftX = -float(double((right - w) + left) / 2.0);
    r.shiftY = -float(double((bottom - h) + top) / 2.0);
  }
  r.left = left;
  r.top = top;
  r.width = right - left;
  r.height = bottom - top;
  return r;
}

VideoImage BlurFilter::radialBlur(const VideoImage& image, float& shiftX, float& shiftY, double strength,
                                  double centerX, double centerY, bool keep)
{
  if (!image)
    return image;
  // Written as a negation so that NaN also ends here. The caller gets a copy, not the input
  // itself.
  if (!(strength > 0))
    return image->clone();
  const Radial place = radialPlace(image->width(), image->height(), strength, centerX, centerY, keep);
  // Added to the caller's values, which therefore have to be initialized.
  shiftX += place.shiftX;
  shiftY += place.shiftY;
  return radialBlur(image, place, std::nullopt);
}

VideoImage BlurFilter::radialBlur(const VideoImage& image, const Radial& place,
                                  const std::optional<std::array<std::int32_t, 4>>& seen)
{
  if (!image)
    return image;
  const std::int64_t outWidth = place.width, outHeight = place.height;
  const double z = place.zoom, cx = place.centerX, cy = place.centerY;
  // A source transparent outside a part of it lights only the pixels whose line towards the centre
  // meets that part: those that part zoomed from the centre by 1 to z covers (with two pixels to
  // spare for the shader's float math). The others stay transparent without their samples.
  const std::optional<std::array<std::int32_t, 4>> inside = image->clearOutside();
  // The box holds the result pixels to be drawn, with its right and bottom ends exclusive. It
  // starts as the whole result and is only narrowed from here on.
  std::array<std::int32_t, 4> box{0, 0, std::int32_t(outWidth), std::int32_t(outHeight)};
  if (inside) {
    const auto [x0, y0, x1, y1] = *inside;
    if (x0 >= x1 || y0 >= y1) {
      box = {0, 0, 0, 0};
    } else {
      const auto span = [&](double a0, double a1, double c, double shift, std::int64_t side, std::int32_t& b0,
                            std::int32_t& b1) {
        // Covers the part both unzoomed and fully zoomed, then moves it into result pixels. With
        // centre 100, zoom 1.25 and left -25, a part from 120 to 140 gives 144.5 and 174.5, and
        // after rounding and the spare pixels a box from 142 to 177.
        const double lo = std::min(a0, c + (a0 - c) * z) - shift - 0.5;
        const double hi = std::max(a1, c + (a1 - c) * z) - shift - 0.5;
        b0 = std::int32_t(std::clamp<double>(std::floor(lo) - 2, 0, double(side)));
        b1 = std::int32_t(std::clamp<double>(std::ceil(hi) + 2, 0, double(side)));
      };
      span(x0, x1, cx, double(place.left), outWidth, box[0], box[2]);
      span(y0, y1, cy, double(place.top), outHeight, box[1], box[3]);
    }
  }
  // Pixels that cannot be seen are not worked out either.
  if (seen) {
    // Intersects the two rectangles. One that ends up empty may have its ends reversed, so it is
    // set to zeros, a form the code below can record as it is.
    box = {std::max(box[0], (*seen)[0]), std::max(box[1], (*seen)[1]), std::min(box[2], (*seen)[2]),
           std::min(box[3], (*seen)[3])};
    if (Media::isEmptyRect(box))
      box = {0, 0, 0, 0};
  }
  // If the box misses any pixel, the draw leaves that pixel alone, so the target must start out
  // cleared. Only a box that covers everything can do without.
  const bool whole = box[0] == 0 && box[1] == 0 && box[2] == outWidth && box[3] == outHeight;
  std::shared_ptr<Media::ResourceBuffer> out = whole
                                                   ? makeFilterImage(*this, outWidth, outHeight, image->format(), true)
                                                   : makeClearFilterImage(*this, outWidth, outHeight, image->format());
  if (!out)
    return nullptr;
  // With an empty box the cleared image is already the result.
  if (!Media::isEmptyRect(box)) {
    CommonResource& res = commonResource();
    const int n = place.samples;
    // The samples share the strength between them: strength 20 over 28 samples steps by 0.2 / 28,
    // about 0.007. The centre is in input pixels, and left and top lead from result pixels to
    // input pixels.
    const RadialConstants c{
        n, float(place.strength * 0.01 / n), float(cx), float(cy), float(place.left), float(place.top), {0, 0}};
    res.constants.update(&c);
    if (whole)
      res.radial.drawSourceConstant(*out, *image, &res.constants, nullptr);
    else
      res.radial.drawSourceConstant(*out, *image, &res.constants, nullptr, box);
  }
  // Outside the box the result is transparent +0.
  if (inside || !whole)
    out->setClearOutside(box);
  return out;
}

VideoImage BlurFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const double strength = clampedValue(range, context);
  if (!(strength > 0))
    return image->clone();
  const Radial place =
      radialPlace(image->width(), image->height(), strength, x.getValue(context), y.getValue(context), keepSize.value);
  // The centre is moved before seenPart is called below, so the context it works from already fits
  // the result's size and not the input's.
  context.view.centerX += place.shiftX;
  context.view.centerY += place.shiftY;
  return radialBlur(image, place, context.seenPart(*this, std::uint32_t(place.width), std::uint32_t(place.height)));
}

BlurDirectionFilter::CommonResource::CommonResource()
{
  directional.loadBuiltin(Shader::findBuiltinShader("directionalBlur"));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(DirectionalConstants));
}

VideoImage BlurDirectionFilter::directionalBlur(VideoImage image, double length, double angleDegrees, float ratio,
                                                bool keep)
{
  if (!image)
    return image;
  if (!(length > 0))
    return image->clone();
  const double theta = angleDegrees * 0.017453292;
  // Angle 0 points along y and 90 along negative x, with the blur's length as the vector's length.
  const double vx = -std::sin(theta) * length, vy = std::cos(theta) * length;
  const std::int64_t w = image->width(), h = image->height();
  // Both sides grow by the same whole number of pixels, which keeps the image in the middle:
  // length 20 at angle 50 is about (-15.3, 12.9), so the width gains 32 and the height 26.
  const std::int64_t ow = keep ? w : w + 2 * std::int64_t(std::ceil(std::fabs(vx)));
  const std::int64_t oh = keep ? h : h + 2 * std::int64_t(std::ceil(std::fabs(vy)));
  // About one sample per pixel of length, at least 5 and no more than the image's diagonal calls
  // for: length 1000 on a 30 x 40 image takes 50 samples, each 20 pixels apart.
  const int n = std::max(5, int(std::ceil(std::min(length, std::hypot(double(w), double(h))))));
  const DirectionalConstants c{
      float(double(w - ow) / 2.0), float(double(h - oh) / 2.0), float(vx / n), float(vy / n), ratio, n, {0, 0}};
  // A source transparent +0 outside a part of it blurs to +0 beyond the samples' reach of that
  // part (n steps forwards, n x ratio backwards, two pixels to spare for the float math).
  const std::optional<std::array<std::int32_t, 4>> inside = image->clearOutside();
  std::optional<std::array<std::int32_t, 4>> box;
  if (inside) {
    // The larger of the two directions counts for both sides, so a ratio below 1 gives a box
    // somewhat larger than needed, never too small.
    const double reach = n * std::max(1.0f, std::abs(ratio));
    const double rx = std::abs(double(c.stepX)) * reach + 2, ry = std::abs(double(c.stepY)) * reach + 2;
    const auto side = [](double v, std::int64_t limit) {
      return std::int32_t(std::clamp<double>(v, 0, double(limit)));
    };
    // Subtracting the offset turns input pixels into result pixels. With offset -16 and a reach of
    // 15.3 + 2, a part from 50 to 60 becomes a box from 48 to 94.
    box = {side(std::floor((*inside)[0] - c.offsetX - rx), ow), side(std::floor((*inside)[1] - c.offsetY - ry), oh),
           side(std::ceil((*inside)[2] - c.offsetX + rx), ow), side(std::ceil((*inside)[3] - c.offsetY + ry), oh)};
    // An empty part would have been widened by the reach into a box with pixels in it, so it is
    // put back to empty.
    if (Media::isEmptyRect(*inside))
      box = std::array<std::int32_t, 4>{0, 0, 0, 0};
  }
  // With a box the draw covers only that rectangle, and the rest has to be cleared beforehand.
  std::shared_ptr<Media::ResourceBuffer> out = box ? makeClearFilterImage(*this, ow, oh, image->format())
                                                   : makeFilterImage(*this, ow, oh, image->format(), true);
  if (!out)
    return nullptr;
  CommonResource& res = commonResource();
  res.constants.update(&c);
  if (!box)
    res.directional.drawSourceConstant(*out, *image, &res.constants, nullptr);
  else if (!Media::isEmptyRect(*box))
    res.directional.drawSourceConstant(*out, *image, &res.constants, nullptr, *box);
  if (box)
    out->setClearOutside(*box);
  return out;
}

VideoImage BlurDirectionFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  // Ratio 1 makes the backward samples reach as far as the forward ones.
  return directionalBlur(std::move(image), clampedValue(range, context), angle.getValue(context), 1.0f, keepSize.value);
}

BokehFilter::CommonResource::CommonResource()
{
  grow.loadBuiltin(Shader::findBuiltinShader("bokehGrow"));
  keep.loadBuiltin(Shader::findBuiltinShader("bokehKeep"));
  reduced.loadBuiltin(Shader::findBuiltinShader("bokehReduced"));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(BokehConstants));
}

VideoImage BokehFilter::lensBlur(VideoImage image, int shapeIndex, int radius, bool keep)
{
  if (!image || radius <= 0)
    return image;
  const std::int64_t w = image->width(), h = image->height();
  const std::int64_t ow = keep ? w : w + 2 * std::int64_t(radius);
  const std::int64_t oh = keep ? h : h + 2 * std::int64_t(radius);
  // Tested before the mask and the reduced images are made, so a refused size costs nothing.
  if (!filterImageFits(*this, ow, oh))
    return nullptr;
  const int k = 2 * radius + 1;
  // Large kernels: the image reduced by t, the mask n cells a side.
  const int t = k > directLimit ? k / (directLimit + 1) + 1 : 1;
  // Radius 100 gives k = 201, t = 201 / 80 + 1 = 3 and n = 204 / 3 = 68. The integer division
  // makes n x t exceed k slightly, so the reduced mask still spans the kernel.
  const int n = t > 1 ? (t + k) / t : k;
  // The background figure takes the scene's size: a scene of the mask's size keeps it a square.
  std::shared_ptr<Media::ResourceBuffer> mask =
      Resource::createFigureMask(shapeIndex, {std::uint32_t(n), std::uint32_t(n)}, std::uint32_t(n), std::uint32_t(n));
  // Without a mask for this shape the image goes back unblurred, which is not the same as the null
  // for a size that cannot be made.
  if (!mask)
    return image;
  std::shared_ptr<Media::ResourceBuffer> out = makeFilterImage(*this, ow, oh, image->format(), true);
  if (!out)
    return nullptr;
  CommonResource& res = commonResource();
  Shader::PixelShaderList& list = sharedShaders();
  BokehConstants c{0, 0, 0, 0, 0, 0, n, 0};
  if (t == 1) {
    // Cell (i, j) of the mask reads texel (x + offset.x + i, y + offset.y - 1 - j).
    c.offsetX = float(double(w - k - ow) / 2.0);
    // With radius 2 and a side of 100 grown to 104, the offsets are -4.5 and 0.5. From a pixel
    // centre at 0.5, cells 0 to 4 reach texels -4 to 0 on x and 0 down to -4 on y, both centred on
    // -2, where the first result pixel lies.
    c.offsetY = float(double(h + k - oh) / 2.0);
    res.constants.update(&c);
    // The draw with two sources is handed no constants, so they have to be bound before it.
    res.constants.bind(0);
    (keep ? res.keep : res.grow).drawTwoSources(*out, *image, *mask, nullptr);
    return out;
  }
  // Two averaging passes of t texels, the edges clamped.
  const StepOffset so{t, 0, {0, 0}};
  list.smallConstants.update(&so);
  const std::uint32_t ut = std::uint32_t(t);
  // Rounded up so that a last incomplete strip gets its own row: 1080 rows reduced by 7 make 155,
  // which stand for 1085.
  auto tall = Media::ResourceBuffer::create(image->width(), (image->height() + ut - 1) / ut, image->format(),
                                            Media::ResourceBuffer::Contents::Overwritten);
  list.boxAverageY.drawSourceConstant(*tall, *image, &list.smallConstants, nullptr);
  // The full-size image has served its purpose and is let go before more are allocated; its format
  // is taken from tall from here on.
  image.reset();
  auto small = Media::ResourceBuffer::create((tall->width() + ut - 1) / ut, tall->height(), tall->format(),
                                             Media::ResourceBuffer::Contents::Overwritten);
  list.boxAverageX.drawSourceConstant(*small, *tall, &list.smallConstants, nullptr);
  tall.reset();
  // Texture coordinates over the reduced image's extent in source pixels, which exceeds the
  // source by less than t when its size is not a multiple of t.
  const double sw = double(small->width()) * t, sh = double(small->height()) * t;
  // Half the size difference: minus the radius when the image grows, 0 at a fixed size.
  const double u = double(w - ow) / 2.0, v = double(h - oh) / 2.0;
  c.ratioX = float(1.0 / sw);
  c.ratioY = float(1.0 / sh);
  // One mask cell moves by t source pixels, which is exactly one texel of the reduced image.
  c.stepX = float(t / sw);
  c.stepY = float(t / sh);
  // Centres the mask on the pixel: with n = 41 the x cells start 20 steps before it. On y the
  // start is 21 steps after it, because rows count down from one below the offset as in the direct
  // case, so they run from +20 to -20.
  c.offsetX = float(u / sw - (t / sw) * (n - 1) / 2.0);
  c.offsetY = float((t / sh) * (n + 1) / 2.0 + v / sh);
  res.constants.update(&c);
  res.constants.bind(0);
  Shader::SamplerStateList& samplers = Resource::SharedResourceSet::require().samplers();
  // A fixed size uses another sampler than a growing image. It stays bound after the draw, so
  // sampler 0 is put back for the draws that follow.
  samplers.get(keep ? 1 : 0)->bind();
  res.reduced.drawTwoSources(*out, *small, *mask, nullptr);
  samplers.get(0)->bind();
  return out;
}

VideoImage BokehFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  // Blurred as e^(rgb x base + 1), so bright pixels dominate, at every strength.
  Shader::PixelShaderList& list = sharedShaders();
  // Not rounded, and used even at strength 0: the default of 32 gives 32 x 0.15 + 1 = 5.8, and 0
  // gives 1, which still favours bright pixels.
  const float base = float(clampedValue(light, context) * 0.15 + 1.0);
  VideoImage encoded = floatPass(list.expEncode, *image, base);
  image.reset();
  // For radius 0 lensBlur returns the encoded image as it is; the decode below then undoes the
  // encoding, so the picture comes out unblurred apart from rounding.
  VideoImage blurred = lensBlur(std::move(encoded), shape.value, roundedValue(range, context), keepSize.value);
  if (!blurred)
    return nullptr;
  return floatPass(list.logDecode, *blurred, 1.0f / base);
}

} // namespace Effect
