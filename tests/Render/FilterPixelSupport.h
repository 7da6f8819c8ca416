#pragma once
// Pixel tests of single filters: a filter of the registry on a solid object, run on a small image
// made in the test, with the straight-colour conversions the colour filters are defined by.
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "GpuTestSupport.h"
#include "RenderTestSupport.h"

namespace FilterTest {

using Pixel = RenderTest::Pixel;

inline std::array<float, 3> toYuv(float r, float g, float b)
{
  return {0.299f * r + 0.587f * g + 0.114f * b, -0.169f * r - 0.331f * g + 0.5f * b,
          0.5f * r - 0.419f * g - 0.081f * b};
}
inline std::array<float, 3> toRgb(float y, float u, float v)
{
  return {y + 1.402f * v, y - 0.344f * u - 0.714f * v, y + 1.772f * u};
}
// A straight colour with its alpha, premultiplied.
inline Pixel premultiplied(float r, float g, float b, float a) { return {r * a, g * a, b * a, a}; }

class FilterFixture : public RenderTest::RenderFixture {
protected:
  void SetUp() override
  {
    RenderFixture::SetUp();
    object = solid(0, 64, 48, RenderTest::kRed);
  }

  // A new instance of the named filter, appended to the object's chain.
  template <class T>
  T& add(const wchar_t* name)
  {
    auto effect = registry->createEffect(name);
    EXPECT_TRUE(effect) << "not registered";
    object->chain.push_back(effect);
    return dynamic_cast<T&>(*effect);
  }

  Render::ObjectContext context()
  {
    Render::ObjectContext c;
    c.scene = scene.get();
    c.setCurrent(object);
    return c;
  }

  static std::shared_ptr<Media::ResourceBuffer> image(std::uint32_t width, std::uint32_t height,
                                                      const std::vector<Pixel>& pixels)
  {
    return GpuTest::makeBuffer(width, height, pixels);
  }
  static std::shared_ptr<Media::ResourceBuffer> solidImage(std::uint32_t width, std::uint32_t height, Pixel p)
  {
    return image(width, height, std::vector<Pixel>(std::size_t(width) * height, p));
  }

  std::shared_ptr<Edit::Object> object;
};

} // namespace FilterTest
