// What "パーティクル出力" draws: every living particle of the frame, computed from its emission
// time alone, gathered into one vertex list and drawn once.
#include <algorithm>
#include <cmath>
#include <memory>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Filter/FilterImage.h"
#include "Effect/Output/OutputEffects.h"
#include "Effect/Output/OutputView.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Gpu/VertexList.h"
#include "Render/ObjectContext.h"

namespace Effect {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vector3 {
  double x = 0, y = 0, z = 0;
};

// The unit vector, or zero for a zero (or not finite) one.
Vector3 normalise(const Vector3& v)
{
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // The negated test also catches NaN, which a plain n <= 0 would let through.
  if (!(n > 0) || !std::isfinite(n))
    return {};
  return {v.x / n, v.y / n, v.z / n};
}

// An exact comparison is enough because normalise returns literal zeros when there is no
// direction.
bool isZero(const Vector3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// Rotation by `degrees` about the unit axis, in the row-vector convention of the rotations of
// Media/Gpu/Matrix.h (about z it is rotationZ).
Media::Float4x4 rotationAbout(const Vector3& n, double degrees)
{
  // With n = (0, 0, 1) and 90 degrees, the row vector (1, 0, 0) becomes (0, 1, 0).
  const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
  Media::Float4x4 m;
  m.m[0][0] = float(c + t * n.x * n.x);
  m.m[0][1] = float(t * n.x * n.y + s * n.z);
  m.m[0][2] = float(t * n.x * n.z - s * n.y);
  m.m[1][0] = float(t * n.y * n.x - s * n.z);
  m.m[1][1] = float(c + t * n.y * n.y);
  m.m[1][2] = float(t * n.y * n.z + s * n.x);
  m.m[2][0] = float(t * n.z * n.x + s * n.y);
  m.m[2][1] = float(t * n.z * n.y - s * n.x);
  m.m[2][2] = float(c + t * n.z * n.z);
  return m;
}

// An item at a (possibly fractional) frame, inside its range; a value that is not finite counts as
// its default.
double at(const EffectItemNumber& item, const Render::ObjectContext& context, double frame)
{
  // The item's default and limits are stored multiplied by scale: with scale 100, a maximum of
  // 10000 limits the value to 100.
  const double scale = item.scale > 0 ? double(item.scale) : 1.0;
  const double v = item.getValueAtSubframe(context, frame);
  if (!std::isfinite(v))
    return item.defaultValue / scale;
  return std::clamp(v, item.minimum / scale, item.maximum / scale);
}

} // namespace

// The state depends only on layer, start frame and particle index k, so a particle gets the same
// numbers on every frame that shows it, without stored state.
ParticleOutput::Random::Random(int layer, int startFrame, std::int64_t k)
{
  const std::uint64_t s =
      std::uint64_t(std::int64_t(std::int32_t(std::uint32_t(layer) << 16))) ^ std::uint64_t(std::int64_t(startFrame));
  const std::uint64_t n = std::uint64_t(k);
  std::uint64_t h = n * 0x17D11 + s * 0x21295;
  h = ((h << 17) ^ h ^ 0x137BD137BD137BD1ULL) + s;
  h = ((h >> 19) ^ h ^ 0x37BD137BD137BD13ULL) + n;
  h = ((h << 41) ^ h ^ 0x7BD137BD137BD137ULL) + s;
  h = ((h >> 47) ^ h ^ 0xBD137BD137BD137BULL) + n;
  h_ = h;
}

float ParticleOutput::Random::next()
{
  // Modulo 2^64 this equals h_ * 0x17D12 + h_ % 0x21295.
  std::uint64_t h = h_ * 0x17D13 - (h_ / 0x21295) * 0x21295;
  h = (h << 17) ^ h ^ 0x137BD137BD137BD1ULL;
  h = (h >> 19) ^ h ^ 0x37BD137BD137BD13ULL;
  h = (h << 41) ^ h ^ 0x7BD137BD137BD137ULL;
  h = (h >> 47) ^ h ^ 0xBD137BD137BD137BULL;
  h_ = h;
  // The remainder runs from 0 to 2^32 and the factor is 2^-32 as a float, so both 0 and 1 can come
  // out.
  return float(h % 0x100000001ULL) * 2.3283064e-10f;
}

void ParticleOutput::getOutputView(OutputView& view, Render::ObjectContext& context)
{
  view = context.view;
  view.x += float(clampedValue(x, context));
  view.y += float(clampedValue(y, context));
  view.z += float(clampedValue(z, context));
  if (blend.value != 0)
    view.blend = std::clamp(blend.value, 0, 23);
  // Only nudges alpha below full; the actual fade is written into each particle's vertices by
  // simulateParticle.
  if (clampedValue(transparency, context) > 0)
    view.alpha *= 0.999999f;
}

// Evaluates particle k in closed form: e is its emission frame, t its age in seconds. Items are
// sampled at e, so a later keyframe does not disturb particles already in flight. Returns false,
// appending nothing, when the particle has expired, shrunk away or faded out.
bool ParticleOutput::simulateParticle(const Render::ObjectContext& context, const Media::VertexList& base,
                                      Media::VertexList& list, std::int64_t k, double e, double t) const
{
  const Edit::Object& object = *context.object;
  const double life = at(lifetime, context, e);
  // A lifetime of 0 means no age limit.
  if (life > 0 && t > life)
    return false;
  Random random(object.layerIndex, object.startFrame, k);
  const double size = at(scale, context, e) + at(scaleSpeed, context, e) * t;
  if (!(size > 0))
    return false;
  const double seen = at(transparency, context, e) + at(transparencySpeed, context, e) * t;
  if (seen >= 100)
    return false;
  const float alpha = float(std::clamp(1 - seen * 0.01, 0.0, 1.0));
  // Speed 100 and acceleration 50 at t = 2 give 200 + 100 = 300.
  const double distance = at(speed, context, e) * t + 0.5 * at(acceleration, context, e) * t * t;
  const double fall = 0.5 * at(gravity, context, e) * t * t;
  // Direction 90 with spread 60 yields 60 to 120 degrees, kept in radians. This is the first
  // random draw; the optional draws follow it, so reordering them changes the look of every
  // particle.
  const double dir = (at(direction, context, e) + at(spread, context, e) * (double(random.next()) - 0.5)) * kPi / 180;
  // angleSpeed counts turns per second: 0.5 at t = 2 adds 360 degrees.
  const double rotation = at(angle, context, e) + at(angleSpeed, context, e) * 360 * t;

  // A random origin replaces only the frame at which the position is read; the other items stay at
  // e.
  const double from =
      randomOrigin.value ? double(object.startFrame) + double(object.endFrame - object.startFrame) * random.next() : e;
  const Vector3 p{at(x, context, from), at(y, context, from), at(z, context, from)};
  Vector3 d, axis;
  if (directionAlongPath.value || angleAlongPath.value) {
    const Vector3 next{at(x, context, from + 1), at(y, context, from + 1), at(z, context, from + 1)};
    // d points backwards, from the next frame's position to this one; it is zero while the emitter
    // stands still.
    d = normalise({p.x - next.x, p.y - next.y, p.z - next.z});
    axis = normalise({-d.z, 0, d.x}); // d x (0, 1, 0)
  }

  const float s = float(size / 100);
  Media::Float4x4 m = Media::scaling(s, s, s);
  if (randomRotation3D.value) {
    const double a = random.next(), b = random.next(), c = random.next(), dd = random.next();
    // A uniform z with a uniform phi spreads the spin axes evenly over the sphere; max guards the
    // root against rounding.
    const double zz = 2 * c - 1, phi = (2 * dd - 1) * kPi, r = std::sqrt(std::max(0.0, 1 - zz * zz));
    const Vector3 spin = normalise({std::cos(phi) * r, std::sin(phi) * r, zz});
    m = m * rotationAbout(spin, a * 360 + b * at(angleSpeed, context, e) * 360 * t);
  } else {
    m = m * Media::rotationZ(float(rotation * kPi / 180));
  }
  // Turns the image's +y side onto d, so its top edge faces the direction of travel. A vertical or
  // motionless path has no axis and skips the turn.
  if (angleAlongPath.value && !isZero(axis))
    m = m * rotationAbout(axis, -std::acos(std::clamp(d.y, -1.0, 1.0)) * 180 / kPi);
  if (directionAlongPath.value) {
    m = m * Media::translation(float(distance * d.x), float(distance * d.y), float(distance * d.z));
    // Applied after the travel offset, this swings the offset as well as the image around the
    // emission point. The sign flip keeps the swing's sense about z the same whether the path runs
    // left or right.
    if (!isZero(axis))
      m = m * rotationAbout(axis, (axis.z < 0 ? -dir : dir) * 180 / kPi);
    m = m * Media::translation(float(p.x), float(p.y + fall), float(p.z));
  } else {
    // Angle 0 travels towards +y and 90 towards -x.
    m = m * Media::translation(float(p.x - distance * std::sin(dir)), float(p.y + distance * std::cos(dir) + fall),
                               float(p.z));
  }
  list.appendTransformed(base, m, alpha);
  return true;
}

// Rebuilds the whole particle set from the current time on each call, so frames can be rendered in
// any order.
void ParticleOutput::outputVideo(Render::ObjectContext& context, VideoImage image)
{
  context.flags[Render::ObjectContext::NoRectangle] = 1;
  if (!context.object || !context.scene || !context.view.target || (!image && !context.vertexList))
    return;
  const double perSecond = clampedValue(rate, context);
  if (!(perSecond > 0))
    return;
  // This one rate spaces all emissions since the object's start.
  const double period = 1 / perSecond;
  const Edit::Scene& scene = *context.scene;
  const double videoRate = scene.videoRate > 0 ? double(scene.videoRate) : 30.0;
  const double videoScale = scene.videoScale > 0 ? double(scene.videoScale) : 1.0;

  std::shared_ptr<Media::VertexList> base = context.vertexList;
  if (!base) {
    auto quad = std::make_shared<Media::VertexListQuadPosUv>();
    const float w = float(image->width()) / 2, h = float(image->height()) / 2;
    // Centred on the origin, so particles scale and rotate about the image's middle.
    quad->vertices = {{-w, -h, 0, 0, 0, 1, 0}, {w, -h, 0, 1, 0, 1, 0}, {w, h, 0, 1, 1, 1, 0}, {-w, h, 0, 0, 1, 1, 0}};
    base = quad;
  }
  const std::shared_ptr<Media::VertexList> list = base->createEmpty();

  const double elapsed = (context.time - double(context.object->startFrame)) * videoScale / videoRate;
  const double n = elapsed * perSecond;
  if (!std::isfinite(n) || n < 0)
    return;
  // The cap lies below 2^53, so the cast cannot overflow and c converts back to double exactly.
  const std::int64_t c = std::int64_t(std::min(std::floor(n), 9.0e15));
  const double f = n - double(c);
  // Walks from the newest particle back, so the limit drops the oldest. At 20 per second and 0.52
  // s, n = 10.4: particle 10 is 0.02 s old, particle 9 is 0.07 s.
  for (std::int64_t i = 0; i < kParticleLimit && c - i >= 0; ++i) {
    const std::int64_t k = c - i;
    const double age = (double(i) + f) * period;
    const double emission = double(context.object->startFrame) + double(k) * period * videoRate / videoScale;
    simulateParticle(context, *base, *list, k, emission, age);
  }
  if (list->isEmpty())
    return;
  // The particles hold the emitter's position already; the output view adds it back.
  Effect::OutputView& view = context.view;
  // view refers to the context's own view, so it and the vertex list are put back after the draw.
  const OutputView saved = view;
  view.x -= float(clampedValue(x, context));
  view.y -= float(clampedValue(y, context));
  view.z -= float(clampedValue(z, context));
  const std::shared_ptr<Media::VertexList> own = context.vertexList;
  context.vertexList = list;
  draw(context, *context.view.target, image);
  context.vertexList = own;
  view = saved;
}

} // namespace Effect
