#pragma once
// A drawing resource created on first use by its generator and kept until the holder dies.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "System/Exception.h"

namespace Media {

template <class T>
class ComResource {
public:
  using Generator = std::function<void(std::unique_ptr<T>*)>;

  ComResource() = default;
  explicit ComResource(Generator generator) : generator_(std::move(generator)) {}
  ComResource(const ComResource&) = delete;
  ComResource& operator=(const ComResource&) = delete;

  void setGenerator(Generator generator) { generator_ = std::move(generator); }
  bool created() const { return object_ != nullptr; }
  void release() { object_.reset(); }

  // The object, created now when it does not exist yet. A generator that throws leaves the
  // holder empty, so the next call tries again.
  T& get()
  {
    if (!object_)
      createResource();
    return *object_;
  }

  void createResource()
  {
    Generator generator = generator_;
    if (!generator) {
      const std::string place = std::string("Media::ComResource<") + typeid(T).name() + ">::createResource";
      throw System::makeException(place.c_str(), "resource generator not set.");
    }
    generator(&object_);
  }

private:
  std::unique_ptr<T> object_;
  Generator generator_;
};

} // namespace Media
