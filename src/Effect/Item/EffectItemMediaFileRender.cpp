// What the media and mask items hand the filters at render time, through the caches.
#include <cmath>

#include "Cache/CacheKey.h"
#include "Cache/CacheService.h"
#include "Cache/ImageCache.h"
#include "Cache/VramCache.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemMediaFile.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputService.h"
#include "Render/ObjectContext.h"
#include "Render/RenderVideoWorker.h"
#include "Render/ResourceCache.h"
#include "Resource/FigureImage.h"
#include "System/Text.h"

namespace Effect {

namespace {

// Ids of 0 and below are not looked up, which is how the root scene gives no picture. The shared
// pointer keeps the scene alive while the caller reads it.
std::shared_ptr<Edit::Scene> sceneById(std::int32_t id)
{
  Edit::EditService* edit = Edit::EditService::Get();
  return edit && id > 0 ? edit->getProject().findScene(id) : nullptr;
}

void rateOf(const Edit::Scene* scene, double& rate, double& scale)
{
  // Both results are positive whatever the scene holds, so callers can divide by them; without a
  // scene the rate is 30 over 1.
  rate = scene && scene->videoRate > 0 ? scene->videoRate : 30;
  scale = scene && scene->videoScale > 0 ? scene->videoScale : 1;
}

// Seconds since the object's start at the context's frame, in the rendered scene's rate.
double elapsedSeconds(const Render::ObjectContext& context)
{
  double rate, scale;
  rateOf(context.scene, rate, scale);
  const int start = context.object ? context.object->startFrame : 0;
  // With rate 30000 and scale 1001, 60 frames after the start is 60 x 1001 / 30000 = 2.002
  // seconds. Without an object the count runs from frame 0.
  return double(context.frame - start) * scale / rate;
}

// A scene whose render is running on this walk would wait for itself: it gives nothing.
bool renderingNow(const Render::ObjectContext& context, std::int32_t id)
{
  return context.worker && context.worker->hasScene(id);
}

// The frame count and length (seconds) of a media file; 0 frames when it cannot be opened.
void fileLength(const std::wstring& path, std::int32_t& frames, double& seconds)
{
  // Cleared first, so the early return reports 0 frames and no length.
  frames = 0;
  seconds = 0;
  Plugin::InputService* input = Plugin::InputService::Get();
  auto file = input ? input->getInputFile(path, 1) : nullptr;
  if (!file || !file->hasVideo())
    return;
  frames = file->videoFrameCount;
  // 300 frames at rate 30 and scale 1 last 10 seconds. A length of 0 tells mediaSource not to wrap
  // the time.
  seconds = file->rate > 0 ? double(file->videoFrameCount) * file->scale / file->rate : 0.0;
}

double sceneLength(const Edit::Scene& scene)
{
  double rate, scale;
  rateOf(&scene, rate, scale);
  // The last frame is an index, hence the + 1: a last frame of 89 at 30 over 1 gives 3 seconds.
  return double(scene.getLastFrame() + 1) * scale / rate;
}

// What a media item names at a context: a still file, or a movie/scene file name and its time.
struct MediaSource {
  std::wstring name;
  bool still = false;
  double seconds = 0;
};

// A path takes precedence over a scene. False comes back just for a scene that is missing or being
// rendered; a file that cannot be opened still returns true.
bool mediaSource(const EffectItemMediaFile& item, const Render::ObjectContext& context, bool loop, MediaSource& out)
{
  double t = elapsedSeconds(context);
  if (!item.path.empty()) {
    std::int32_t frames = 0;
    double length = 0;
    fileLength(item.path, frames, length);
    out.name = item.path;
    // This includes the 0 frames of a file without video, which is then requested as a still
    // image.
    out.still = frames <= 1;
    // In a looping 10 second movie, 23 seconds becomes 3. Without looping the time is passed on
    // even past the end.
    if (loop && frames > 1 && length > 0)
      t = std::fmod(t, length);
    out.seconds = t;
    return true;
  }
  const auto scene = sceneById(item.scene);
  if (!scene || renderingNow(context, item.scene))
    return false;
  const double length = sceneLength(*scene);
  // A scene whose last frame is 0 has a single picture, so there is nothing to wrap.
  if (loop && scene->getLastFrame() > 0 && length > 0)
    t = std::fmod(t, length);
  // The scene gets a file name of its own, so its frames go through the same cache calls as a
  // movie's.
  out.name = Cache::makeSceneFileName(item.scene);
  out.seconds = t;
  return true;
}

std::shared_ptr<Media::ResourceBuffer> uploaded(const std::shared_ptr<Media::ImageBuffer>& image)
{
  // A frame the cache does not have yet arrives as null and is passed on as no picture.
  return image ? std::shared_ptr<Media::ResourceBuffer>(Cache::makeResourceBuffer(image, {})) : nullptr;
}

// The time of a scene mask's frame; stretched over the object with the fit check.
double maskSceneSeconds(const EffectItemMaskSelect& item, const Edit::Scene& scene,
                        const Render::ObjectContext& context)
{
  const double t = elapsedSeconds(context);
  // Without a fit check, or with it off, the scene plays at its own speed.
  if (!item.fitScene || !item.fitScene->value)
    return t;
  double rate, scale;
  rateOf(context.scene, rate, scale);
  // The end frame belongs to the object, hence the + 1.
  const double objectLength =
      context.object ? double(context.object->endFrame - context.object->startFrame + 1) * scale / rate : 0.0;
  // The scene plays once over the object: with an object of 4 seconds and a scene of 8, 1 second
  // into the object shows the scene at 2 seconds.
  return objectLength > 0 ? t * sceneLength(scene) / objectLength : 0.0;
}

} // namespace

std::shared_ptr<Media::ResourceBuffer> EffectItemMediaFile::getImage(const Render::ObjectContext& context,
                                                                     bool loop) const
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  MediaSource source;
  if (!caches || !mediaSource(*this, context, loop, source))
    return nullptr;
  if (source.still)
    return caches->getVramCache().getImageResource(source.name);
  // Frames of movies and scenes are made into a resource buffer at each call, whereas the VRAM
  // cache hands out a still image as a resource already.
  return uploaded(caches->getImageCache().getFrameImage(source.name, 0, source.seconds));
}

