#pragma once
// A filter that works in place: a part of its input, filtered, is the same part of its result
// (moved only by how much the result grows on each side), each pixel of the result worked out from
// its own place in the input (pixel by pixel, or reading a fixed reach around it). The render
// context may then hand it only the part of a huge input that can be seen.

namespace Render {
class ObjectContext;
}

namespace Effect {

class FilterInPlace {
public:
  virtual ~FilterInPlace() = default;
  // At the context's time (items may make it move pixels or lay them from the image's corner).
  virtual bool filtersInPlace(Render::ObjectContext&) { return true; }
};

} // namespace Effect
