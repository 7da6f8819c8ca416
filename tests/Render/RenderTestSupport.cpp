/*
 * Builds a small scene from recording effects, renders it through a real video worker and hands
 * the finished image back as floats for comparison. Effects write what they saw into one
 * process-wide journal, which a test drains to check the order of the work. SetUp has to run
 * before objects are placed, since placing them needs both the registered effects and the scene.
 * The render calls start the work, wait on the object thread and only then read the image, which
 * stays in its own format until a pixel is asked for.
 */
#include "RenderTestSupport.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "Anchor/AnchorList.h"
#include "Effect/EffectService.h"
#include "GpuTestSupport.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "Render/AudioObjectContext.h"
#include "Render/ControlMatrices.h"
#include "Render/RenderSection.h"
#include "Render/ResourceCache.h"
#include "Setting/SettingService.h"

namespace RenderTest {

void Journal::add(std::string line)
{
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
}

std::vector<std::string> Journal::take()
{
  std::lock_guard lock(mutex_);
  // Empties the list under the same lock, so a line added from another thread lands in this result
  // or the next, never in both.
  return std::exchange(lines_, {});
}

Journal& journal()
{
  static Journal j;
  return j;
}

namespace {

std::string describe(const Render::ObjectContext& context)
{
  std::string s = " L" + std::to_string(context.layer);
  // A view without a target is written as "frame"; only a target in the service's mask format
  // gives "mask".
  const bool mask =
      context.view.target && context.view.target->format() == Media::Direct3DService::require().maskFormat;
  s += mask ? " mask" : " frame";
  s += " f" + std::to_string(context.frame);
  // Held frame 0 is valid and gives " h0"; only negative values mean that nothing is held.
  if (context.heldFrame >= 0)
    s += " h" + std::to_string(context.heldFrame);
  if (context.view.camera)
    s += " cam";
  if (context.view.group)
    s += " g" + std::to_string(context.view.group->layerIndex);
  return s;
}

// Widens a 16-bit float by scaling its integer mantissa. For 0x3800 the exponent is 14 and the
// mantissa 0, so the result is 1024 * 2^-11 = 0.5. Exponent 0 has no implied leading 1024, which
// covers zero and the subnormals.
float halfToFloat(std::uint16_t h)
{
  const int sign = h >> 15, exponent = (h >> 10) & 31, mantissa = h & 1023;
  float v;
  if (exponent == 0)
    v = std::ldexp(float(mantissa), -24);
  else if (exponent == 31)
    v = mantissa ? NAN : INFINITY;
  else
    v = std::ldexp(float(mantissa + 1024), exponent - 25);
  return sign ? -v : v;
}

} // namespace

SolidInput::SolidInput() : EffectClass(L"単色テスト", Effect::EffectType::Input, Effect::MediaType::Video) {}

Effect::VideoImage SolidInput::inputVideo(Render::ObjectContext& context)
{
  // Runs before the journal entry, so a job held here has not been recorded yet.
  if (during)
    during();
  if (!tag.empty())
    journal().add(tag + describe(context));
  // These pixels are passed on as they are, already premultiplied, and the colour is then ignored.
  if (!pixels.empty())
    return Effect::VideoImage(GpuTest::makeBuffer(width, height, pixels));
  auto image = std::make_shared<Media::ResourceBuffer>(width, height);
  // The clear writes raw values, so alpha is multiplied in here: {1, 0, 0, 0.5} becomes {0.5, 0,
  // 0, 0.5}.
  const float premultiplied[4] = {color[0] * color[3], color[1] * color[3], color[2] * color[3], color[3]};
  image->clear(premultiplied);
  return image;
}

TestGroupControl::TestGroupControl()
    : EffectClass(L"グループ制御", Effect::EffectType::Control, Effect::MediaType::Video)
{}

void TestGroupControl::controlVideo(Render::ObjectContext& context)
{
  journal().add("group" + describe(context) + " outer " + std::to_string(enclosingGroupLayer));
}

void TestGroupControl::collectAnchors(Render::ObjectContext& context, int, int)
{
  context.anchors->addDotMarker(this, {0, 0, 1, 2});
}

TestCameraControl::TestCameraControl()
    : EffectClass(L"カメラ制御", Effect::EffectType::Control, Effect::MediaType::Video)
{}

void TestCameraControl::preInputVideo(Render::ObjectContext& context)
{
  // A view that already has a camera keeps it, and madeCamera is left as it was.
  if (context.view.camera)
    return;
  auto camera = std::make_shared<Render::CameraMatrices>();
  const float f = 1024, w = float(context.scene->width), h = float(context.scene->height);
  camera->viewProjection =
      Media::lookTo(camera->eye, camera->direction, {0, 1, 0, 0}) * Render::cameraProjection(f, w, h);
  context.madeCamera = camera;
}

void TestCameraControl::controlVideo(Render::ObjectContext& context)
{
  // One method serves both jobs; the presence of a camera in the view is what marks the closing
  // one.
  journal().add(std::string(context.view.camera ? "camera close" : "camera open") + describe(context));
}

TestTimeControl::TestTimeControl()
    : EffectClass(L"時間制御(オブジェクト)", Effect::EffectType::Control, Effect::MediaType::VideoAudio)
{}

void TestTimeControl::preInputVideo(Render::ObjectContext& context)
{
  context.frame += shift;
  context.time += shift;
}

void TestTimeControl::preInputAudio(Render::AudioObjectContext& context)
{
  context.frame += shift;
  context.time += shift;
  const Edit::Scene& s = *context.scene;
  // Derived from the frame just shifted, so it must follow the shift; otherwise the sound would
  // start at the old frame's samples.
  context.firstSample = Render::firstSampleOfFrame(s.audioRate, context.frame, s.videoRate, s.videoScale);
}

Frame decode(std::shared_ptr<const Media::ImageBuffer> image)
{
  Frame f;
  f.width = int(image->width());
  f.height = int(image->height());
  // Moved last because the size is read through the pointer above, which must not be null.
  f.image = std::move(image);
  return f;
}

// The caller keeps x and y inside the image; neither is checked here.
Pixel Frame::at(int x, int y) const
{
  Pixel p{};
  const std::uint8_t* row = image->row(std::uint32_t(y));
  for (int c = 0; c < 4; ++c) {
    // Format 10 takes 8 bytes a pixel, so channel 1 of x = 3 starts at byte 26. Any other format
    // is read as 4 bytes a pixel, with 255 giving 1.0.
    if (image->format() == 10) {
      std::uint16_t h;
      std::memcpy(&h, row + (x * 4 + c) * 2, 2);
      p[std::size_t(c)] = halfToFloat(h);
    } else {
      p[std::size_t(c)] = float(row[x * 4 + c]) / 255.0f;
    }
  }
  return p;
}

::testing::AssertionResult near(const Pixel& actual, const Pixel& expected, float tolerance)
{
  // The test is written as "not within tolerance" so that a NaN channel, for which every
  // comparison is false, fails too.
  for (std::size_t i = 0; i < 4; ++i)
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
      return ::testing::AssertionFailure()
             << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3] << ") instead of ("
             << expected[0] << ", " << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
  return ::testing::AssertionSuccess();
}

