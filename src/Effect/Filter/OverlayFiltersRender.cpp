// What 画像合成, 枠線, ワイプ and オフスクリーン描画 draw.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Edit/Object.h"
#include "Effect/Filter/CompositeFilters.h"
#include "Effect/Filter/FilterImage.h"
#include "Effect/Filter/OverlayFilters.h"
#include "Effect/Output/OutputShaderEffect.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/CurrentObjectScope.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Resource/TransitionResource.h"
#include "Shader/BlendStateList.h"
#include "Shader/PipelineStates.h"
#include "Shader/PixelShaderList.h"

namespace Effect {

namespace {

Resource::SharedResourceSet& shared() { return Resource::SharedResourceSet::require(); }

// Indices into the shared sampler list: the first is bound for a single picture, the second for a
// tiled one.
constexpr std::size_t kLinearTransparentBorder = 0, kLinearWrapped = 2;
constexpr std::size_t kMultiplyBySourceAlpha = 8, kMultiplyByInverseAlpha = 9;

struct CompositeConstants {
  float scale[2], offset[2];
  std::int32_t type;
  float pad[3];
};
struct FrameConstants {
  float color[4], center[2], offset[2], dist[2];
  float radius, len;
};
// update receives only a pointer, so these sizes have to match the 32 and 48 bytes given to
// ConstantBufferCommon::create in the CommonResource constructors.
static_assert(sizeof(CompositeConstants) == 32 && sizeof(FrameConstants) == 48);

// Scene 0 is a valid scene; only a negative number means that none is chosen.
bool hasMedia(const EffectItemMediaFile& item) { return !item.path.empty() || item.scene >= 0; }

} // namespace

void ImageComposite::preInputVideo(Render::ObjectContext& context)
{
  // Passes the same loop setting as the getImage call in filterVideo, so that the prefetched frame
  // is the one drawn.
  if (hasMedia(picture))
    picture.prefetchImage(context, loopPlay.value != 0);
}

VideoImage ImageComposite::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const double z = clampedValue(zoom, context) / 100;
  // A zoom of 0 would divide by zero in the scale and offsets below, so the object is returned as
  // it came.
  if (z <= 0 || !hasMedia(picture))
    return image;
  // Blend state by mode: over, under, inside, alpha replaced by, multiplied by the luminance.
  static const std::size_t blends[] = {0, 1, 15, 10, 8};
  // Keeps the mode within the five entries of blends, which it indexes below.
  if (mode.value < 0 || mode.value > 4)
    return image;
  const VideoImage source = picture.getImage(context, loopPlay.value != 0);
  if (!source || source->width() == 0 || source->height() == 0)
    return image;
  CompositeConstants k{};
  k.scale[0] = k.scale[1] = float(1 / z);
  // The inverse of the placement: position * scale + offset gives the source position. With zoom
  // 200, an object 100 wide, a picture 40 wide and X at 10, scale is 0.5 and offset is 20 - 60 / 2
  // = -10, so position 60 meets the picture's centre at 20.
  k.offset[0] = float(double(source->width()) / 2 - (double(image->width()) / 2 + clampedValue(x, context)) / z);
  k.offset[1] = float(double(source->height()) / 2 - (double(image->height()) / 2 + clampedValue(y, context)) / z);
  k.type = mode.value;
  CommonResource& res = commonResource();
  res.constants.update(&k);
  shared().samplers().get(tile.value ? kLinearWrapped : kLinearTransparentBorder)->bind();
  // Draws straight onto the incoming image, which is also the result, so the output keeps the
  // object's size and a larger picture is cut at its edges.
  res.composite.drawSourceConstant(*image, *source, &res.constants,
                                   shared().blends().get(blends[std::size_t(mode.value)]));
  return image;
}

void FrameLineFilter::preInputVideo(Render::ObjectContext& context)
{
  if (hasMedia(patternImage))
    patternImage.prefetchImage(context, true);
}

