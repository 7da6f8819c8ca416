/*
 * Supplies what a movement does when it overrides nothing, and measures the sections of an object.
 * By default points sit on the section boundaries, can be edited and have a path to draw. A value
 * has no default: getValue throws, so each usable movement overrides it.
 */
#include "Effect/Movement/MovementBase.h"

#include <algorithm>

#include "Effect/Movement/ObjectFrames.h"
#include "System/Exception.h"

namespace Effect {

MovementBase::MovementBase(const wchar_t* name, int32_t pointCount, int32_t acceleration, int32_t deceleration,
                           int32_t sections, uint8_t anchorAnywhere, uint8_t listed, uint8_t offersCurve)
    : name(name), pointCount(pointCount), acceleration(acceleration), deceleration(deceleration), sections(sections),
      anchorAnywhere(anchorAnywhere), listed(listed), offersCurve(offersCurve)
{}

double MovementBase::getValue(const EffectItemNumber&, const Render::SectionInfo&, const Render::ObjectContext&) const
{
  throw System::makeException("Effect::MovementBase::getValue", "not implement.");
}

int MovementBase::getSegmentIndex(const EffectItemNumber&, const Render::SectionInfo&) const { return -1; }

std::vector<double> MovementBase::getPointPositions(const Edit::Object& object, const EffectItemNumber&) const
{
  const ObjectFrames frames = ObjectFrames::of(&object);
  std::vector<double> positions;
  if (!frames.boundaries)
    return positions;
  // A double, so the division below keeps its fraction, and at least 1 so it is never by 0. A
  // boundary at 25 in 100 frames gives 0.25.
  const double length = std::max(1, frames.end - frames.start);
  for (int boundary : *frames.boundaries)
    positions.push_back(boundary / length);
  return positions;
}

bool MovementBase::canEditPoint(const EffectItemNumber&, int) const { return true; }

bool MovementBase::canDrawPath() const { return true; }

int ObjectFrames::sectionLength(int index) const
{
  // n boundaries, counted from the object's start, make n + 1 sections: 30 and 70 in 100 frames
  // give 30, 40 and 30. Indices outside get the first or last section.
  const int n = boundaryCount();
  int length;
  if (n == 0)
    length = end - start;
  else if (index <= 0)
    length = (*boundaries)[0];
  else if (index < n)
    length = (*boundaries)[index] - (*boundaries)[index - 1];
  else
    length = end - start - (*boundaries)[n - 1];
  return std::max(1, length);
}

} // namespace Effect
