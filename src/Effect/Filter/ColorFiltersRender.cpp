// What the colour filters do at render time.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string_view>

#include "Edit/Object.h"
#include "Effect/Filter/ColorFilters.h"
#include "Effect/Filter/FilterImage.h"
#include "Effect/Filter/KeyFilters.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/PipelineStates.h"
#include "System/Exception.h"
#include "System/Log.h"

namespace Effect {

namespace {

constexpr float kRadian = 0.017453292f;

// Shared by every ColorFilter; atomic so that setInPlace may switch it while another thread
// renders.
std::atomic<bool> inPlacePass{true};

struct Yuv {
  float y, u, v;
};
Yuv toYuv(float r, float g, float b)
{
  // The first row sums to 1 and the other two to 0, so a grey keeps its level as y and gets u = v
  // = 0.
  return {0.299f * r + 0.587f * g + 0.114f * b, -0.169f * r - 0.331f * g + 0.5f * b,
          0.5f * r - 0.419f * g - 0.081f * b};
}

// Every caller draws the whole image without blending: its old contents are never seen.
std::shared_ptr<Media::ResourceBuffer> newImage(const Media::ResourceBuffer& like)
{
  // The format comes from the service, not from the given image, so the two can differ.
  // ColorFilter::filterVideo therefore compares formats before it copies texels.
  return Media::ResourceBuffer::create(like.width(), like.height(), Media::Direct3DService::require().pixelFormat,
                                       Media::ResourceBuffer::Contents::Overwritten);
}

bool isColorItem(const EffectItem& item)
{
  return item.kind == EffectItemKind::Color || item.kind == EffectItemKind::OptionalColor;
}

} // namespace

// Folds all five settings into one 3x4 matrix, so the pixel pass needs a single multiply and add
// whatever is set.
ColorFilter::Constants ColorFilter::constantsAt(const Render::ObjectContext& context) const
{
  const double contrastScale = contrast.getValue(context) / 100.0;
  // Contrast turns about mid-grey. At brightness 100 and contrast 200 the bias is (1 - 1.5) * 2 +
  // 0.5 = -0.5, so 0.5 maps to 0.5 * 2 - 0.5 = 0.5. At contrast 100, brightness 150 gives a bias
  // of 0.5, a plain addition.
  const double bias = (brightness.getValue(context) / 100.0 - 1.5) * contrastScale + 0.5;
  const double turn = double(float(hue.getValue(context)) * kRadian);
  const double y = luminance.getValue(context) / 100.0;
  const double chroma = saturation.getValue(context) / 100.0;
  // RGB to YUV, the hue turn of (U, V) with the luminance and saturation scales, YUV to RGB. The
  // YUV stage is left out where it changes nothing (up to the rounding of the conversion).
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The comparisons are exact: a hue of 360 degrees is not 0 here and still goes through the full
  // product.
  if (!(turn == 0 && y == 1 && chroma == 1)) {
    static constexpr double toYuv[3][3] = {{0.299, 0.587, 0.114}, {-0.169, -0.331, 0.5}, {0.5, -0.419, -0.081}};
    static constexpr double toRgb[3][3] = {{1, 0, 1.402}, {1, -0.344, -0.714}, {1, 1.772, 0}};
    const double c = std::cos(turn) * chroma, s = std::sin(turn) * chroma;
    // Only the (U, V) pair is rotated, with saturation as its length factor; Y has its own scale,
    // so a hue turn leaves the luminance alone.
    const double scale[3][3] = {{y, 0, 0}, {0, c, -s}, {0, s, c}};
    double t[3][3] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
          t[i][j] += scale[i][k] * toYuv[k][j];
    // The order of the products matters: t already holds the scale after toYuv, and toRgb must
    // come last to return to RGB.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        m[i][j] = 0;
        for (int k = 0; k < 3; ++k)
          m[i][j] += toRgb[i][k] * t[k][j];
      }
  }
  Constants k{};
  // The bias already contains the contrast, so it goes into the fourth column unscaled while the
  // matrix part is multiplied here.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j)
      k.rows[i][j] = float(m[i][j] * contrastScale);
    k.rows[i][3] = float(bias);
  }
  k.processSaturate = saturate.value ? 1 : 0;
  return k;
}