void EffectItemMediaFile::prefetchImage(const Render::ObjectContext& context, bool loop) const
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  MediaSource source;
  // The source is resolved by the same function as in getImage, so the name and time asked for
  // ahead match the later request.
  if (!caches || !mediaSource(*this, context, loop, source))
    return;
  if (source.still)
    caches->getVramCache().prefetchImageResource(source.name);
  else
    caches->getImageCache().prefetchFrameImage(source.name, 0, source.seconds);
}

std::shared_ptr<Media::ResourceBuffer> EffectItemMaskSelect::getMaskImage(const Render::ObjectContext& context,
                                                                          std::uint32_t width,
                                                                          std::uint32_t height) const
{
  if (figure >= 0 && scene < 0) {
    if (width == 0 || height == 0)
      return nullptr;
    Resource::FigureScene frame;
    // A negative size becomes 0 before the conversion to unsigned, where it would turn into a huge
    // number.
    if (context.scene) {
      frame.width = std::uint32_t(std::max(context.scene->width, 0));
      frame.height = std::uint32_t(std::max(context.scene->height, 0));
    }
    return Resource::createFigureImage(figure, frame, width, height, {1, 1, 1, 1}, 65536, false);
  }
  Cache::CacheService* caches = Cache::CacheService::Get();
  if (scene >= 0) {
    const auto shown = sceneById(scene);
    if (!caches || !shown || renderingNow(context, scene))
      return nullptr;
    return uploaded(caches->getImageCache().getFrameImage(Cache::makeSceneFileName(scene), 0,
                                                          maskSceneSeconds(*this, *shown, context)));
  }
  if (source.empty())
    return nullptr;
  if (source[0] == L'*') {
    if (!context.resources)
      return nullptr;
    // The leading "*" is not part of the key: "*mask" looks up "mask".
    const auto named = context.resources->find(System::wideToUtf8(std::wstring_view(source).substr(1)));
    // The clone lets the caller change its mask without touching the named buffer.
    return named ? std::shared_ptr<Media::ResourceBuffer>(named->clone()) : nullptr;
  }
  return caches ? caches->getVramCache().getImageResource(source) : nullptr;
}

void EffectItemMaskSelect::prefetchMaskImage(const Render::ObjectContext& context) const
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  if (!caches || (figure >= 0 && scene < 0))
    return;
  if (scene >= 0) {
    const auto shown = sceneById(scene);
    // The same conditions as in getMaskImage, so nothing is requested that it would refuse.
    if (shown && !renderingNow(context, scene))
      caches->getImageCache().prefetchFrameImage(Cache::makeSceneFileName(scene), 0,
                                                 maskSceneSeconds(*this, *shown, context));
    return;
  }
  if (!source.empty() && source[0] != L'*')
    caches->getVramCache().prefetchImageResource(source);
}

} // namespace Effect
