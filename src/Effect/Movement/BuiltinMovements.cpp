/*
 * Computes the value of a number item at a frame, one class per way of moving between its points.
 * Some movements take the segment straight from the current section; the time-controlled ones send
 * the position in the object through the item's curve and walk that share of the summed segment
 * lengths to find segment and parameter. Curves and lengths are worked out in 3-D together with
 * the two linked items, and each item then returns its own component. The random and per-frame
 * movements use the first two points as bounds or as start and rate.
 */
#include "Effect/Movement/BuiltinMovements.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Movement/ObjectFrames.h"
#include "Render/ObjectContext.h"
#include "System/Text.h"

namespace Effect {

namespace {

using Vec3 = std::array<double, 3>;

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 operator-(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 operator*(double s, const Vec3& a) { return {s * a[0], s * a[1], s * a[2]}; }
double length(const Vec3& a) { return std::hypot(a[0], a[1], a[2]); }

// A point of the item as a 3-D vector with its linked partners.
struct Partners {
  const EffectItemNumber& own;
  const EffectItemNumber& first;
  const EffectItemNumber& second;
  // Keeps references, so it must not outlive the item.
  explicit Partners(const EffectItemNumber& item) : own(item), first(item.getGroupItem(1)), second(item.getGroupItem(2))
  {}
  // The item itself is component 0, which is why the curves return [0]. Callers ask for i = -1 and
  // for indices past the last point, so valueAt has to accept them.
  Vec3 at(int i) const { return {own.valueAt(i), first.valueAt(i), second.valueAt(i)}; }
};

double bezier(double s, double a, double c1, double c2, double b)
{
  // s = 0 gives a and s = 1 gives b; c1 and c2 only set how the curve leaves and arrives.
  const double u = 1.0 - s;
  return u * u * u * a + 3 * s * u * u * c1 + 3 * s * s * u * c2 + s * s * s * b;
}

Vec3 bezier(double s, const Vec3& a, const Vec3& c1, const Vec3& c2, const Vec3& b)
{
  return {bezier(s, a[0], c1[0], c2[0], b[0]), bezier(s, a[1], c1[1], c2[1], b[1]),
          bezier(s, a[2], c1[2], c2[2], b[2])};
}

// Linear between a and b, eased in and/or out with a cubic curve.
double linear(double a, double b, double s, bool accelerate, bool decelerate)
{
  // The plain case needs its own formula: with both controls at m the cubic would not be a
  // straight line.
  if (!accelerate && !decelerate)
    return a + (b - a) * s;
  // A control placed on its end point makes the speed there 0. From 0 to 100 with acceleration
  // only, the controls are 0 and 50, and s = 0.5 gives 31.25 instead of 50.
  const double m = (a + b) / 2;
  return bezier(s, a, accelerate ? a : m, decelerate ? b : m, b);
}

// Finds the segment of the walk d = u x total over the given lengths, and the parameter in it.
void locate(const std::vector<double>& lengths, double u, int& index, double& t)
{
  // With one segment there is nothing to search, and u passes through even when it lies outside
  // 0..1.
  if (lengths.size() <= 1) {
    index = 0;
    t = u;
    return;
  }
  double total = 0;
  for (double l : lengths)
    total += l;
  // Lengths 30 and 70 with u = 0.5 give d = 50; the first segment takes 30, so the result is index
  // 1 and t = 20 / 70. A negative u stays in segment 0 with a negative t.
  double d = u * total;
  for (size_t i = 0; i < lengths.size(); ++i) {
    if (d <= lengths[i]) {
      index = static_cast<int>(i);
      // Segments of equal points have length 0 and must not be divided by.
      t = lengths[i] == 0 ? 0.0 : d / lengths[i];
      return;
    }
    d -= lengths[i];
  }
  // Reached when u is above 1, or by rounding. The rest of d carries on past the last point: for
  // lengths 30 and 70, u = 1.1 leaves 10 and t = 1 + 10 / 70.
  index = static_cast<int>(lengths.size()) - 1;
  t = lengths.back() == 0 ? 1.0 : 1.0 + d / lengths.back();
}

std::vector<double> linearLengths(const EffectItemNumber& item)
{
  const Partners p(item);
  std::vector<double> lengths;
  for (int i = 0; i + 1 < item.pointCount(); ++i)
    lengths.push_back(length(p.at(i + 1) - p.at(i)));
  // An eased end segment counts double and so gets twice its share of the time: two segments of
  // 100 with acceleration weigh 200 and 100, and the first takes two thirds.
  if (!lengths.empty()) {
    if (item.flags & EffectItemNumber::kAcceleration)
      lengths.front() *= 2;
    if (item.flags & EffectItemNumber::kDeceleration)
      lengths.back() *= 2;
  }
  return lengths;
}

std::vector<double> runningPositions(const std::vector<double>& lengths, size_t points)
{
  std::vector<double> positions;
  // Without inner points there is nothing to report.
  if (points < 3)
    return positions;
  double total = 0;
  for (double l : lengths)
    total += l;
  // All points coincide, so no shares can be formed.
  if (total <= 0)
    return positions;
  double sum = 0;
  // Stops before the last point, as the ends are implied. Lengths 30, 70 and 100 with four points
  // give 0.15 and 0.5. The list needs at least points - 2 lengths.
  for (size_t i = 0; i + 2 < points; ++i) {
    sum += lengths[i];
    positions.push_back(sum / total);
  }
  return positions;
}

// The extended point list of the time-controlled interpolation and its distances.
struct Extended {
  // The item's points sit at 1..n; entries 0 and n + 1 are made-up neighbours that shape the curve
  // at the ends.
  std::vector<Vec3> e;
  // w[j] is the distance from e[j] to e[j + 1], so the first and last entries belong to the
  // made-up neighbours.
  std::vector<double> w;
  explicit Extended(const EffectItemNumber& item)
  {
    const Partners p(item);
    const int n = item.pointCount();
    for (int j = 0; j <= n + 1; ++j)
      e.push_back(p.at(j - 1));
    const auto at = [&](int j) { return e[std::clamp(j, 0, static_cast<int>(e.size()) - 1)]; };
    const int last = static_cast<int>(e.size()) - 1;
    // The weights add up to 1, so shifting all points shifts the result equally: points 0, 30 and
    // 60 give -10. Both ends are computed before either is stored, because with two points each
    // formula reads the other end's entry.
    const Vec3 first = (5.0 / 3.0) * at(1) - at(2) + (1.0 / 3.0) * at(3);
    const Vec3 end = (5.0 / 3.0) * at(last - 1) - at(last - 2) + (1.0 / 3.0) * at(last - 3);
    e.front() = first;
    e.back() = end;
    for (size_t j = 0; j + 1 < e.size(); ++j)
      w.push_back(length(e[j + 1] - e[j]));
  }
  Vec3 at(int j) const { return e[std::clamp(j, 0, static_cast<int>(e.size()) - 1)]; }
  double dist(int j) const { return w.empty() ? 0.0 : w[std::clamp(j, 0, static_cast<int>(w.size()) - 1)]; }
  std::vector<double> segments(int points) const
  {
    std::vector<double> s;
    // Starts at dist(1), which skips the made-up lead-in; segment i therefore runs from e[i + 1]
    // to e[i + 2].
    for (int j = 0; j + 1 < points; ++j)
      s.push_back(dist(j + 1));
    return s;
  }
};

void locateInterpolationSpeed(const EffectItemNumber& item, const Extended& ext, const Render::SectionInfo& section,
                              int& index, double& t)
{
  // Shared by getValue and getSegmentIndex, so both agree on the segment.
  locate(ext.segments(item.pointCount()), item.evaluateCurve(section.position), index, t);
}

void locateLinearSpeed(const EffectItemNumber& item, const Render::SectionInfo& section, int& index, double& t)
{
  locate(linearLengths(item), item.evaluateCurve(section.position), index, t);
}

} // namespace

// The numbers here and in the constructors below are point count, acceleration, deceleration,
// sections, anchorAnywhere, listed and offersCurve, in this order.
NoMove::NoMove() : MovementBase(L"移動無し", 1, -1, -1, 0, 1, 1, 0) {}

double NoMove::getValue(const EffectItemNumber& item, const Render::SectionInfo&, const Render::ObjectContext&) const
{
  return item.valueAt(0);
}

MovieRange::MovieRange() : MovementBase(L"再生範囲", 2, -1, -1, 0, 1, 0, 0) {}

double MovieRange::getValue(const EffectItemNumber& item, const Render::SectionInfo&,
                            const Render::ObjectContext&) const
{
  return item.valueAt(0);
}

LinearMove::LinearMove() : MovementBase(L"直線移動", -1, 0, 0, 0, 1, 1, 0) {}

double LinearMove::getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                            const Render::ObjectContext&) const
{
  const int k = section.index;
  const double s = section.offset / section.length;
  // Easing applies just at the ends of the whole object, to the first and the last section; inner
  // sections stay linear.
  const bool accelerate = (item.flags & EffectItemNumber::kAcceleration) && k == 0;
  const bool decelerate = (item.flags & EffectItemNumber::kDeceleration) && k + 1 == section.count;
  return linear(item.valueAt(k), item.valueAt(k + 1), s, accelerate, decelerate);
}

LinearSpeed::LinearSpeed() : MovementBase(L"直線移動(時間制御)", -1, 0, 0, 0, 0, 1, 1) {}

double LinearSpeed::getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                             const Render::ObjectContext&) const
{
  int i;
  double t;
  // t can leave 0..1 when the curve overshoots, and the value then runs beyond the segment's
  // points.
  locateLinearSpeed(item, section, i, t);
  const bool accelerate = (item.flags & EffectItemNumber::kAcceleration) && i == 0;
  const bool decelerate = (item.flags & EffectItemNumber::kDeceleration) && i + 1 == section.count;
  return linear(item.valueAt(i), item.valueAt(i + 1), t, accelerate, decelerate);
}

