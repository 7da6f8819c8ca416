// What "斜めクリッピング" and "扇クリッピング" do at render time, and the clip and blur passes the
// transition masks take from the registered prototypes.
#include <algorithm>
#include <cmath>

#include "Effect/Control/PartEffect.h"
#include "Effect/Filter/BlurFilters.h"
#include "Effect/Filter/FilterImage.h"
#include "Effect/Filter/MaskFilters.h"
#include "Effect/Filter/ShapeClipFilters.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Resource/TransitionResource.h"

namespace Effect {

namespace {

constexpr double kRadian = 0.017453292;
constexpr std::size_t kMultiplyBySourceAlpha = 8;

// The centre items are relative to the image centre; the shaders add this to the pixel centre.
void centerOffset(float offset[2], const Media::ResourceBuffer& image, float centerX, float centerY)
{
  // With an image 200 wide and centerX 10 this is -110, so x = 110 becomes the origin.
  offset[0] = -(float(image.width()) * 0.5f + centerX);
  offset[1] = -(float(image.height()) * 0.5f + centerY);
}

// Blur from a hook or a file: whole pixels, never negative.
int blurPixels(float blur) { return std::isfinite(blur) ? int(std::clamp(std::lround(blur), 0L, 100000L)) : 0; }

} // namespace

// Works on the image itself: the shader draws only a coverage, and the blend state multiplies what
// is already there by it.
void LineClipFilter::applyClip(Media::ResourceBuffer& image, float angle, int width, float centerX, float centerY,
                               int blur)
{
  // The transition hook passes its floats on unchecked, so a NaN or infinite value ends here and
  // leaves the image as it was.
  if (!std::isfinite(angle) || !std::isfinite(centerX) || !std::isfinite(centerY))
    return;
  CommonResource& resource = commonResource();
  const double a = double(angle) * kRadian;
  Constants c{};
  centerOffset(c.offset, image, centerX, centerY);
  // The unit vector towards the kept side, y down: 0 degrees gives (0, -1), up, and 90 gives (1,
  // 0), right.
  c.direction[0] = float(std::sin(a));
  c.direction[1] = float(-std::cos(a));
  c.length = float(std::max(blur, 0)) + 1.0f; // at least 1: no division by zero in the shaders
  // Half the band's width with its sign kept, since the sign tells the shader to keep or remove
  // the band: 40 gives 20, -40 gives -20.
  c.range = float(width) * 0.5f;
  resource.constants.update(&c);
  Media::PixelShader& shader = width != 0 ? resource.band : resource.half;
  shader.drawConstant(image, &resource.constants,
                      Resource::SharedResourceSet::require().blends().get(kMultiplyBySourceAlpha));
}

// Returns the same buffer it was given, changed in place; no new image is made.
VideoImage LineClipFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  applyClip(*image, float(clampedValue(angle, context)), roundedValue(width, context),
            float(clampedValue(centerX, context)), float(clampedValue(centerY, context)), roundedValue(blur, context));
  return image;
}

void AngleClipFilter::applyClip(Media::ResourceBuffer& image, float baseAngle, float rangeAngle, float centerX,
                                float centerY, int blur, bool centerOnBase)
{
  if (!std::isfinite(baseAngle) || !std::isfinite(rangeAngle) || !std::isfinite(centerX) || !std::isfinite(centerY))
    return;
  // Brings every case to a start angle b and a positive range r. Centred with base 0, a range of
  // 90 gives b = -45, r = 90. A range of -90 turns b to 180, then 225, and the sign swap below
  // makes it b = 135, r = 90: a wedge centred opposite the base.
  double b = baseAngle, r = rangeAngle;
  if (centerOnBase) {
    if (r < 0)
      b += 180;
    b -= r / 2;
  }
  if (r < 0) {
    b += r;
    r = -r;
  }
  // Only a range of 0 gets here, as negative ones were turned positive above.
  if (r <= 0)
    return;
  // A full turn leaves no edges to draw, so the image is cleared without a shader. This also keeps
  // r below 360 for the divisions below.
  if (r >= 360) {
    static const float transparent[4] = {0, 0, 0, 0};
    image.clear(transparent);
    return;
  }
  CommonResource& resource = commonResource();
  // Gives the vector perpendicular to the ray at that angle, on its counter-clockwise side: the
  // ray at 0 points left and the result is (0, 1), down.
  const auto direction = [](float out[2], double degrees) {
    out[0] = float(-std::sin(degrees * kRadian));
    out[1] = float(std::cos(degrees * kRadian));
  };
  Constants c{};
  centerOffset(c.offset, image, centerX, centerY);
  // All three vectors point out of the wedge: S across its start edge, E across its end edge
  // (hence the extra 180), L away from its middle ray. For b = 0, r = 90, the upper left quarter,
  // they are (0, 1), (1, 0) and about (0.71, 0.71).
  direction(c.directionS, b);
  direction(c.directionE, b + r + 180);
  direction(c.directionL, b + r / 2 - 90);
  // R >= 0.5 and L >= R for 0 < r < 360: the shaders' divisions stay finite.
  const double range = (double(std::max(blur, 0)) + 1) / 2;
  c.range = float(range);
  // The first term counts only between 90 and 270 degrees and peaks at 180. With blur 1 the range
  // is 1, and the limit is about 1.35 at r = 90 and 3.5 at r = 180.
  c.limit = float((std::max(0.0, 90 - std::abs(r - 180)) / 45 + std::sin(r / 2 * kRadian) / 2 + 1) * range);
  resource.constants.update(&c);
  // Exactly 180 goes to the wide shader.
  Media::PixelShader& shader = r < 180 ? resource.narrow : resource.wide;
  shader.drawConstant(image, &resource.constants,
                      Resource::SharedResourceSet::require().blends().get(kMultiplyBySourceAlpha));
}

