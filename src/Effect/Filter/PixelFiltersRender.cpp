// What インターレース解除, エッジ抽出, シャープ and グラデーション draw.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Effect/Filter/FilterImage.h"
#include "Effect/Filter/PixelFilters.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/BlendStateList.h"
#include "Shader/PixelShaderList.h"

namespace Effect {

namespace {

Resource::SharedResourceSet& shared() { return Resource::SharedResourceSet::require(); }

constexpr std::size_t kInsideDestination = 3;

struct EdgeConstants {
  float color[4];
  float limit, ratio, pad[2];
};
struct GradationConstants {
  float col0[4], col1[4];
  float offset[2], direction[2];
  float range;
  std::int32_t type;
  float pad[2];
};
struct BlendConstants {
  std::int32_t blend;
  float alpha, pad[2];
};
// The first two sizes match the buffers created in the CommonResource constructors. BlendConstants
// goes into the shared small constants and fills the same 16 bytes as the four-value arrays used
// elsewhere here.
static_assert(sizeof(EdgeConstants) == 32 && sizeof(GradationConstants) == 64 && sizeof(BlendConstants) == 16);

// An optional colour as drawn: none is transparent.
void colourOf(const EffectItemColor& item, const Render::ObjectContext& context, float out[4])
{
  if (item.none) {
    std::fill(out, out + 4, 0.0f);
    return;
  }
  const std::array<float, 4> c = item.getColor(context);
  std::copy(c.begin(), c.end(), out);
}

} // namespace

VideoImage DeinterlaceFilter::filterVideo(VideoImage image, Render::ObjectContext&)
{
  if (!image)
    return image;
  Shader::PixelShaderList& list = shared().shaders();
  const std::int32_t k[4] = {method.value, 0, 0, 0};
  // These constants are shared between filters, so they are written right before the draw that
  // reads them.
  list.smallConstants.update(k);
  VideoImage out = Media::ResourceBuffer::create(image->width(), image->height(), image->format(),
                                                 Media::ResourceBuffer::Contents::Overwritten);
  commonResource().deinterlace.drawSourceConstant(*out, *image, &list.smallConstants, nullptr);
  return out;
}

VideoImage EdgeFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  CommonResource& res = commonResource();
  const std::array<float, 4> c = color.getColor(context);
  // Percentages become factors: threshold -100 to 100 gives -1 to 1, and strength 0 to 1000 gives
  // 0 to 10. The edge colour's alpha is fixed at 1.
  const EdgeConstants k{{c[0], c[1], c[2], 1},
                        float(clampedValue(threshold, context) / 100),
                        float(clampedValue(strength, context) / 100),
                        {0, 0}};
  res.constants.update(&k);
  // Luminance takes precedence should both checks be on; with neither, the colour shader runs.
  Media::PixelShader& shader = luminance.value ? res.luminanceEdge : alpha.value ? res.alphaEdge : res.colorEdge;
  VideoImage out = Media::ResourceBuffer::create(image->width(), image->height(), image->format(),
                                                 Media::ResourceBuffer::Contents::Overwritten);
  shader.drawSourceConstant(*out, *image, &res.constants, nullptr);
  return out;
}

VideoImage ShapeFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  // The blur works on a clone because the unblurred image is still needed as the first source of
  // the sharpening draw. If the blur yields nothing, the object is returned unsharpened.
  VideoImage blurred = bokashi().blur(VideoImage(image->clone()), roundedValue(range, context), 0, 2);
  if (!blurred)
    return image;
  Shader::PixelShaderList& list = shared().shaders();
  const float k[4] = {float(clampedValue(strength, context) / 100), 0, 0, 0};
  list.smallConstants.update(k);
  // drawTwoSources is not passed the constants, so they must be bound beforehand.
  list.smallConstants.bind(0);
  VideoImage out = Media::ResourceBuffer::create(image->width(), image->height(), image->format(),
                                                 Media::ResourceBuffer::Contents::Overwritten);
  commonResource().sharpen.drawTwoSources(*out, *image, *blurred, nullptr);
  return out;
}

VideoImage GradationFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  // Degrees to radians. With the sine and negated cosine below, angle 0 points to (0, -1) and
  // angle 90 to (1, 0).
  const double theta = clampedValue(angle, context) * 0.017453292519943295;
  GradationConstants k{};
  colourOf(startColor, context, k.col0);
  colourOf(endColor, context, k.col1);
  // The negated centre, so that adding it to a position measures from the gradient's centre: an
  // image 200 wide with centre X at 10 gives -110.
  k.offset[0] = float(-(double(image->width()) / 2 + clampedValue(centerX, context)));
  k.offset[1] = float(-(double(image->height()) / 2 + clampedValue(centerY, context)));
  k.direction[0] = float(std::sin(theta));
  k.direction[1] = float(-std::cos(theta));
  k.type = shape.value;
  // The linear shape gets one more, so a width of 100 gives 101 and a width of 0 still leaves a
  // range of 1; the other shapes can reach 0.
  k.range = float(clampedValue(width, context) + (shape.value == 0 ? 1 : 0));
  CommonResource& res = commonResource();
  res.constants.update(&k);
  VideoImage grad = Media::ResourceBuffer::create(image->width(), image->height(), image->format(),
                                                  Media::ResourceBuffer::Contents::Overwritten);
  // The gradient is first painted into a layer of its own, with no blending, and then laid over
  // the image by one of the two paths below.
  res.gradation.drawConstant(*grad, &res.constants, nullptr);
  const float strengthValue = float(clampedValue(strength, context) / 100);
  Shader::PixelShaderList& list = shared().shaders();
  const Shader::BlendState* inside = shared().blends().get(kInsideDestination);
  if (blend.value == 0) {
    const float a[4] = {strengthValue, 0, 0, 0};
    list.smallConstants.update(a);
    // Mode 0 needs nothing but the blend state to combine the layer, scaled by the strength, with
    // the image.
    list.multiplyAlpha.drawSourceConstant(*image, *grad, &list.smallConstants, inside);
  } else {
    // The other modes compute from the image's own colours, and a texture cannot be read while it
    // is the render target, so the shader reads a copy.
    VideoImage copy = image->clone();
    const BlendConstants b{blend.value, strengthValue, {0, 0}};
    list.smallConstants.update(&b);
    list.smallConstants.bind(0);
    list.blendComposite.drawTwoSources(*image, *grad, *copy, inside);
  }
  return image;
}

} // namespace Effect