int LinearSpeed::getSegmentIndex(const EffectItemNumber& item, const Render::SectionInfo& section) const
{
  int i;
  double t;
  locateLinearSpeed(item, section, i, t);
  return i;
}

std::vector<double> LinearSpeed::pointPositions(const EffectItemNumber& item)
{
  return runningPositions(linearLengths(item), item.points.size());
}

std::vector<double> LinearSpeed::getPointPositions(const Edit::Object&, const EffectItemNumber& item) const
{
  // The object is not needed: the positions follow from the distances between points, not from its
  // section boundaries.
  return pointPositions(item);
}

InterpolationMove::InterpolationMove() : MovementBase(L"補間移動", -1, 1, 1, -1, 1, 1, 0) {}

double InterpolationMove::getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                                   const Render::ObjectContext& context) const
{
  const Partners p(item);
  const int k = section.index;
  const int n = section.count;
  // A0 keeps the previous point as read, so that with a single section the extrapolated A does not
  // feed into D.
  const Vec3 B = p.at(k), C = p.at(k + 1), A0 = p.at(k - 1);
  Vec3 A = A0, D = p.at(k + 2);
  // Without the flag the missing neighbour is extrapolated and the curve starts in motion. With it
  // A stays as read; if A equals B, U is 0, cp1 falls on B and the movement starts from rest. D
  // does the same at the other end.
  if (k <= 0 && !(item.flags & EffectItemNumber::kAcceleration))
    A = (5.0 / 3.0) * B - C + (1.0 / 3.0) * D;
  if (k >= n - 1 && !(item.flags & EffectItemNumber::kDeceleration))
    D = (5.0 / 3.0) * C - B + (1.0 / 3.0) * A0;
  const double U = length(B - A), V = length(C - B), W = length(D - C);
  // The direction at B mixes both adjoining segments by length. The section before computes the
  // same offset for its cp2 with the opposite sign, so the curve has no corner at an inner point.
  // For A, B, C = 0, 10, 20 cp1 is 13.33. The 1e-4 keeps coinciding points from dividing by 0.
  const Vec3 cp1 = B + (1.0 / (std::max(U + V, 1e-4) * 3)) * (U * (C - B) + V * (B - A));
  const Vec3 cp2 = C - (1.0 / (std::max(V + W, 1e-4) * 3)) * (W * (C - B) + V * (D - C));

  // Section lengths: this one, the previous and the next (this one at the ends).
  const double H = section.length;
  double I = H, J = H;
  if (n > 1) {
    const ObjectFrames object = ObjectFrames::of(context);
    if (k > 0)
      I = object.sectionLength(k - 1);
    if (k < n - 1)
      J = object.sectionLength(k + 1);
  }
  const double o = section.offset / section.length, q = 1.0 - o;
  // Maps time to the curve parameter. At the start t grows by 2.25 / (H + I) per frame, the same
  // seen from either side of a boundary, so sections of different length join without a jump in
  // speed. Equal lengths give controls 0.375 and 0.625, and o = 0.5 gives t = 0.5.
  const double t = 3 * o * q * q * (0.75 * H / std::max(1.0, H + I)) +
                   3 * o * o * q * (1.0 - 0.75 * H / std::max(1.0, H + J)) + o * o * o;
  return bezier(t, B, cp1, cp2, C)[0];
}

