#pragma once
// Small vector icons in unit coordinates (0..1 across the rectangle they are drawn into).
#include <initializer_list>
#include <vector>

namespace Media {

struct IconGlyph {
  struct Point {
    float x, y;
  };
  struct Segment {
    float x0, y0, x1, y1, width; // width is relative to the drawn height
  };
  bool hasTriangle = false;
  Point triangle[3] = {};
  bool hasRect = false;
  float rect[4] = {}; // left, top, right, bottom
  std::vector<Segment> segments;
};

extern const IconGlyph iconStepForward, iconDoubleLeft, iconDoubleRight, iconSkipStart, iconSkipEnd, iconPlay, iconStop,
    iconStepBack, iconMinusBold, iconPlusBold, iconPlus, iconArrowRight, iconArrowLeft, iconFolder, iconArrowUp,
    iconList, iconPause, iconTriangleDown, iconChevronRight, iconChevronDown, iconTriangleUp, iconTriangleLeft,
    iconClose;

// All glyphs in their table order.
const std::vector<const IconGlyph*>& iconGlyphs();

} // namespace Media
