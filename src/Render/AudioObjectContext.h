#pragma once
// The audio form of the object context: the same head as the video form (scene through chain),
// then the gain pair that the audio filters and the output multiply, the frame's mix buffer, the
// governing group audio control, the layer's gain pair and the frame's sample range. The audio
// render section keeps one working context and queues a copy with every job.
#include <cstdint>
#include <memory>

#include "Effect/EffectTypes.h"
#include "Effect/Output/AudioGain.h"
#include "Render/ObjectContext.h"
#include "Render/SectionInfo.h"

namespace Edit {
class Scene;
class Object;
} // namespace Edit
namespace Media {
class AudioBuffer;
}

namespace Render {

struct AudioObjectContext {
  using Chain = ObjectContext::Chain;

  Edit::Scene* scene = nullptr;                       // the scene being rendered
  std::int32_t layer = 0;                             // layer index of the current object
  std::int32_t frame = 0;                             // frame the current object is evaluated at
  double time = 0.0;                                  // the same moment as a possibly fractional frame
  std::int32_t index = 0;                             // sub-object
  std::int32_t count = 1;                             // number of sub-objects
  std::int32_t frameOffset = 0;                       // frames by which a piece starts later than its object
  std::shared_ptr<Edit::Object> object;               // the current object
  SectionInfo section;                                // of the current object at frame and time
  std::shared_ptr<Chain> chain;                       // the filter chain; empty for control objects
  Effect::AudioGain gain;                             // through the filters and the output
  Media::AudioBuffer* target = nullptr;               // the frame's mix
  std::shared_ptr<Edit::Object> group;                // the governing group audio control, or none
  std::shared_ptr<const Effect::AudioGain> layerGain; // only when the layer's volume or balance is set
  std::int64_t sampleOffset = 0;                      // first sample of the frame minus that of the object's start
  std::int32_t rate = 0;                              // the scene's audio rate
  std::int64_t firstSample = 0;                       // s(frame)
  std::int32_t sampleCount = 0;                       // s(frame + 1) - s(frame)
  // What the input's pre-input step left for its job (as in the video form).
  std::shared_ptr<PreInputBuffer> preInput;

  // Makes the object current with its section at this context's frame and time.
  void setCurrent(const std::shared_ptr<Edit::Object>& object);
  // The current object and the audio filter objects of the following layers.
  void buildFilterChain(int media);
  // Appends the governing group audio controls that carry filters, innermost first.
  void addGroupAudioFilters();
  // The audio pre-input operation of every enabled input and filter of the chain.
  void prepareAudio();
  // filterAudio of every enabled audio filter of the chain; stops at an empty result.
  Effect::AudioSamples runAudioFilters(Effect::AudioSamples samples);
  // The output effect of chain element 0 mixes the samples into the target.
  void outputAudio(Effect::AudioSamples samples);
  // The job of a media object: input, filters, output.
  void renderAudio();

  // The video form with this head: what items and movements read of an object at a frame.
  ObjectContext itemContext() const;

private:
  template <class Test, class F>
  void walkChain(Test test, F f);
};

} // namespace Render