VideoImage FrameLineFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const std::int64_t s = roundedValue(size, context), x = roundedValue(this->x, context),
                     y = roundedValue(this->y, context);
  const std::int64_t w = image->width(), h = image->height();
  // Size and gap both count on two sides: an object 100 wide with size 10 and X 5 gives 130. A
  // negative X or Y pulls the frame over the object, and -60 here would leave 100 + 20 - 120 = 0,
  // which ends in a null image rather than the unframed object.
  const std::int64_t g = w + 2 * s + 2 * x, gh = h + 2 * s + 2 * y;
  if (g < 1 || gh < 1)
    return nullptr;
  VideoImage out = makeFilterImage(*this, g, gh, image->format());
  if (!out)
    return nullptr;
  // The radius is capped at half the shorter side: an output of 130 by 50 turns a roundness of 40
  // into 25.
  const std::int64_t r = std::min({g / 2, std::int64_t(roundedValue(roundness, context)), gh / 2});
  const std::array<float, 4> c = color.getColor(context);
  // For the 100 to 130 example, center is 65, offset is (100 - 130) / 2 = -15 and dist is 50 + 5 +
  // 10 = 65, where (w + 1) / 2 is an integer division that rounds an odd width up. The order of
  // the values must follow FrameConstants.
  const FrameConstants k{{c[0], c[1], c[2], 1},
                         {float(g) / 2, float(gh) / 2},
                         {float(w - g) / 2, float(h - gh) / 2},
                         {float((w + 1) / 2 + x + s), float((h + 1) / 2 + y + s)},
                         float(r),
                         float(s)};
  CommonResource& res = commonResource();
  res.constants.update(&k);
  // Bound by hand because neither draw call below is given the constants.
  res.constants.bind(0);
  const VideoImage tile = hasMedia(patternImage) ? patternImage.getImage(context, true) : nullptr;
  // A pattern that fails to load or has no extent falls back to the plain colour frame.
  if (tile && tile->width() > 0 && tile->height() > 0)
    res.pattern.drawTwoSources(*out, *image, *tile, nullptr);
  else
    res.plain.drawSource(*out, *image, nullptr);
  return out;
}

VideoImage WipeFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const FadeProgress fade = fadeProgress(context, clampedValue(fadeIn, context), clampedValue(fadeOut, context));
  // A finished fade needs no mask, so the image passes through untouched.
  if (fade.progress >= 1)
    return image;
  const bool inverted = fade.out ? invertOut.value != 0 : invertIn.value != 0;
  // Inversion runs the mask backwards and pairs it with the inverse-alpha blend below. At progress
  // 0.3 the mask is made for 0.7 and its complement is kept, so the object still appears as the
  // fade advances, but from the opposite side of the shape.
  const double progress = inverted ? 1 - fade.progress : fade.progress;
  const auto& transitions = Resource::TransitionResource::getTransitions();
  // The list may hold fewer entries than a stored kind expects; such a kind leaves the object
  // unwiped.
  if (kind.value < 0 || std::size_t(kind.value) >= transitions.size())
    return image;
  std::unique_ptr<Media::ResourceBuffer> mask =
      Resource::createTransitionImage(transitions[std::size_t(kind.value)], image->width(), image->height(),
                                      float(progress), float(roundedValue(blur, context)), keepAspect.value != 0);
  if (!mask)
    return image;
  // The mask is drawn onto the image itself, whose existing texels the blend state multiplies.
  shared().shaders().copy.drawSource(
      *image, *mask, shared().blends().get(inverted ? kMultiplyByInverseAlpha : kMultiplyBySourceAlpha));
  return image;
}

VideoImage TempDraw::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  // The flag is set further down, so a second such filter that sees the same flags returns its
  // input instead of placing it again.
  if (!image || context.flags[Render::ObjectContext::FilterAnchorsOff] || !context.view.target || !context.chain ||
      context.chain->empty())
    return image;
  Media::RenderBuffer& frame = *context.view.target;
  // Starts clear because the placed object may cover only part of the frame. A failure here
  // returns before the flags or the view are changed.
  VideoImage out = makeClearFilterImage(*this, frame.width(), frame.height(), image->format());
  if (!out)
    return nullptr;
  {
    // Placed as the chain's own object places it: its output's view at this frame.
    Render::CurrentObjectScope<Render::ObjectContext> scope(context);
    context.setCurrent(context.chain->front());
    // A copy, so that the output view written into it does not replace context.view; it is taken
    // after setCurrent to carry the chain's front object.
    Render::ObjectContext placed = context;
    context.getOutputView(placed.view);
    OutputShaderEffect::drawToBuffer(placed, *out, image);
  }
  // Set only after the drawing above, which works on a copy made with the flag still off.
  context.flags[Render::ObjectContext::FilterAnchorsOff] = 1;
  context.flags[Render::ObjectContext::NoRectangle] = 1;
  OutputView& v = context.view;
  // The placement is already drawn into the frame-sized image. Left in the view, the position,
  // rotation and scale would be applied a second time at output.
  v.x = v.y = v.z = 0;
  v.rotationX = v.rotationY = v.rotationZ = 0;
  v.scaleX = v.scaleY = v.scaleZ = 1;
  v.centerX = v.centerY = v.centerZ = 0;
  return out;
}

} // namespace Effect