VideoImage AngleClipFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  applyClip(*image, float(clampedValue(baseAngle, context)), float(clampedValue(rangeAngle, context)),
            float(clampedValue(centerX, context)), float(clampedValue(centerY, context)), roundedValue(blur, context),
            centered.value != 0);
  return image;
}

// The masks hold the registered prototypes weakly: once the registry is gone a mask that needs one
// fails as without it, and no GPU resource outlives the device.
void LineClipFilter::onRegistered()
{
  const std::weak_ptr<LineClipFilter> prototype =
      std::dynamic_pointer_cast<LineClipFilter>(findRegisteredPrototype(displayName));
  // A failed lookup or a prototype of another class also counts as expired, and then no hook is
  // installed.
  if (prototype.expired())
    return;
  Resource::TransitionResource::setLineClip(
      [prototype](Media::ResourceBuffer& image, float angle, float width, float cx, float cy, float blur) {
        const auto clip = prototype.lock();
        if (!clip)
          throwDefaultEffectNotFound();
        // blurPixels turns negatives into 0, so the width is rounded by magnitude and gets its
        // sign back afterwards: -12.6 becomes -13. A width that rounds to 0 selects the half-plane
        // clip.
        clip->applyClip(image, angle, blurPixels(std::abs(width)) * (width < 0 ? -1 : 1), cx, cy, blurPixels(blur));
      });
}

void AngleClipFilter::onRegistered()
{
  const std::weak_ptr<AngleClipFilter> prototype =
      std::dynamic_pointer_cast<AngleClipFilter>(findRegisteredPrototype(displayName));
  if (prototype.expired())
    return;
  Resource::TransitionResource::setAngleClip(
      [prototype](Media::ResourceBuffer& image, float base, float range, float cx, float cy, float blur) {
        const auto clip = prototype.lock();
        if (!clip)
          throwDefaultEffectNotFound();
        // With false the base angle is the wedge's starting edge, not its middle.
        clip->applyClip(image, base, range, cx, cy, blurPixels(blur), false);
      });
}

// Hands the registered blur to the two filters that need it, if they are found, then installs the
// transition blur, which captures only a weak pointer.
void BokashiFilter::onRegistered()
{
  const std::shared_ptr<BokashiFilter> self =
      std::dynamic_pointer_cast<BokashiFilter>(findRegisteredPrototype(displayName));
  if (!self)
    return;
  // "マスク" and "部分フィルタ" register before the blur they use.
  if (auto mask = std::dynamic_pointer_cast<MaskFilter>(findRegisteredPrototype(L"マスク")))
    mask->takeBokashi(self);
  if (auto part = std::dynamic_pointer_cast<PartEffect>(findRegisteredPrototype(L"部分フィルタ")))
    part->takeBokashi(self);
  const std::weak_ptr<BokashiFilter> prototype = self;
  Resource::TransitionResource::setBlur([prototype](std::unique_ptr<Media::ResourceBuffer> image,
                                                    float radius) -> std::unique_ptr<Media::ResourceBuffer> {
    const auto bokashi = prototype.lock();
    if (!bokashi)
      throwDefaultEffectNotFound();
    const int k = blurPixels(radius);
    // A null image comes back as null, and a radius that rounds to 0 returns the buffer untouched.
    if (!image || k == 0)
      return image;
    // The move leaves image empty, so only the blur's result can be returned. It is cloned because
    // the hook must give its caller a buffer with a single owner, which a VideoImage does not
    // guarantee.
    const VideoImage blurred = bokashi->blur(VideoImage(std::move(image)), k, 0, 2);
    return blurred ? blurred->clone() : nullptr;
  });
}

} // namespace Effect