InterpolationSpeed::InterpolationSpeed() : MovementBase(L"補間移動(時間制御)", -1, -1, -1, -1, 0, 1, 1) {}

double InterpolationSpeed::getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                                    const Render::ObjectContext&) const
{
  const Extended ext(item);
  int i;
  double t;
  locateInterpolationSpeed(item, ext, section, i, t);
  const double w0 = ext.dist(i), w1 = ext.dist(i + 1), w2 = ext.dist(i + 2);
  const double u = 1.0 - t;
  // Does by distance what InterpolationMove does by frames. Three equal distances give controls
  // 1/3 and 2/3, so tau equals t; a longer segment before this one lowers the start speed.
  const double tau = 3 * t * u * u * ((2.0 / 3.0) * w1 / std::max(w1 + w0, 1e-4)) +
                     3 * t * t * u * (1.0 - (2.0 / 3.0) * w1 / std::max(w1 + w2, 1e-4)) + t * t * t;
  const Vec3 A = ext.at(i), B = ext.at(i + 1), C = ext.at(i + 2), D = ext.at(i + 3);
  const Vec3 cp1 = B + (1.0 / (std::max(w0 + w1, 1e-4) * 3)) * (w0 * (C - B) + w1 * (B - A));
  const Vec3 cp2 = C - (1.0 / (std::max(w1 + w2, 1e-4) * 3)) * (w2 * (C - B) + w1 * (D - C));
  return bezier(tau, B, cp1, cp2, C)[0];
}

