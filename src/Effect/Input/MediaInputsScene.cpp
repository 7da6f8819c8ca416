// What the scene input produces while a frame renders: the shown scene's frame, rendered on the
// walking thread through the image cache, and its sound through the audio cache.
//
// A scene shown inside its own render (A in A, or A in B in A) is refused here, before its frame
// is asked for: the frame of the outer render is still being drawn, so a claim of the same frame
// would wait for a put that only this walk can make.
#include "Cache/CacheKey.h"
#include "Cache/CacheService.h"
#include "Edit/EditService.h"
#include "Effect/Input/MediaInputs.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "Render/AudioObjectContext.h"
#include "Render/ObjectContext.h"
#include "Render/PreInputBuffer.h"
#include "Render/RenderAudioWorker.h"
#include "Render/RenderService.h"
#include "Render/RenderVideoWorker.h"
#include "System/Log.h"

namespace Effect {

namespace {

// Left by the pre-input step of a refused scene, so that the job does not look for its frame.
class RecursiveScene : public Render::PreInputBuffer {};

const std::shared_ptr<Render::PreInputBuffer>& recursiveMark()
{
  static const std::shared_ptr<Render::PreInputBuffer> mark = std::make_shared<RecursiveScene>();
  return mark;
}

bool isRecursiveMark(const std::shared_ptr<Render::PreInputBuffer>& buffer)
{
  return buffer && dynamic_cast<const RecursiveScene*>(buffer.get()) != nullptr;
}

Render::RenderAudioWorker* audioWorker()
{
  Render::RenderService* render = Render::RenderService::Get();
  return render ? &render->getAudioWorker() : nullptr;
}

} // namespace

bool SceneLoad::recursive(const Render::RenderWorkerBase* worker)
{
  if (!worker || !worker->hasScene(scene.value))
    return false;
  if (!recursionWarned_.exchange(true))
    System::Log::warnWide("Render::RenderWorkerBase::RenderSection::RenderSection", L"recursive scene. index=%d num=%d",
                          int(scene.value), int(worker->sceneCount()));
  return true;
}

void SceneLoad::preInputVideo(Render::ObjectContext& context)
{
  context.preInput.reset();
  Cache::CacheService* caches = Cache::CacheService::Get();
  if (!caches || scene.value == 0 || !updateMediaInfo())
    return;
  if (recursive(context.worker)) {
    context.preInput = recursiveMark();
    return;
  }
  caches->getImageCache().prefetchFrameImage(Cache::makeSceneFileName(scene.value), 0, getVideoTime(context));
}

VideoImage SceneLoad::inputVideo(Render::ObjectContext& context)
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  if (!caches || scene.value == 0 || isRecursiveMark(context.preInput) || !updateMediaInfo())
    return nullptr;
  auto image = caches->getImageCache().getFrameImage(Cache::makeSceneFileName(scene.value), 0, getVideoTime(context));
  if (!image)
    return nullptr;
  return VideoImage(Cache::makeResourceBuffer(image, {}).release());
}

void SceneLoad::preInputAudio(Render::AudioObjectContext& context)
{
  context.preInput.reset();
  if (scene.value == 0)
    return;
  if (recursive(audioWorker())) {
    context.preInput = recursiveMark();
    return;
  }
  prefetchFrameAudio(context.itemContext());
}

AudioSamples SceneLoad::inputAudio(Render::AudioObjectContext& context)
{
  if (scene.value == 0 || isRecursiveMark(context.preInput))
    return nullptr;
  return AudioSamples(readFrameAudio(context.itemContext()));
}

std::wstring SceneLoad::getDisplayName()
{
  if (scene.value != 0)
    if (const Edit::EditService* edit = Edit::EditService::Get()) {
      std::wstring name = edit->getSceneName(scene.value);
      if (!name.empty())
        return name;
    }
  return EffectBase::getDisplayName();
}

} // namespace Effect
