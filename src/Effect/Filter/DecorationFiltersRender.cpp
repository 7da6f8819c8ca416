// What the decoration filters draw.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "Cache/CacheService.h"
#include "Cache/VramCache.h"
#include "Effect/Filter/DecorationFilters.h"
#include "Effect/Filter/FilterImage.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/BlendStateList.h"
#include "Shader/BuiltinShaders.h"
#include "Shader/PipelineStates.h"
#include "Shader/PixelShaderList.h"

namespace Effect {

namespace {

// Draws a border around an image, or a bevel on it, with pixel shaders. The border takes one of
// two routes by its rounded width: up to directLimit the shader reads the image itself, beyond it
// a reduced copy, and the image is then laid over the result. The size, input-part and in-place
// queries work from the same rounded width and limit as filterVideo, so a change to one has to
// reach the others. Constants are updated shortly before the draw that reads them; reduceImage and
// the final copy share smallConstants.
Resource::SharedResourceSet& shared() { return Resource::SharedResourceSet::require(); }

// Holds two kinds of unit. The direct route gives offset in pixels and leaves step and ratio at
// zero; the reduced route gives all three as fractions of the image's sides.
struct BorderConstants {
  float color[4];
  float offsetX, offsetY;
  float stepX, stepY;
  float ratioX, ratioY;
  std::int32_t range;
  float inverseRange;
  float limit;
  float pad[3];
};
static_assert(offsetof(BorderConstants, range) == 40 && offsetof(BorderConstants, limit) == 48);
static_assert(sizeof(BorderConstants) == 64);
struct BevelConstants {
  float stepX, stepY;
  float depth;
  std::int32_t sampleNum;
};
struct StepOffset {
  std::int32_t step, offset, pad0, pad1;
};
struct IntOffset {
  std::int32_t x, y, pad0, pad1;
};
static_assert(sizeof(BevelConstants) == 16 && sizeof(StepOffset) == 16 && sizeof(IntOffset) == 16);

// The image reduced by m in each direction: the mean of m texels, vertically then horizontally.
std::shared_ptr<Media::ResourceBuffer> reduceImage(Media::ResourceBuffer& image, std::uint32_t m)
{
  Shader::PixelShaderList& list = shared().shaders();
  // One update serves both passes, so nothing may write smallConstants between them. Sides round
  // up to keep the last partial block: 100 texels at m = 3 become 34.
  const StepOffset k{std::int32_t(m), 0, 0, 0};
  list.smallConstants.update(&k);
  auto tall = Media::ResourceBuffer::create(image.width(), (image.height() + m - 1) / m, image.format(),
                                            Media::ResourceBuffer::Contents::Overwritten);
  list.boxAverageY.drawSourceConstant(*tall, image, &list.smallConstants, nullptr);
  std::shared_ptr<Media::ResourceBuffer> out = Media::ResourceBuffer::create(
      (image.width() + m - 1) / m, tall->height(), image.format(), Media::ResourceBuffer::Contents::Overwritten);
  list.boxAverageX.drawSourceConstant(*out, *tall, &list.smallConstants, nullptr);
  return out;
}

// The still of the pattern file, or none.
std::shared_ptr<Media::ResourceBuffer> patternOf(const EffectItemMediaFile& item)
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  if (item.path.empty() || !caches)
    return nullptr;
  return caches->getVramCache().getImageResource(item.path);
}

} // namespace

BorderFilter::CommonResource::CommonResource()
{
  color.loadBuiltin(Shader::findBuiltinShader("borderColor"));
  colorReduced.loadBuiltin(Shader::findBuiltinShader("borderColorReduced"));
  pattern.loadBuiltin(Shader::findBuiltinShader("borderPattern"));
  patternReduced.loadBuiltin(Shader::findBuiltinShader("borderPatternReduced"));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(BorderConstants));
}

void BorderFilter::preInputVideo(Render::ObjectContext&)
{
  // Asks early for the path that patternOf looks up during filterVideo.
  Cache::CacheService* caches = Cache::CacheService::Get();
  if (caches && !patternImage.path.empty())
    caches->getVramCache().prefetchImageResource(patternImage.path);
}

