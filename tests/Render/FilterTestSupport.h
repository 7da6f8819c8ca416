#pragma once
// Filters called directly on small GPU images: a context that evaluates items at frame 0, images
// made from pixels and read back as floats, and the registered prototypes.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Edit/Object.h"
#include "Effect/EffectDefine.h"
#include "Effect/EffectService.h"
#include "GpuTestSupport.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/ObjectContext.h"
#include "Render/SectionInfo.h"
#include "RenderTestSupport.h"

namespace FilterTest {

using Pixel = GpuTest::Pixel;

// A CPU image, row-major.
struct Image {
  int width = 0, height = 0;
  std::vector<Pixel> pixels;
  Image() = default;
  Image(int w, int h, Pixel fill = {0, 0, 0, 0}) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
  Pixel& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
  const Pixel& at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

inline Effect::VideoImage upload(const Image& image)
{
  return Effect::VideoImage(GpuTest::makeBuffer(std::uint32_t(image.width), std::uint32_t(image.height), image.pixels));
}

inline Image download(Media::ResourceBuffer& buffer)
{
  Image out;
  out.width = int(buffer.width());
  out.height = int(buffer.height());
  out.pixels = GpuTest::readPixels(buffer);
  return out;
}

// A context of an object over frames 0..99 at frame 0, inside the scene.
inline Render::ObjectContext contextAtStart(Edit::Scene* scene)
{
  Render::ObjectContext context;
  context.scene = scene;
  context.object = std::make_shared<Edit::Object>(0, 0, 99);
  Render::calcSectionInfo(context.section, 0, 99, {}, 0, 0.0);
  return context;
}

template <class T>
std::shared_ptr<T> prototype(const wchar_t* name)
{
  Effect::EffectDefine* define = Effect::EffectService::findEffectDefine(name);
  return define ? std::dynamic_pointer_cast<T>(define->getPrototype()) : nullptr;
}

// The largest difference of any channel, or infinity when the sizes differ.
inline float maxDifference(const Image& a, const Image& b)
{
  if (a.width != b.width || a.height != b.height)
    return INFINITY;
  float d = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    for (int c = 0; c < 4; ++c)
      d = std::max(d, std::fabs(a.pixels[i][std::size_t(c)] - b.pixels[i][std::size_t(c)]));
  return d;
}

// A filter of the registry run directly on images, its items set by the test.
class FilterFixture : public RenderTest::RenderFixture {
protected:
  template <class T>
  std::shared_ptr<T> make(const wchar_t* name)
  {
    auto effect = std::dynamic_pointer_cast<T>(registry->createEffect(name));
    EXPECT_TRUE(effect) << "not registered";
    return effect;
  }
  // The filter's image of the source, read back (empty when it gave none).
  Image run(Effect::EffectBase& effect, const Image& source)
  {
    context = contextAtStart(scene.get());
    auto out = effect.filterVideo(upload(source), context);
    return out ? download(*out) : Image();
  }
  // The same at `time` (frames of the scene) into the object.
  Image runAt(Effect::EffectBase& effect, const Image& source, double time)
  {
    context = contextAtStart(scene.get());
    context.time = time;
    auto out = effect.filterVideo(upload(source), context);
    return out ? download(*out) : Image();
  }
  Render::ObjectContext context;
};

} // namespace FilterTest
