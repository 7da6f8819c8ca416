// What the distortion filters draw, and the shake's offsets.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Filter/DistortionFilters.h"
#include "Effect/Filter/FilterImage.h"
#include "Effect/Filter/MaskPlacement.h"
#include "Effect/Filter/ShakeRandom.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/BlendStateList.h"
#include "Shader/PipelineStates.h"

namespace Effect {

namespace {

// Computes and draws the distortions. Most filters read their items through the clamping helpers,
// turn them into a constant block, choose a sampler and draw into a new image, while the shake
// draws nothing and only moves the view. Time-driven effects count from the object's start frame,
// so moving the object along the timeline keeps its motion. Unusable sizes return the input
// unchanged, and an output too large to create returns null.
Resource::SharedResourceSet& shared() { return Resource::SharedResourceSet::require(); }

constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kLinearTransparentBorder = 0, kMirroredU = 4;

struct PolarConstants {
  float rsize, offset, pix, pia, pio, kx, ky, pad;
};
struct RippleConstants {
  float center[2], multiply[2];
  float offset;
  std::int32_t rippleNum, interval, amplifier;
};
struct RasterConstants {
  std::int32_t type;
  float length, cycle, pi2DivideRange, divideRange;
  float pad[3];
};
static_assert(sizeof(PolarConstants) == 32 && sizeof(RippleConstants) == 32 && sizeof(RasterConstants) == 32);

// Falls back to 30 and 1 when the scene is missing or a value is not positive, so that
// elapsedSeconds never divides by zero.
void sceneRate(const Render::ObjectContext& context, double& rate, double& scale)
{
  const Edit::Scene* scene = context.scene;
  rate = scene && scene->videoRate > 0 ? scene->videoRate : 30;
  scale = scene && scene->videoScale > 0 ? scene->videoScale : 1;
}

double elapsedFrames(const Render::ObjectContext& context)
{
  return context.time - (context.object ? context.object->startFrame : 0);
}

double elapsedSeconds(const Render::ObjectContext& context)
{
  double rate, scale;
  sceneRate(context, rate, scale);
  // 300 frames at rate 30000 and scale 1001 make 10.01 seconds.
  return elapsedFrames(context) * scale / rate;
}

// An integer item kept in its range (a file's value is not checked).
int clampedInteger(const EffectItemInteger& item) { return std::clamp(item.value, item.minimum, item.maximum); }

} // namespace

void DisplacementFilter::preInputVideo(Render::ObjectContext& context) { map.prefetchMaskImage(context); }

VideoImage DisplacementFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const double theta = clampedValue(rotation, context) * 0.017453292519943295;
  const int t = roundedValue(size, context);
  const double q = clampedValue(aspect, context) / 100.0;
  const int type = method.value;
  // A method outside the list (a hand-edited file) moves nothing.
  if (t < 1 || (!fitObject.value && (q <= -1 || q >= 1)) || type < 0 || type > 2)
    return image;
  // Placement gets the blur as a callback, so it can soften the map through the shared blur filter
  // without knowing that filter.
  const MaskPlacement placed = placeMask(
      map, [this](VideoImage m, int k) { return bokashi().blur(std::move(m), k, 0, 0); }, context, *image, t, q,
      roundedValue(blur, context), fitObject.value != 0, clampedValue(x, context), clampedValue(y, context), theta);
  const VideoImage& mask = placed.mask;
  if (!mask)
    return image;
  Constants c{};
  std::copy(std::begin(placed.offset), std::end(placed.offset), c.offset);
  std::copy(std::begin(placed.inverseMaskSize), std::end(placed.inverseMaskSize), c.inverseMaskSize);
  c.angleS = placed.angleS;
  c.angleC = placed.angleC;
  c.type = type;
  if (type == 0) {
    c.len[0] = float(2 * clampedValue(moveX, context));
    c.len[1] = float(2 * clampedValue(moveY, context));
  } else if (type == 1) {
    // The aspect shrinks one axis only: above zero the horizontal strength, below zero the
    // vertical. Scale 100 with aspect 50 gives sx = 0.5 and sy = 1.
    const double s = clampedValue(scale, context) / 100, r = clampedValue(scaleAspect, context) / 100;
    double sx = s, sy = s;
    if (r > 0)
      sx *= 1 - r;
    else if (r < 0)
      sy = (1 + r) * s;
    // s > 0 only here: no division by zero.
    const auto f = [](double s) { return s <= 0 ? -2 * s : 2 / (s + 1) - 2; };
    c.len[0] = float(f(sx));
    c.len[1] = float(f(sy));
  } else {
    // Only len[0] is used for turning; 100 gives minus four pi, 25 minus pi.
    c.len[0] = float(clampedValue(turn, context) / 100 * -12.566371);
  }
  VideoImage out = Media::ResourceBuffer::create(image->width(), image->height(), image->format());
  CommonResource& res = commonResource();
  res.constants.update(&c);
  // drawTwoSources is given no constants, so buffer and sampler both have to be bound before it.
  res.constants.bind(0);
  shared().samplers().get(kLinearTransparentBorder)->bind();
  (type == 2 ? res.rotate : res.moveScale).drawTwoSources(*out, *image, *mask, nullptr);
  return out;
}