std::optional<std::array<std::uint32_t, 2>> BorderFilter::filterResultSize(Render::ObjectContext& context,
                                                                           std::uint32_t width, std::uint32_t height)
{
  const int a = roundedValue(size, context);
  if (a <= 0)
    return std::array<std::uint32_t, 2>{width, height};
  return std::array<std::uint32_t, 2>{std::uint32_t(width + 2 * std::int64_t(a)),
                                      std::uint32_t(height + 2 * std::int64_t(a))};
}

std::optional<std::array<std::int32_t, 4>> BorderFilter::filterInputPart(Render::ObjectContext& context,
                                                                         std::uint32_t width, std::uint32_t height,
                                                                         const std::array<std::int32_t, 4>& part)
{
  // The part is in output pixels, which lie a further right and down than the input's. With a =
  // 10, output columns 50 to 60 need input columns 29 to 61: less 10 for the shift, then 11 of
  // reach each way.
  const int a = roundedValue(size, context);
  if (a <= 0)
    return part;
  if (a <= directLimit)
    return inputPartReached(part, a, a, std::int64_t(a) + 1, std::int64_t(a) + 1);
  // reach divides by the side, so an empty image has to leave first.
  if (width == 0 || height == 0)
    return part;
  // The reduced taps reach their span, widened by the texels they read bilinearly and the blocks
  // those average; the reduced image covers its sides rounded up to whole blocks, which stretches
  // the places read by up to m - 1 pixels an image's side.
  const std::int64_t m = a / directLimit + 1, span = (m - 1) * 2 + a;
  // With a = 50, m = 3 and a side of 100, span is 54 and the reach is 54 + 6 + 2 + ceil(5.1) = 68.
  const auto reach = [&](std::uint32_t side) {
    return span + 2 * m + 2 + std::int64_t(std::ceil(double(m - 1) * double(side + 2 * a + span + 1) / side));
  };
  return inputPartReached(part, a, a, reach(width), reach(height));
}

bool BorderFilter::filtersInPlace(Render::ObjectContext& context)
{
  // Goes by the path alone, so a pattern that fails to load still counts as one.
  return patternImage.path.empty() && roundedValue(size, context) <= directLimit;
}

