#pragma once
// The four stroke styles the whole program shares: 0 dashes of 3 on 3, 1 the standard dash,
// 2 round caps and join (icon lines, round figure outlines), 3 bevel join.
#include <array>

#include "Media/Draw/StrokeStyle.h"

namespace Resource {

class StrokeStyleList {
public:
  enum Entry { Dot, Dash, Round, Bevel, Count };
  StrokeStyleList();
  const Media::StrokeStyle& operator[](int entry) const { return styles_[entry]; }
  // The process-wide list.
  static const StrokeStyleList& shared();

private:
  std::array<Media::StrokeStyle, Count> styles_;
};

// Mix-in of classes that stroke with the shared styles.
class StrokeStyleResource {
public:
  StrokeStyleResource() : strokeStyleList(&StrokeStyleList::shared()) {}
  const StrokeStyleList* strokeStyleList;
};

} // namespace Resource