VideoImage PolarFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const double a = clampedValue(centerWidth, context);
  const double w = image->width(), h = image->height();
  // The ring between the inner circle and the rim is (w + h) / pi deep at zoom 100. A 100 by 100
  // image with no centre width gives r = 63.7 and an output 128 pixels square.
  const double r = clampedValue(zoom, context) / 100 * (w + h) / kPi + a;
  double angle = clampedValue(rotation, context);
  if (angle < 0)
    angle += 360 * std::ceil(-angle / 360);
  VideoImage out =
      makeFilterImage(*this, std::int64_t(std::ceil(2 * r)), std::int64_t(std::ceil(2 * r)), image->format());
  if (!out)
    return nullptr;
  PolarConstants k{};
  k.rsize = float(r);
  k.offset = float(a);
  k.pix = float(angle * 2 * kPi / 360 + 3.5 * kPi);
  k.pia = float(clampedValue(swirl, context) * 2 * kPi / (r - a)); // r - a >= (w + h) / pi > 0
  // Zero without swirl and capped at the image's width. For the 100 by 100 image above, a swirl of
  // 1 gives about 4.4.
  k.pio = float(std::min(std::abs(double(k.pia) * w * 2 * std::sqrt(2.0) / (2 * kPi)), w));
  // Image columns per radian, so that one full turn covers the whole width.
  k.kx = float(w / (2 * kPi));
  k.ky = float((h + a) / r);
  CommonResource& res = commonResource();
  res.constants.update(&k);
  shared().samplers().get(kMirroredU)->bind();
  res.polar.drawSourceConstant(*out, *image, &res.constants, nullptr);
  // The disc is centred on itself, so a centre set for the flat image no longer applies. It is
  // reset only once the output exists.
  context.view.centerX = 0;
  context.view.centerY = 0;
  return out;
}

VideoImage RippleFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const double wave = clampedValue(width, context);
  // Clamped before they are multiplied: a file's values are not range-checked.
  const std::int32_t gap = clampedInteger(interval) + 1;
  RippleConstants k{};
  k.center[0] = float(double(image->width()) / 2 + clampedValue(centerX, context));
  k.center[1] = float(double(image->height()) / 2 + clampedValue(centerY, context));
  k.multiply[0] = float(1 / (2 * wave)); // width >= 1
  k.multiply[1] = float(clampedValue(height, context) / 2);
  k.offset = float(elapsedSeconds(context) * clampedValue(speed, context));
  k.interval = gap;
  k.rippleNum = gap * clampedInteger(count);
  k.amplifier = gap * clampedInteger(growth);
  VideoImage out = Media::ResourceBuffer::create(image->width(), image->height(), image->format());
  CommonResource& res = commonResource();
  res.constants.update(&k);
  shared().samplers().get(kLinearTransparentBorder)->bind();
  res.ripple.drawSourceConstant(*out, *image, &res.constants, nullptr);
  return out;
}

