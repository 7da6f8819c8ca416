#pragma once
// The empty base of the video and audio render results, so that a context can keep either in one
// shared pointer and find out its kind by a downcast.

namespace Render {

class PreInputBuffer {
public:
  virtual ~PreInputBuffer() = default;
};

} // namespace Render