VideoImage ColorFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  CommonResource& resource = commonResource();
  const Constants k = constantsAt(context);
  // Both passes below read this buffer, so it has to be filled before either draw.
  resource.constants.update(&k);
  VideoImage out = newImage(*image);
  // The copy needs equal formats. An image in another format takes the second path, which draws it
  // into the service's format. On both paths the input stays unchanged.
  if (resource.inPlace && inPlacePass && image->format() == out->format()) {
    // A copy and a pass that reads its target cost the rasterizer less than a texel load a pixel.
    out->copyRegion(*image, 0, 0, image->width(), image->height());
    resource.correctInPlace.drawConstantThrough(*out, &resource.constants, resource.correctVertex);
    return out;
  }
  resource.correct.drawSourceConstantThrough(*out, *image, &resource.constants, resource.correctVertex);
  return out;
}

void ColorFilter::setInPlace(bool on) { inPlacePass = on; }

VideoImage MonochromeFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  CommonResource& resource = commonResource();
  const float d = float(strength.getValue(context) / 100.0);
  const auto rgb = color.getColor(context);
  const Yuv c = toYuv(rgb[0], rgb[1], rgb[2]);
  // The first three values are the strengths for Y, U and V. At strength 50 they are 0.5 each, or
  // 0, 0.5, 0.5 with keepLuminance, so that the colour does not pull on the image's own luminance.
  const Constants k{{keepLuminance.value ? 0.0f : d, d, d, 0.0f}, {c.y, c.u, c.v}, 0.0f};
  resource.constants.update(&k);
  VideoImage out = newImage(*image);
  resource.tint.drawSourceConstant(*out, *image, &resource.constants, nullptr);
  return out;
}

VideoImage ColorChangeFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  // With either colour unset there is no pair to convert between, and the image passes through
  // untouched.
  if (!image || before.none || after.none)
    return image;
  CommonResource& resource = commonResource();
  // The difference map comes from the chroma key filter held in the common resource, so its
  // absence stops the filter before anything is drawn.
  if (!resource.chromaKey)
    throw System::makeException("Effect::EffectService::getDefaultEffect", "default effect not found");
  ChromaKeyFilter& chromaKey = *resource.chromaKey;
  const double edgeValue = edge.getValue(context);
  // Rounded, then held to 0..8: 2.5 gives 3 and 12 gives 8. A value that is not finite becomes 0,
  // since llround has no defined result for it.
  const int r = std::isfinite(edgeValue) ? int(std::clamp<long long>(std::llround(edgeValue), 0, 8)) : 0;
  const auto from = before.getColor(context);
  const auto to = after.getColor(context);
  const float key[3] = {from[0], from[1], from[2]};
  auto map = chromaKey.makeDiffMap(*image, key, hueRange.getValue(context), saturationRange.getValue(context), r, false,
                                   false);
  const Yuv a = toYuv(to[0], to[1], to[2]);
  const Yuv b = toYuv(from[0], from[1], from[2]);
  Constants k{};
  k.afterY = a.y;
  k.afterU = a.u;
  k.afterV = a.v;
  // Kept at 0.001 or more, so that a black "before" colour never hands the shader a zero
  // luminance.
  k.beforeY = std::max(b.y, 0.001f);
  k.beforeU = b.u;
  k.beforeV = b.v;
  k.range = r;
  // One over the number of texels in a square reaching r to each side: r = 2 gives 1 / 25.
  k.divie = 1.0f / float((2 * r + 1) * (2 * r + 1));
  k.correct = colorCorrection.value ? 1.0f : 0.0f;
  resource.constants.update(&k);
  VideoImage out = newImage(*image);
  // Without an edge range the map is used as it is, and the row sums are not needed.
  if (r < 1) {
    resource.constants.bind(0);
    resource.convert.drawTwoSources(*out, *image, *map, nullptr);
    return out;
  }
  auto rows = chromaKey.sumMapRows(*map, r);
  Media::Direct3DService& d3d = Media::Direct3DService::require();
  resource.constants.bind(0);
  // drawTwoSources is given only the image and the map, so the row sums are bound by hand to slot
  // 2. The local rows keeps them alive until the draw is done.
  d3d.setPixelShaderResource(2, rows->getShaderResourceView());
  resource.convertEdge.drawTwoSources(*out, *image, *map, nullptr);
  // Unbinds the row sums: Direct3D does not allow a texture to be a shader input and a render
  // target at once, so a leftover binding could clash with a later draw.
  d3d.setPixelShaderResource(2, 0);
  return out;
}

