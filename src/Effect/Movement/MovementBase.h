#pragma once
// Base of the movements that turn the points of a number item into its value at a frame.
// Movements keep no state between calls: one registered instance serves every render thread.
#include <cstdint>
#include <vector>

#include "Effect/EffectTypes.h"
#include "Render/SectionInfo.h"

namespace Effect {

class EffectItemNumber;

class MovementBase {
public:
  virtual ~MovementBase() = default;

  virtual double getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                          const Render::ObjectContext& context) const;
  // Index of the point segment the value lies in; -1 unless the movement is time-controlled.
  virtual int getSegmentIndex(const EffectItemNumber& item, const Render::SectionInfo& section) const;
  // Positions 0..1 over the object of the inner points.
  virtual std::vector<double> getPointPositions(const Edit::Object& object, const EffectItemNumber& item) const;
  virtual bool canEditPoint(const EffectItemNumber& item, int index) const;
  virtual bool canDrawPath() const;

  bool hasFixedPointCount() const { return pointCount > 0; }

  const wchar_t* name;
  int32_t pointCount; // fixed number of points, -1 = one per section boundary
  std::vector<double> defaultCurve;
  std::vector<double> defaultParameters;
  int32_t acceleration; // -1 not offered, 0 offered off, 1 offered on
  int32_t deceleration;
  int32_t sections; // "ignore sections": offered < 2, set when >= 1, 2 = always
  uint8_t anchorAnywhere;
  uint8_t listed;
  uint8_t offersCurve;

protected:
  MovementBase(const wchar_t* name, int32_t pointCount, int32_t acceleration, int32_t deceleration, int32_t sections,
               uint8_t anchorAnywhere, uint8_t listed, uint8_t offersCurve);
};

} // namespace Effect