int InterpolationSpeed::getSegmentIndex(const EffectItemNumber& item, const Render::SectionInfo& section) const
{
  const Extended ext(item);
  int i;
  double t;
  locateInterpolationSpeed(item, ext, section, i, t);
  return i;
}

std::vector<double> InterpolationSpeed::pointPositions(const EffectItemNumber& item)
{
  const Extended ext(item);
  return runningPositions(ext.segments(item.pointCount()), item.points.size());
}

std::vector<double> InterpolationSpeed::getPointPositions(const Edit::Object&, const EffectItemNumber& item) const
{
  return pointPositions(item);
}

// The one parameter is the period in frames between two random keys.
RandomMove::RandomMove() : MovementBase(L"ランダム移動", -1, -1, -1, 2, 1, 1, 0) { defaultParameters = {15.0}; }

float RandomMove::random(int32_t key, int32_t seed)
{
  // Keys and seeds enter sign-extended; all arithmetic is unsigned 64-bit.
  const uint64_t k = static_cast<uint64_t>(static_cast<int64_t>(key));
  const uint64_t s = static_cast<uint64_t>(static_cast<int64_t>(seed));
  const uint64_t h0 = k * 97553u + s * 135829u;
  const uint64_t h1 = (h0 ^ (h0 << 17) ^ 0x137bd137bd137bd1ull) + s;
  // Each round folds in the seed or the key again. Wrapping is part of the result, and a change to
  // any constant or to the order would alter the path of existing items.
  const uint64_t h2 = (h1 ^ (h1 >> 19) ^ 0x37bd137bd137bd13ull) + k;
  const uint64_t h3 = (h2 ^ (h2 << 41) ^ 0x7bd137bd137bd137ull) + s;
  const uint64_t h4 = (h3 ^ (h3 >> 47) ^ 0xbd137bd137bd137bull) + k;
  const uint64_t g = h4 * 97555u - (h4 / 135829u) * 135829u;
  const uint64_t t1 = g ^ (g << 17) ^ 0x137bd137bd137bd1ull;
  const uint64_t t2 = t1 ^ (t1 >> 19) ^ 0x37bd137bd137bd13ull;
  const uint64_t t3 = t2 ^ (t2 << 41) ^ 0x7bd137bd137bd137ull;
  const uint64_t t4 = t3 ^ (t3 >> 47) ^ 0xbd137bd137bd137bull;
  // The remainder reaches 4294967296, so 1.0 itself can be returned.
  return static_cast<float>(t4 % 4294967297ull) * (1.0f / 4294967296.0f);
}