// Changes no pixels: the filter only carries a colour, which getItemColor looks up from the
// effects before it.
VideoImage ExpandedColorFilter::filterVideo(VideoImage image, Render::ObjectContext&) { return image; }

std::array<std::uint8_t, 3> ExpandedColorFilter::colorAt(const Render::ObjectContext& context) const
{
  const auto byte = [&](const EffectItemNumber& item) {
    const double v = item.getValue(context);
    // Each component is rounded and clamped to a byte, so 300 gives 255 and -5 gives 0; a value
    // that is not finite gives 0.
    return std::uint8_t(std::isfinite(v) ? std::clamp<long long>(std::llround(v), 0, 255) : 0);
  };
  return {byte(r), byte(g), byte(b)};
}

// Finds the effect that owns the item by its address, counts the colour items before it, and takes
// the colour of the equally placed 拡張色設定 in the unbroken run behind that effect. The second colour
// item (n = 1) thus needs two of them in a row. The item's own colour is returned when there is no
// object, no owner in the chain or too short a run.
std::array<std::uint8_t, 3> ExpandedColorFilter::getItemColor(const Render::ObjectContext& context,
                                                              const EffectItemColor& item)
{
  const std::array<std::uint8_t, 3> own{item.red, item.green, item.blue};
  if (!context.object)
    return own;
  const auto& chain = context.object->chain;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const std::vector<EffectItem*>& items = chain[i]->items;
    const auto at = std::find(items.begin(), items.end(), &item);
    if (at == items.end())
      continue;
    const std::ptrdiff_t n =
        std::count_if(items.begin(), at, [](const EffectItem* other) { return isColorItem(*other); });
    std::size_t j = i + 1;
    // Behind an input effect one further effect is stepped over: with the owner at 0 the run
    // starts at 2 instead of 1.
    if (chain[i]->type == EffectType::Input)
      ++j;
    // Any effect with another name ends the run, so a 拡張色設定 further down does not count for this
    // owner.
    for (std::ptrdiff_t run = 0; j < chain.size() && std::wstring_view(chain[j]->displayName) == L"拡張色設定";
         ++j, ++run)
      if (run == n)
        if (auto* colors = dynamic_cast<const ExpandedColorFilter*>(chain[j].get()))
          return colors->colorAt(context);
    return own;
  }
  return own;
}

} // namespace Effect

