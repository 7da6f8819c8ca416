/*
 * Finds the section of a frame by binary search and measures the time from that section's first
 * frame; the boundaries must be in ascending order.
 */
#include "Render/SectionInfo.h"

#include <algorithm>

#include "Edit/Object.h"

namespace Render {

void calcSectionInfo(SectionInfo& out, int start, int end, const std::vector<int>& boundaries, int frame, double time)
{
  const int n = static_cast<int>(boundaries.size());
  // upper_bound counts the boundaries at or before the frame, so a frame on a boundary opens the
  // next section. With start 100 and boundaries 30 and 60, frame 130 gives index 1, first 130 and
  // length 30.
  const int index =
      static_cast<int>(std::upper_bound(boundaries.begin(), boundaries.end(), frame - start) - boundaries.begin());
  int first;
  if (index == 0)
    first = start;
  else if (index - 1 < n)
    first = start + boundaries[index - 1];
  else
    first = end + 1;
  int length;
  if (n == 0)
    length = end - start;
  else if (index == 0)
    length = boundaries[0];
  else if (index < n)
    length = boundaries[index] - boundaries[index - 1];
  else
    length = end - boundaries[n - 1] - start;
  out.index = index;
  out.count = n + 1;
  out.offset = time - first;
  out.length = std::max(1, length);
  out.position = (time - start) / std::max(end - start, 1);
}

void calcSectionInfo(SectionInfo& out, const Edit::Object& object, int frame, double time)
{
  calcSectionInfo(out, object.startFrame, object.endFrame, object.sections, frame, time);
}

} // namespace Render
