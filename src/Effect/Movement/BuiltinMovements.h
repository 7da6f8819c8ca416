#pragma once
// The nine built-in movements, in registration order.
#include "Effect/Movement/MovementBase.h"

namespace Effect {

// P(0).
class NoMove : public MovementBase {
public:
  NoMove();
  double getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                  const Render::ObjectContext& context) const override;
};

// Two points, start and end of the play range; the media inputs read them themselves.
class MovieRange : public MovementBase {
public:
  MovieRange();
  double getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                  const Render::ObjectContext& context) const override;
};

class LinearMove : public MovementBase {
public:
  LinearMove();
  double getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                  const Render::ObjectContext& context) const override;
};

// Constant speed along the path through all points over the whole object.
class LinearSpeed : public MovementBase {
public:
  LinearSpeed();
  double getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                  const Render::ObjectContext& context) const override;
  int getSegmentIndex(const EffectItemNumber& item, const Render::SectionInfo& section) const override;
  std::vector<double> getPointPositions(const Edit::Object& object, const EffectItemNumber& item) const override;
  // Running sums of the segment lengths over their total, for items with at least three points.
  static std::vector<double> pointPositions(const EffectItemNumber& item);
};

// A smooth curve through all points, section by section.
class InterpolationMove : public MovementBase {
public:
  InterpolationMove();
  double getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                  const Render::ObjectContext& context) const override;
};

class InterpolationSpeed : public MovementBase {
public:
  InterpolationSpeed();
  double getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                  const Render::ObjectContext& context) const override;
  int getSegmentIndex(const EffectItemNumber& item, const Render::SectionInfo& section) const override;
  std::vector<double> getPointPositions(const Edit::Object& object, const EffectItemNumber& item) const override;
  static std::vector<double> pointPositions(const EffectItemNumber& item);
};

// Wanders between P(0) and P(1), a new random key every period frames.
class RandomMove : public MovementBase {
public:
  RandomMove();
  double getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                  const Render::ObjectContext& context) const override;
  bool canDrawPath() const override;
  // r(k) in 0..1 for a key and a seed.
  static float random(int32_t key, int32_t seed);
  // The seed of an item at a context: item seed ^ part index, object start and layer.
  static int32_t contextSeed(const EffectItemNumber& item, const Render::ObjectContext& context);
};

// Jumps at every section boundary; the last point never takes effect.
class TeleportationMove : public MovementBase {
public:
  TeleportationMove();
  double getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                  const Render::ObjectContext& context) const override;
  bool canEditPoint(const EffectItemNumber& item, int index) const override;
};

// P(0) + P(1) per frame from the object's start.
class SpeedMove : public MovementBase {
public:
  SpeedMove();
  double getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                  const Render::ObjectContext& context) const override;
  bool canEditPoint(const EffectItemNumber& item, int index) const override;
};

} // namespace Effect