int32_t RandomMove::contextSeed(const EffectItemNumber& item, const Render::ObjectContext& context)
{
  const uint32_t start = static_cast<uint32_t>(ObjectFrames::of(context).start);
  // Copies with the same item seed still move differently on another layer or at another start.
  // Part 0 at start 100 on layer 2 gives 100 * 256 ^ 2 = 25602.
  const uint32_t mix =
      (((static_cast<uint32_t>(context.index) << 8) ^ start) << 8) ^ static_cast<uint32_t>(context.layer);
  return static_cast<int32_t>(static_cast<uint32_t>(item.getRandomSeed()) ^ mix);
}

double RandomMove::getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                            const Render::ObjectContext& context) const
{
  const auto& parameters = item.getMovementParams();
  // Cut to whole frames and held at 1 or more, as the offset is divided by it.
  const int period = parameters.empty() ? 1 : std::max(1, static_cast<int>(parameters[0]));
  const double x = section.offset / period;
  // Period 15 at offset 20 gives x = 1.33, which lies a third of the way from key 1 to key 2. Each
  // key's value depends on key and seed alone, so frames can be computed in any order.
  const double whole = std::floor(x);
  const int e = static_cast<int>(whole);
  const double c = x - whole;
  const int32_t seed = contextSeed(item, context);
  const double low = item.valueAt(0);
  // A single point leaves no span, and the value stays at it.
  const double span = item.pointCount() > 1 ? item.valueAt(1) - low : 0.0;
  const auto R = [&](int key) { return low + span * random(key, seed); };
  const double r0 = R(e), r1 = R(e + 1);
  // Both controls take the key outside the segment, then the near and the far end, so F is built
  // as G seen from the other side. At e = 0 this asks for key -1.
  const double G = System::computeSplineControl(R(e - 1), r0, r1);
  const double F = System::computeSplineControl(R(e + 2), r1, r0);
  return bezier(c, r0, G, F, r1);
}

bool RandomMove::canDrawPath() const { return false; }

TeleportationMove::TeleportationMove() : MovementBase(L"瞬間移動", -1, -1, -1, -1, 1, 1, 0) {}

double TeleportationMove::getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                                   const Render::ObjectContext&) const
{
  return item.valueAt(section.index);
}

bool TeleportationMove::canEditPoint(const EffectItemNumber& item, int index) const
{
  return index < item.pointCount() - 1;
}

SpeedMove::SpeedMove() : MovementBase(L"移動量指定", -1, -1, -1, 2, 1, 1, 0) {}

double SpeedMove::getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                           const Render::ObjectContext&) const
{
  return item.valueAt(0) + item.valueAt(1) * section.offset;
}

// Point 1 is a rate, not a position, so it cannot be moved like one.
bool SpeedMove::canEditPoint(const EffectItemNumber&, int index) const { return index == 0; }

} // namespace Effect