VideoImage BorderFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const int a = roundedValue(size, context);
  if (a <= 0)
    return image;
  const std::int64_t w = image->width(), h = image->height();
  std::shared_ptr<Media::ResourceBuffer> out =
      makeFilterImage(*this, w + 2 * std::int64_t(a), h + 2 * std::int64_t(a), image->format());
  if (!out)
    return nullptr;
  // Where no alpha lies within the border's reach the border is +0: a transparent +0 image has
  // none, and one transparent outside a part has it only around that part (two pixels to spare).
  const std::optional<std::array<std::int32_t, 4>> inside = image->clearOutside();
  if (image->clearThroughout()) {
    // The enlarged image is returned even with nothing in it, so that the size agrees with
    // filterResultSize.
    out->setClearOutside({0, 0, 0, 0});
    return out;
  }
  std::optional<std::array<std::int32_t, 4>> reach;
  if (inside) {
    const auto side = [](std::int64_t v, std::uint32_t limit) {
      return std::int32_t(std::clamp<std::int64_t>(v, 0, limit));
    };
    // Input pixel v lands at v + a and its border spans a to either side, hence no shift at the
    // left and 2 * a at the right. With a = 10, columns 40 to 60 give 38 to 82.
    reach = {side(std::int64_t((*inside)[0]) - 2, out->width()), side(std::int64_t((*inside)[1]) - 2, out->height()),
             side(std::int64_t((*inside)[2]) + 2 * a + 2, out->width()),
             side(std::int64_t((*inside)[3]) + 2 * a + 2, out->height())};
  }
  // Null without a path or a cache; the border is then drawn in plain colour.
  const std::shared_ptr<Media::ResourceBuffer> tile = patternOf(patternImage);
  const std::array<float, 4> c = borderColor.getColor(context);
  const int b = roundedValue(softness, context);
  CommonResource& res = commonResource();
  BorderConstants k{{c[0], c[1], c[2], c[3]}, 0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}};
  if (a <= directLimit) {
    k.offsetX = k.offsetY = float(-a);
    k.range = a;
    k.inverseRange = 1.0f / float(a);
    // The squared softness radius plus one: a = 10 and b = 50 give 36, and b = 0 gives 1.
    k.limit = float(std::pow(double(a) * b / 100.0 + 1.0, 2.0));
    res.constants.update(&k);
    if (tile) {
      // drawTwoSources takes no constant buffer, so it is bound by hand; drawSourceConstant is
      // handed its own.
      res.constants.bind(0);
      res.pattern.drawTwoSources(*out, *image, *tile, nullptr);
    } else if (reach) {
      res.color.drawSourceConstant(*out, *image, &res.constants, nullptr, *reach);
    } else {
      res.color.drawSourceConstant(*out, *image, &res.constants, nullptr);
    }
  } else {
    const int m = a / directLimit + 1;
    std::shared_ptr<Media::ResourceBuffer> reduced = reduceImage(*image, std::uint32_t(m));
    // As a < directLimit * m, r never exceeds directLimit, which bounds the range on this route
    // too. With a = 50 and m = 3, r is 17 and span 54.
    const int r = (a + m) / m;
    const double span = (m - 1) * 2.0 + a;
    k.range = r;
    k.inverseRange = 1.0f / float(r);
    k.ratioX = float(1.0 / double(w));
    k.ratioY = float(1.0 / double(h));
    k.stepX = float(span / double(w) / r);
    k.stepY = float(span / double(h) / r);
    // Steps back a pixels for the enlarged frame, then r steps, which together make up span.
    k.offsetX = float(-a / double(w) - r * double(k.stepX));
    k.offsetY = float(-a / double(h) - r * double(k.stepY));
    k.limit = float(std::pow(double(r) * b / 100.0 + 1.0, 2.0));
    res.constants.update(&k);
    res.constants.bind(0);
    shared().samplers().get(0)->bind();
    if (tile)
      res.patternReduced.drawTwoSources(*out, *reduced, *tile, nullptr);
    else
      res.colorReduced.drawSource(*out, *reduced, nullptr);
  }
  // The image over its border, centred.
  Shader::PixelShaderList& list = shared().shaders();
  // Negative because output pixel (a, a) has to read input pixel (0, 0). The update must come
  // after reduceImage, which leaves its own values in the same buffer.
  const IntOffset o{-a, -a, 0, 0};
  list.smallConstants.update(&o);
  list.copyOffset.drawSourceConstant(*out, *image, &list.smallConstants, shared().blends().get(0));
  return out;
}

BevelFilter::CommonResource::CommonResource()
{
  bevel.loadBuiltin(Shader::findBuiltinShader("bevel"));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(BevelConstants));
}

VideoImage BevelFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  // At most half of either side, so the bevels from opposite edges do not overlap. An image one
  // pixel wide gives 0 and is returned as it came, before the division by n below.
  const int n = std::min({roundedValue(width, context), int(image->width() / 2), int(image->height() / 2)});
  if (n <= 0)
    return image;
  // Degrees to radians with the sign turned: 90 gives a step of about (-1, 0).
  const double theta = angle.getValue(context) * -0.017453292;
  const BevelConstants k{float(std::sin(theta)), float(std::cos(theta)), float(clampedValue(height, context) * 0.5 / n),
                         n};
  CommonResource& res = commonResource();
  res.constants.update(&k);
  std::shared_ptr<Media::ResourceBuffer> out = Media::ResourceBuffer::create(
      image->width(), image->height(), image->format(), Media::ResourceBuffer::Contents::Overwritten);
  res.bevel.drawSourceConstant(*out, *image, &res.constants, nullptr);
  return out;
}

} // namespace Effect
