#pragma once
// Puts a render context's current object and its section back when a chain walk ends (or throws);
// for the video and the audio form of the object context alike.
#include <memory>

#include "Render/SectionInfo.h"

namespace Edit {
class Object;
}

namespace Render {

template <class Context>
class CurrentObjectScope {
public:
  explicit CurrentObjectScope(Context& context) : context_(context), object_(context.object), section_(context.section)
  {}
  ~CurrentObjectScope()
  {
    context_.object = std::move(object_);
    context_.section = section_;
  }
  CurrentObjectScope(const CurrentObjectScope&) = delete;
  CurrentObjectScope& operator=(const CurrentObjectScope&) = delete;

private:
  Context& context_;
  std::shared_ptr<Edit::Object> object_;
  SectionInfo section_;
};

} // namespace Render
