#pragma once
// Position of a frame inside an object whose frame range is divided into sections at its
// boundaries (offsets from the object's start).
#include <cstdint>
#include <vector>

namespace Edit {
class Object;
}

namespace Render {

struct SectionInfo {
  int32_t index = 0;     // section holding the frame, 0 = first
  int32_t count = 1;     // number of sections = boundaries + 1
  double offset = 0.0;   // time minus the first frame of that section
  int32_t length = 1;    // frames in that section, at least 1
  double position = 0.0; // (time - start) / max(end - start, 1), not clamped
};

// Section information of an object spanning start..end (inclusive) with the given boundaries at
// an integer frame and a possibly fractional time.
void calcSectionInfo(SectionInfo& out, int start, int end, const std::vector<int>& boundaries, int frame, double time);
void calcSectionInfo(SectionInfo& out, const Edit::Object& object, int frame, double time);

} // namespace Render