namespace Effect {

// Gives the shift in pixels and the whole-pixel margin it needs on each side. The size, input part
// and drawing methods all start from it, which keeps them in agreement. At angle 0 and distance 5
// the result is dx = 0, dy = 5 with margins 0 and 5. A kind outside 0..5 gives nothing, and the
// callers then leave the image as it is.
std::optional<std::array<double, 4>> ColorShiftFilter::shiftOf(const Render::ObjectContext& context) const
{
  if (kind.value < 0 || kind.value > 5)
    return std::nullopt;
  const double theta = angle.getValue(context) * double(kRadian), w = distance.getValue(context);
  const double dx = -std::sin(theta) * w, dy = std::cos(theta) * w;
  // The 0.001 absorbs rounding from the sine and cosine: 5.0004 still needs 5 pixels, not 6.
  const auto margin = [](double d) { return std::max<std::int64_t>(0, std::int64_t(std::ceil(std::fabs(d) - 0.001))); };
  return std::array<double, 4>{dx, dy, double(margin(dx)), double(margin(dy))};
}

std::optional<std::array<std::uint32_t, 2>>
ColorShiftFilter::filterResultSize(Render::ObjectContext& context, std::uint32_t width, std::uint32_t height)
{
  const std::optional<std::array<double, 4>> shift = shiftOf(context);
  if (!shift)
    return std::array<std::uint32_t, 2>{width, height};
  // The margin is added on both sides, so a width of 100 with a margin of 5 becomes 110. Beyond
  // maxSide there is no result, matching the null image of filterVideo.
  const double w = width + 2 * (*shift)[2], h = height + 2 * (*shift)[3];
  if (!(w <= Media::ResourceBuffer::maxSide && h <= Media::ResourceBuffer::maxSide))
    return std::nullopt;
  return std::array<std::uint32_t, 2>{std::uint32_t(w), std::uint32_t(h)};
}

std::optional<std::array<std::int32_t, 4>> ColorShiftFilter::filterInputPart(Render::ObjectContext& context,
                                                                             std::uint32_t, std::uint32_t,
                                                                             const std::array<std::int32_t, 4>& part)
{
  const std::optional<std::array<double, 4>> shift = shiftOf(context);
  if (!shift)
    return part;
  // The shifted channels are sampled linearly: a texel more than the shift, and one to spare.
  const auto reach = [](double d) { return std::int64_t(std::ceil(std::fabs(d))) + 2; };
  return inputPartReached(part, std::int64_t((*shift)[2]), std::int64_t((*shift)[3]), reach((*shift)[0]),
                          reach((*shift)[1]));
}

VideoImage ColorShiftFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const int type = kind.value;
  const std::optional<std::array<double, 4>> shift = shiftOf(context);
  if (!shift)
    return image;
  CommonResource& resource = commonResource();
  const double dx = (*shift)[0], dy = (*shift)[1];
  const std::int64_t mx = std::int64_t((*shift)[2]), my = std::int64_t((*shift)[3]);
  const std::int64_t width = std::int64_t(image->width()) + 2 * mx, height = std::int64_t(image->height()) + 2 * my;
  if (width > Media::ResourceBuffer::maxSide || height > Media::ResourceBuffer::maxSide) {
    // The exchange lets only the first oversized image write the warning, even with several
    // threads rendering.
    if (!warnedSize_.exchange(true))
      System::Log::warnWide("Effect::ColorShiftFilter::filterVideo", L"image too large, not drawn [%ls %lldx%lld]",
                            displayName, static_cast<long long>(width), static_cast<long long>(height));
    return nullptr;
  }
  // Divided by the input's size, not the enlarged output's, because the shift is applied to
  // coordinates in the input texture.
  const float u = float(dx / image->width()), v = float(dy / image->height());
  Constants k{};
  k.inverseSize[0] = 1.0f / float(image->width());
  k.inverseSize[1] = 1.0f / float(image->height());
  // Moves the origin back by the margin, so output pixel (mx, my) falls on the input's first
  // pixel.
  k.offset[0] = -float(mx);
  k.offset[1] = -float(my);
  // The remainder picks the pair moved in opposite directions: 0 is R against G, 1 is R against B,
  // 2 is G against B. The third channel keeps the zero offset of k. Kind 4 is therefore R against
  // B in mode 1.
  float* plus = type % 3 == 2 ? k.offsetG : k.offsetR;
  float* minus = type % 3 == 0 ? k.offsetG : k.offsetB;
  plus[0] = u;
  plus[1] = v;
  minus[0] = -u;
  minus[1] = -v;
  k.alpha = float(strength.getValue(context) / 100.0);
  k.mode = type / 3;
  resource.constants.update(&k);
  VideoImage out = Media::ResourceBuffer::create(std::uint32_t(width), std::uint32_t(height),
                                                 Media::Direct3DService::require().pixelFormat);
  Resource::SharedResourceSet::require().samplers().get(0)->bind();
  resource.shift.drawSourceConstant(*out, *image, &resource.constants, nullptr);
  return out;
}

} // namespace Effect
