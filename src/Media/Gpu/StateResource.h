#pragma once
// A pipeline state object made on first use by its installed generator and kept until exit.
#include <functional>
#include <memory>
#include <mutex>

#include "Media/Gpu/GpuError.h"

namespace Media {

template <class T>
class StateResource {
public:
  using Generator = std::function<std::unique_ptr<T>()>;
  void setGenerator(Generator g) { generator_ = std::move(g); }
  T* get(const char* place = "Media::StateResource::createResource")
  {
    std::call_once(once_, [&] {
      if (!generator_)
        throwGpuMessage(place, "resource generator not set.");
      object_ = generator_();
    });
    if (!object_)
      throwGpuMessage(place, "resource generator not set.");
    return object_.get();
  }

private:
  Generator generator_;
  std::once_flag once_;
  std::unique_ptr<T> object_;
};

} // namespace Media