void RenderFixture::SetUp()
{
  Setting::SettingService::acquire();
  GpuTest::service();
  registry = &Effect::EffectService::acquire();
  registry->registerEffect<SolidInput>();
  // The recording controls stand in for the built-in ones of the same names.
  for (const wchar_t* name : {L"グループ制御", L"カメラ制御", L"時間制御(オブジェクト)"})
    registry->unregisterEffect(name);
  registry->registerEffect<TestGroupControl>();
  registry->registerEffect<TestCameraControl>();
  registry->registerEffect<TestTimeControl>();
  worker = std::make_unique<Render::RenderVideoWorker>(GpuTest::service(), nullptr);
  scene = std::make_shared<Edit::Scene>(1, 0);
  scene->width = 1920;
  scene->height = 1080;
  // The journal outlives each fixture, so lines left by an earlier test are dropped here.
  journal().take();
}

void RenderFixture::TearDown()
{
  // The worker and scene go while the services are still held, and the services are then released
  // in the reverse order of SetUp.
  worker.reset();
  scene.reset();
  Effect::EffectService::release();
  Setting::SettingService::release();
}

std::shared_ptr<Edit::Object> RenderFixture::place(const wchar_t* name, int layer, int start, int end)
{
  auto object = scene->createLayerObject(name, layer, start, end);
  // A fatal assertion needs a function returning void, so a failed creation is only recorded and
  // the null object still reaches the caller.
  EXPECT_TRUE(object) << "no object of the effect";
  scene->updateLayers();
  return object;
}

