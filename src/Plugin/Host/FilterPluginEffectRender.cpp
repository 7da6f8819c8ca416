// The processing calls of filter plug-ins and the host functions they get. Each call's image or
// samples live in state of the calling thread; host functions never let a C++ exception reach
// the plug-in's frames (an error is kept and thrown once the plug-in has returned), and copy
// between the plug-in's memory and host memory only as their last step, so a fault on a bad
// plug-in buffer leaves nothing half made.
#include <cmath>
#include <cstring>
#include <exception>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Media/Audio/AudioBuffer.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/PixelFormat.h"
#include "Plugin/Host/FilterPlugin.h"
#include "Plugin/Host/FilterPluginEffect.h"
#include "Render/AudioObjectContext.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/PixelShaderList.h"

namespace Plugin {

namespace {

// State of one video call. It sits in filterVideo's frame, the host functions reach it through
// tVideo, and image is both the input and what the plug-in leaves as the result.
struct VideoCall {
  Render::ObjectContext* context = nullptr;
  Effect::VideoImage image;
  FILTER_SCENE_INFO scene{};
  FILTER_OBJECT_INFO object{};
  // Owned by the call rather than by a host function, so it is freed with the call even when a
  // copy to or from the plug-in faults.
  std::vector<std::uint8_t> scratch;
  bool textureOut = false;
  // A later error replaces an earlier one; filterVideo rethrows what is left here.
  std::exception_ptr error;
};

struct AudioCall {
  Render::AudioObjectContext* context = nullptr;
  Effect::AudioSamples samples;
  FILTER_SCENE_INFO scene{};
  FILTER_OBJECT_INFO object{};
  std::exception_ptr error;
};

// The host functions get no handle to their call and look it up here. Outside a processing call,
// or on a thread the plug-in started itself, the pointer is null and they do nothing or return 0.
thread_local VideoCall* tVideo = nullptr;
thread_local AudioCall* tAudio = nullptr;

// Makes a call current on this thread for its life.
template <class T>
class CallScope {
public:
  // The former pointer is kept and put back at the end, so a call nested in another on the same
  // thread leaves the outer one current.
  CallScope(T*& slot, T* call) : slot_(slot), previous_(slot) { slot_ = call; }
  ~CallScope() { slot_ = previous_; }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

private:
  T*& slot_;
  T* previous_;
};

Shader::PixelShaderList& shaders() { return Resource::SharedResourceSet::require().shaders(); }

// Fills the buffer with width * height * 4 bytes, 8294400 for 1920 x 1080. Without an image the
// buffer is left untouched.
void getImageData(void* buffer)
{
  VideoCall* call = tVideo;
  if (!call || !call->image || !buffer)
    return;
  std::size_t bytes = 0;
  try {
    Media::ResourceBuffer& image = *call->image;
    Media::RenderBuffer straight(Media::FORMAT_R8G8B8A8_UNORM);
    straight.createTexture2D(image.width(), image.height());
    shaders().unpremultiply.drawSourceToRenderBuffer(straight, image);
    bytes = std::size_t(image.width()) * image.height() * 4;
    call->scratch.resize(bytes);
    straight.copyToRGBA(call->scratch.data());
  } catch (...) {
    call->error = std::current_exception();
    return;
  }
  // Stands outside the try block because a fault here is a matter for the guard around the
  // plug-in's function.
  std::memcpy(buffer, call->scratch.data(), bytes);
}

void setImageData(const void* buffer, int width, int height)
{
  VideoCall* call = tVideo;
  if (!call || width <= 0 || height <= 0)
    return;
  const auto w = std::uint32_t(std::min<int>(width, int(Media::ResourceBuffer::maxSide)));
  const auto h = std::uint32_t(std::min<int>(height, int(Media::ResourceBuffer::maxSide)));
  if (buffer) {
    // Read the plug-in's pixels first: a short buffer faults here, before anything is made.
    call->scratch.resize(std::size_t(w) * h * 4);
    std::memcpy(call->scratch.data(), buffer, call->scratch.size());
  }
  try {
    // An image of the same size is drawn over in place. For a new size a transparent one replaces
    // it, and with a null buffer it stays transparent.
    if (!call->image || call->image->width() != w || call->image->height() != h) {
      auto made = std::make_shared<Media::ResourceBuffer>(w, h);
      const float clear[4] = {0, 0, 0, 0};
      made->clear(clear);
      call->image = std::move(made);
      // The plug-in's record points at this object, so the plug-in can read the new size once the
      // function returns.
      call->object.width = std::int32_t(w);
      call->object.height = std::int32_t(h);
    }
    if (buffer) {
      Media::ResourceBuffer upload;
      upload.copyFromRGBA(Media::FORMAT_R8G8B8A8_UNORM, call->scratch.data(), w, h);
      shaders().premultiply.drawSource(*call->image, upload, nullptr);
    }
  } catch (...) {
    call->error = std::current_exception();
  }
}

std::uint32_t getImageTexture()
{
  VideoCall* call = tVideo;
  if (!call)
    return 0;
  try {
    // Nothing may stay bound while the plug-in uses the texture on its own; textureOut makes
    // filterVideo clear the state again afterwards.
    Media::Direct3DService::require().clearBoundState();
    call->textureOut = true;
    return call->image ? call->image->texture() : 0;
  } catch (...) {
    call->error = std::current_exception();
    return 0;
  }
}

std::uint32_t getFramebufferTexture()
{
  VideoCall* call = tVideo;
  if (!call)
    return 0;
  try {
    Media::Direct3DService::require().clearBoundState();
    call->textureOut = true;
    Media::RenderBuffer* target = call->context ? call->context->view.target : nullptr;
    // The plug-in may write any pixel of the frame.
    return call->image && target ? target->getUnorderedAccessView() : 0;
  } catch (...) {
    call->error = std::current_exception();
    return 0;
  }
}

// The samples of a call, made on first use: 2 channels of the requested count, silent.
Media::AudioBuffer* currentSamples(AudioCall& call)
{
  if (!call.samples) {
    try {
      // filterAudio sets sample_num before the call; a negative count is taken as 0. If the
      // plug-in then writes one channel, the other stays silent.
      auto made = std::make_shared<Media::AudioBuffer>(std::uint32_t(std::max(call.object.sample_num, 0)), 2);
      made->clear();
      call.samples = std::move(made);
    } catch (...) {
      call.error = std::current_exception();
      return nullptr;
    }
  }
  return call.samples.get();
}

float* channelOf(Media::AudioBuffer& samples, int channel)
{
  // In stereo, 0 is the first channel and any other number the second; with another channel count
  // each number gives the first.
  return samples.channel(channel != 0 && samples.channels() == 2 ? 1 : 0);
}

void getSampleData(float* buffer, int channel)
{
  AudioCall* call = tAudio;
  Media::AudioBuffer* samples = call && buffer ? currentSamples(*call) : nullptr;
  if (samples)
    std::memcpy(buffer, channelOf(*samples, channel), sizeof(float) * samples->samples());
}

void setSampleData(const float* buffer, int channel)
{
  AudioCall* call = tAudio;
  Media::AudioBuffer* samples = call && buffer ? currentSamples(*call) : nullptr;
  if (samples)
    std::memcpy(channelOf(*samples, channel), buffer, sizeof(float) * samples->samples());
}

// Scene and object fields shared by both kinds.
template <class Context>
void fillCommon(const Context& context, std::int64_t effectId, FILTER_SCENE_INFO& scene, FILTER_OBJECT_INFO& object)
{
  const Edit::Scene& s = *context.scene;
  scene.width = s.width;
  scene.height = s.height;
  scene.rate = s.videoRate;
  scene.scale = s.videoScale;
  scene.sample_rate = s.audioRate;
  const Edit::Object& o = *context.object;
  // A rate of 30000 and a scale of 1001 give about 0.0334 seconds; a rate of 0 gives 0, and so do
  // the times below.
  const double secondsPerFrame = s.videoRate > 0 ? double(s.videoScale) / s.videoRate : 0.0;
  // The address serves as the id, so it identifies the Object just as long as that stays in
  // memory.
  object.id = std::int64_t(reinterpret_cast<std::intptr_t>(&o));
  // endFrame belongs to the object, hence the + 1 below. Start 100, end 159, no offset and frame
  // 130 give frame 30 of 60, which at 30 frames a second is 1.0 of 2.0 seconds, as context.time is
  // counted in frames too. An offset of 10 makes it frame 20 of 50.
  object.frame = context.frame - o.startFrame - context.frameOffset;
  object.frame_total = o.endFrame - context.frameOffset - o.startFrame + 1;
  object.time = (context.time - o.startFrame - context.frameOffset) * secondsPerFrame;
  object.time_total = object.frame_total * secondsPerFrame;
  object.effect_id = effectId;
}

} // namespace

Effect::VideoImage FilterPluginEffect::inputVideo(Render::ObjectContext& context)
{
  return filterVideo(nullptr, context);
}

Effect::VideoImage FilterPluginEffect::filterVideo(Effect::VideoImage image, Render::ObjectContext& context)
{
  const bool input = type == Effect::EffectType::Input;
  auto* proc = plugin_.table().func_proc_video;
  if (!proc || plugin_.faulted())
    return input ? nullptr : image;
  // Held to the end of the function, so the values written into the records stay in place while
  // the plug-in runs.
  std::lock_guard lock(plugin_.callMutex);
  VideoCall call;
  call.context = &context;
  fillCommon(context, instanceId, call.scene, call.object);
  if (image) {
    call.object.width = std::int32_t(image->width());
    call.object.height = std::int32_t(image->height());
  }
  call.image = std::move(image);
  // Collected ahead of the guarded call because this step can throw; inside the guard there are
  // just the stores and the plug-in's function.
  const std::vector<RecordValue> values = collectTableItems(context);
  FILTER_PROC_VIDEO record{&call.scene,  &call.object,    getImageData,
                           setImageData, getImageTexture, getFramebufferTexture};
  bool delivered = false;
  {
    CallScope scope(tVideo, &call);
    try {
      plugin_.guard.call("table.func_proc_video",
                         input ? "Plugin::FilterPluginEffect::inputVideo" : "Plugin::FilterPluginEffect::filterVideo",
                         plugin_.information, [&] {
                           writeTableItems(values);
                           delivered = proc(&record);
                         });
    } catch (const std::exception& e) {
      reportFault(e);
      delivered = !input; // the filter hands on what it has
    }
  }
  // The plug-in may have left a texture it was given bound to the device.
  if (call.textureOut)
    Media::Direct3DService::require().clearBoundState();
  // An error kept by a host function outweighs the plug-in's result, even when that was true.
  if (call.error)
    std::rethrow_exception(call.error);
  // False gives no image, from a filter as well; a custom object that returns true without setting
  // an image also gives null.
  return delivered ? std::move(call.image) : nullptr;
}

Effect::AudioSamples FilterPluginEffect::inputAudio(Render::AudioObjectContext& context)
{
  return filterAudio(nullptr, context);
}

Effect::AudioSamples FilterPluginEffect::filterAudio(Effect::AudioSamples samples, Render::AudioObjectContext& context)
{
  const bool input = type == Effect::EffectType::Input;
  auto* proc = plugin_.table().func_proc_audio;
  if (!proc || plugin_.faulted())
    return input ? nullptr : samples;
  std::lock_guard lock(plugin_.callMutex);
  AudioCall call;
  call.context = &context;
  fillCommon(context, instanceId, call.scene, call.object);
  const Edit::Object& o = *context.object;
  const double perFrame = context.scene->videoRate > 0
                              ? double(context.scene->audioRate) * context.scene->videoScale / context.scene->videoRate
                              : 0.0;
  call.object.sample_index = context.sampleOffset;
  // Both ends are rounded instead of the length, so neighbours meet without gap or overlap: 48000
  // * 1001 / 30000 is 1601.6 samples a frame, so frame 0 alone gives 1602 and frame 1 alone 3203 -
  // 1602 = 1601.
  call.object.sample_total = std::llround(perFrame * (o.endFrame + 1)) - std::llround(perFrame * o.startFrame);
  // With input the counts come from its buffer; without, they are the request that currentSamples
  // later makes a buffer from.
  if (samples) {
    call.object.sample_num = std::int32_t(samples->samples());
    call.object.channel_num = samples->channels();
  } else {
    call.object.sample_num = context.sampleCount;
    call.object.channel_num = 2;
  }
  call.samples = std::move(samples);
  const std::vector<RecordValue> values = collectTableItems(context.itemContext());
  FILTER_PROC_AUDIO record{&call.scene, &call.object, getSampleData, setSampleData};
  bool delivered = false;
  {
    CallScope scope(tAudio, &call);
    try {
      plugin_.guard.call("table.func_proc_audio",
                         input ? "Plugin::FilterPluginEffect::inputAudio" : "Plugin::FilterPluginEffect::filterAudio",
                         plugin_.information, [&] {
                           writeTableItems(values);
                           delivered = proc(&record);
                         });
    } catch (const std::exception& e) {
      reportFault(e);
      // After a fault a filter passes on its samples, including what setSampleData has already
      // changed; a custom object gives none.
      delivered = !input;
    }
  }
  if (call.error)
    std::rethrow_exception(call.error);
  // A custom object that returns true without calling a sample function gives null, as its buffer
  // is made on first use.
  return delivered ? std::move(call.samples) : nullptr;
}

} // namespace Plugin
