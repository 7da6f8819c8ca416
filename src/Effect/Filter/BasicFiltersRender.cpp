// What the standard object effects do at render time.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Effect/Filter/BasicFilters.h"
#include "Effect/Filter/FilterImage.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/BuiltinShaders.h"
#include "Shader/PixelShaderList.h"

namespace Effect {

namespace {

Shader::PixelShaderList& sharedShaders() { return Resource::SharedResourceSet::require().shaders(); }

struct IntOffset {
  std::int32_t x, y, pad0, pad1;
};
struct FlipConstants {
  std::int32_t offsetX, offsetY, stepX, stepY;
};
struct InvertConstants {
  float offset, step, invert, pad;
};
// update gets a bare pointer without a size, so each struct has to fill one 16-byte constant
// register exactly.
static_assert(sizeof(IntOffset) == 16 && sizeof(FlipConstants) == 16 && sizeof(InvertConstants) == 16);

// One full-screen pass from the image into a new one of its size, the constants in the shared block.
VideoImage passSameSize(Media::PixelShader& shader, Media::ResourceBuffer& source, const void* constants)
{
  Shader::PixelShaderList& list = sharedShaders();
  std::shared_ptr<Media::ResourceBuffer> out =
      Media::ResourceBuffer::create(source.width(), source.height(), source.format());
  // A shader without constants gets null here; the shared block then keeps its old contents and is
  // not handed to the draw.
  if (constants)
    list.smallConstants.update(constants);
  shader.drawSourceConstant(*out, source, constants ? &list.smallConstants : nullptr, nullptr);
  return out;
}

} // namespace

VideoImage BasicMove::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  // Added to the view, not assigned, so several moves on one object sum up: X 10 and X 5 give 15.
  // The image itself is untouched.
  context.view.x += float(x.getValue(context));
  context.view.y += float(y.getValue(context));
  context.view.z += float(z.getValue(context));
  return image;
}

VideoImage BasicScale::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  // Percentages become factors and multiply: "拡大率" 50 with X 200 gives 0.5 x 2 = 1, so that axis
  // keeps its size while Y and Z at 100 are halved.
  const float all = float(scale.getValue(context) * 0.01);
  context.view.scaleX *= all * float(x.getValue(context) * 0.01);
  context.view.scaleY *= all * float(y.getValue(context) * 0.01);
  context.view.scaleZ *= all * float(z.getValue(context) * 0.01);
  return image;
}

VideoImage BasicAlpha::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  // The item is a transparency, so it is turned round: 25 multiplies the view's opacity by 0.75,
  // and two effects of 50 leave 0.25.
  context.view.alpha *= float(1.0 - alpha.getValue(context) * 0.01);
  return image;
}

VideoImage BasicAngle::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  context.view.rotationX += float(x.getValue(context));
  context.view.rotationY += float(y.getValue(context));
  context.view.rotationZ += float(z.getValue(context));
  return image;
}

VideoImage BasicExpand::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  // 64-bit margins keep the sums with the image's sides below from wrapping before makeFilterImage
  // sees them.
  const auto margin = [&](const EffectItemNumber& item) { return std::int64_t(roundedValue(item, context)); };
  const std::int64_t t = margin(top), b = margin(bottom), l = margin(left), r = margin(right);
  if (!image || (t <= 0 && b <= 0 && l <= 0 && r <= 0))
    return image;
  std::shared_ptr<Media::ResourceBuffer> out =
      makeFilterImage(*this, l + image->width() + r, t + image->height() + b, image->format());
  if (!out)
    return nullptr;
  Shader::PixelShaderList& list = sharedShaders();
  // Leads from a result pixel back to the input: with left 10 and top 5 the offset is (-10, -5),
  // so result pixel (10, 5) shows the input's (0, 0). Pixels in the margins land outside the
  // input, where the check picks the clamped copy.
  const IntOffset k{std::int32_t(-l), std::int32_t(-t), 0, 0};
  list.smallConstants.update(&k);
  (fill.value ? list.copyOffsetClamped : list.copyOffset)
      .drawSourceConstant(*out, *image, &list.smallConstants, nullptr);
  return out;
}

BasicInvert::CommonResource::CommonResource()
{
  flip.loadBuiltin(Shader::findBuiltinShader("invertFlip"));
  invertColor.loadBuiltin(Shader::findBuiltinShader("invertColor"));
  invertAlpha.loadBuiltin(Shader::findBuiltinShader("invertAlpha"));
}

VideoImage BasicInvert::filterVideo(VideoImage image, Render::ObjectContext&)
{
  if (!image)
    return image;
  CommonResource& res = commonResource();
  const bool flipX = flipHorizontal.value, flipY = flipVertical.value;
  if (flipX || flipY) {
    // A flipped axis counts down from its last pixel: at width 100, offset 99 and step -1 send
    // pixel 0 to 99 and 99 to 0. An axis that is not flipped gets offset 0 and step 1, so one
    // shader serves all combinations.
    const FlipConstants k{flipX ? std::int32_t(image->width()) - 1 : 0, flipY ? std::int32_t(image->height()) - 1 : 0,
                          flipX ? -1 : 1, flipY ? -1 : 1};
    // The pass result replaces the image, so the inversions below work on the flipped one; with
    // everything checked there are three passes.
    image = passSameSize(res.flip, *image, &k);
  }
  if (invertLuminance.value || invertHue.value) {
    // Offset and step describe 1 - value when luminance is inverted (0.2 becomes 0.8) and the
    // value itself otherwise; the third constant is the sign for the hue. One pass covers either
    // or both.
    const InvertConstants k{invertLuminance.value ? 1.0f : 0.0f, invertLuminance.value ? -1.0f : 1.0f,
                            invertHue.value ? -1.0f : 1.0f, 0.0f};
    image = passSameSize(res.invertColor, *image, &k);
  }
  if (invertAlpha.value)
    image = passSameSize(res.invertAlpha, *image, nullptr);
  return image;
}

std::optional<std::array<std::int32_t, 4>> BasicInvert::filterInputPart(Render::ObjectContext&, std::uint32_t width,
                                                                        std::uint32_t height,
                                                                        const std::array<std::int32_t, 4>& part)
{
  // The result's pixel x shows the input's width - 1 - x when flipped.
  std::array<std::int32_t, 4> in = part;
  if (flipHorizontal.value) {
    // Left and right swap roles so that the rectangle keeps left below right: at width 100, the
    // part 10 to 30 comes from 70 to 90. Both lines read part, since in[0] is already overwritten
    // when in[2] is set.
    in[0] = std::int32_t(width) - part[2];
    in[2] = std::int32_t(width) - part[0];
  }
  if (flipVertical.value) {
    in[1] = std::int32_t(height) - part[3];
    in[3] = std::int32_t(height) - part[1];
  }
  return in;
}

} // namespace Effect
