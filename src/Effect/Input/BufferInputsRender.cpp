// What the frame-buffer, previous-object and audio-buffer inputs take from the frame.
#include "Effect/Input/BufferInputs.h"
#include "Media/Audio/AudioBuffer.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/AudioObjectContext.h"
#include "Render/ObjectContext.h"
#include "Render/RenderVideoWorker.h"

namespace Effect {

VideoImage FrameLoad::inputVideo(Render::ObjectContext& context)
{
  Media::RenderBuffer* target = context.view.target;
  if (!target || target->width() == 0 || target->height() == 0)
    return nullptr;
  VideoImage image(target->createResourceBuffer(keepAlpha.value != 0).release());
  if (clearFrame.value) {
    const float transparent[4] = {0, 0, 0, 0};
    target->clear(transparent);
  }
  return image;
}

VideoImage BeforeObjectLoad::inputVideo(Render::ObjectContext& context)
{
  if (!context.resources || !context.worker || !context.worker->previousObjectImage)
    return nullptr;
  VideoImage image = std::move(context.worker->previousObjectImage);
  context.worker->previousObjectImage.reset();
  // The last object may have drawn a shared image as it is (a cached still): the filters of this
  // object write into what it gets, so it gets its own copy then.
  if (image.use_count() > 1 && !context.imageReadOnly)
    return VideoImage(image->clone().release());
  return image;
}

AudioSamples AudioBufferLoad::inputAudio(Render::AudioObjectContext& context)
{
  if (!context.target)
    return nullptr;
  AudioSamples samples(context.target->clone().release());
  if (clearBuffer.value)
    context.target->clear();
  return samples;
}

} // namespace Effect
