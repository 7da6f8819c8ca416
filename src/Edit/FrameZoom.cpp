/*
 * Keeps a zoom value within its limits and steps it through a table that must stay ascending,
 * because findZoomLevel searches it by bisection.
 */
#include "Edit/FrameZoom.h"

#include <algorithm>

namespace Edit {

const std::array<int, 27> FrameZoom::kTable = {20,   30,    40,    50,    75,    100,   150,   200,   300,
                                               400,  500,   750,   1000,  1500,  2000,  3000,  4000,  5000,
                                               7500, 10000, 15000, 20000, 30000, 40000, 50000, 75000, 100000};

void FrameZoom::onAssigned() { value_ = std::clamp(value_, kMin, kMax); }

int FrameZoom::findZoomLevel(int zoom)
{
  return static_cast<int>(std::lower_bound(kTable.begin(), kTable.end(), zoom) - kTable.begin());
}

FrameZoom FrameZoom::stepZoomLevel(int zoom, int steps)
{
  const int count = static_cast<int>(kTable.size());
  int i = findZoomLevel(zoom);
  // For 60 the search gives index 4 (75), this goes back to 3 (50), and one step up then yields
  // 75. A zoom above the table gives index 27, so the bounds test has to come first.
  if (i < count && zoom < kTable[i])
    i -= 1;
  long long next = static_cast<long long>(i) + steps;
  next = std::clamp<long long>(next, 0, count - 1);
  return FrameZoom(kTable[static_cast<size_t>(next)]);
}

} // namespace Edit