std::shared_ptr<Edit::Object> RenderFixture::solid(int layer, std::uint32_t width, std::uint32_t height, Pixel color,
                                                   int start, int end)
{
  auto object = place(L"単色テスト", layer, start, end);
  SolidInput& in = input(*object);
  in.width = width;
  in.height = height;
  in.color = color;
  return object;
}

// Relies on the chain holding the input at 0 and the output at 1; a missing entry or another
// effect type throws.
SolidInput& RenderFixture::input(const Edit::Object& object) { return dynamic_cast<SolidInput&>(*object.chain.at(0)); }

Effect::VideoOutput& RenderFixture::output(const Edit::Object& object)
{
  return dynamic_cast<Effect::VideoOutput&>(*object.chain.at(1));
}

void RenderFixture::set(Effect::EffectItemNumber& item, double value)
{
  for (int i = 0; i < item.pointCount(); ++i)
    item.setValue(value, i);
}

Frame RenderFixture::render(int frame)
{
  std::shared_ptr<Media::ImageBuffer> image;
  worker->renderSceneImage(scene, frame, [&image](std::shared_ptr<Media::ImageBuffer> made) { image = made; });
  // The callback writes to a local by reference, so the wait must come before the image is read or
  // the function returns.
  worker->objectThread().waitTasks();
  if (!image) {
    ADD_FAILURE() << "no image";
    return {};
  }
  return decode(image);
}

Frame RenderFixture::renderInto(const std::shared_ptr<Media::RenderBuffer>& buffer, int frame,
                                Anchor::AnchorList* anchors)
{
  // A new cache for each call keeps named images from carrying over; only the buffer links one
  // frame to the next.
  auto resources = std::make_shared<Render::ResourceCache>(worker->getTemporaryImageCacheSize());
  std::shared_ptr<Media::ImageBuffer> image;
  {
    // The inner scope destroys the section before the copy is pushed, so work queued by its
    // destructor is also ahead of the copy.
    Render::RenderWorkerBase::RenderSection section(*worker, *scene, frame, *buffer, *resources, anchors, INT_MAX,
                                                    false, 0);
  }
  worker->pushJob([&image, buffer] { image = buffer->copyToImage(); });
  worker->objectThread().waitTasks();
  // The Frame returned on failure has size 0 and no image, so its pixels must not be read.
  if (!image) {
    ADD_FAILURE() << "no image";
    return {};
  }
  return decode(image);
}

Frame RenderFixture::renderPreview(int frame, Anchor::AnchorList& anchors)
{
  // Leaves only this frame's handles in a list that is used again.
  anchors.items.clear();
  const Media::Direct3DService& d3d = worker->direct3D();
  return renderInto(std::make_shared<Media::RenderBuffer>(d3d.pixelFormat, d3d.defaultSampleDesc), frame, &anchors);
}

} // namespace RenderTest