VideoImage RasterFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const int a = roundedValue(width, context), p = roundedValue(height, context);
  if (a <= 0 || p <= 0)
    return image;
  const bool columns = vertical.value != 0;
  const std::int64_t w = image->width(), h = image->height();
  // Grows by a on both sides along the direction of the shift, leaving room for lines pushed fully
  // either way.
  VideoImage out = columns ? makeFilterImage(*this, w, h + 2 * std::int64_t(a), image->format())
                           : makeFilterImage(*this, w + 2 * std::int64_t(a), h, image->format());
  if (!out)
    return nullptr;
  const std::uint32_t l = std::uint32_t(columns ? w : h), up = std::uint32_t(p);
  RasterConstants k{};
  k.type = random.value ? 1 : 0;
  k.length = float(a);
  // Time moves the wave by p lines a second at cycle 1. The middle term is the next multiple of p
  // above l, whole periods that leave a sine's phase alone: l = 1080 and p = 100 start at 1100 -
  // 540 = 560.
  k.cycle =
      float(elapsedSeconds(context) * clampedValue(cycle, context) * p + double((l / up + 1) * up) - double(l) / 2);
  k.pi2DivideRange = float(2 * kPi / p);
  k.divideRange = float(1.0 / p);
  CommonResource& res = commonResource();
  res.constants.update(&k);
  res.constants.bind(0);
  if (random.value)
    (columns ? res.verticalRandom : res.horizontalRandom)
        .drawTwoSources(*out, *image, shared().smoothNoiseTexture(), nullptr);
  else
    (columns ? res.vertical : res.horizontal).drawSource(*out, *image, nullptr);
  return out;
}

VideoImage QuakeFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  const double amplitude[3] = {clampedValue(x, context), clampedValue(y, context), clampedValue(z, context)};
  const std::uint32_t start = std::uint32_t(context.object ? context.object->startFrame : 0);
  const std::uint32_t end = std::uint32_t(context.object ? context.object->endFrame : 0);
  // Mixes the object's frames, index and layer so that different objects shake differently yet
  // repeatably. Unsigned arithmetic lets the shifts drop high bits without undefined behaviour.
  const std::uint32_t base =
      (((((end << 4) ^ std::uint32_t(context.index)) << 4) ^ start) << 8) ^ std::uint32_t(context.layer);
  const std::uint64_t seed = ShakeRandom::seed(std::int32_t(base));
  double shift[3] = {0, 0, 0};
  int n = roundedValue(period, context);
  const bool many = complex.value != 0;
  // Each pass halves the period and the weight: period 10 runs 10, 5, 2, 1 with weights 1, 1/2,
  // 1/4, 1/8. Unless complex is set, only the first pass runs.
  for (int i = 0; n > 0; ++i, n /= 2) {
    const double xn = elapsedFrames(context) / n;
    const double kf = std::floor(xn), f = xn - kf;
    const std::int64_t kk = std::int64_t(kf);
    // Odd half-waves gain pi, so the sine swings the other way and runs on smoothly. With n = 10,
    // frame 15 gives 1.5 pi, the lowest point.
    const double phi = f * kPi + ((kk & 1) ? kPi : 0);
    const std::uint64_t s = seed ^ std::uint64_t(std::int64_t(i) * 0xDF3);
    double d[3];
    if (!randomStrength.value) {
      for (int a = 0; a < 3; ++a)
        d[a] = std::sin(phi) * amplitude[a];
    } else {
      // The strength is drawn once per half-wave kk. It changes where the sine is zero, so the
      // object does not jump.
      const std::uint64_t u = ShakeRandom::hash(s, std::uint64_t(kk));
      const std::uint64_t r1 = ShakeRandom::next(u), r2 = ShakeRandom::next(r1), r3 = ShakeRandom::next(r2);
      // At n = 1 whole frames always give f = 0, where the sine would vanish; the cosine gives 1
      // or -1 instead.
      const double c = n == 1 ? std::cos(phi) : std::sin(phi);
      const std::uint64_t r[3] = {r1, r2, r3};
      for (int a = 0; a < 3; ++a)
        d[a] = double(ShakeRandom::fraction(r[a])) * amplitude[a] * c;
    }
    const double weight = 1.0 / double(std::uint64_t(1) << i);
    for (int a = 0; a < 3; ++a)
      shift[a] += d[a] * weight;
    if (!many)
      break;
  }
  // Added to the view, so shifts already set by other effects are kept.
  context.view.x += float(shift[0]);
  context.view.y += float(shift[1]);
  context.view.z += float(shift[2]);
  return image;
}

} // namespace Effect
