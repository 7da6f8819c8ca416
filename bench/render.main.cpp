// bench_render PROJECT.tvp2 [--frames A-B] [--out DIR] [--no-texture-pool] [--no-plain-copy]
// [--no-over-clear] [--add-from-copy] [--no-scene-batches] [--wave-whole-pass] [--copy-now]
// [--read-texture-image] [--quarter-partial-clears] [--no-texel-bands] [--no-clear-ahead]
// [--shader-draws] [--no-seen-bounds]: the
// scene's frames through the render service, with frames per second and CPU seconds per frame
// (RenderBench.h).
// --no-texture-pool makes every GPU image fresh (the figures without reuse of released textures);
// --no-plain-copy draws images that land texel on pixel instead of copying them; --no-over-clear
// blends images over pixels still holding the transparent clear instead of drawing them without
// blending; --add-from-copy has added images read the frame from a copy made before their draw
// instead of from the frame itself; --no-scene-batches binds and unbinds every camera draw's
// buffers and ends it with a barrier; --wave-whole-pass runs the waveform's pass over every pixel
// of its image; --copy-now makes the copy of a frame-sized image over the clear at once instead of
// owing it to the frame; --read-texture-image reads frames back as texture images (one context at
// a time) instead of framebuffer pixels; --quarter-partial-clears clears what the last frame wrote
// as its rectangles only while they cover under a quarter of the frame, else the whole frame;
// --no-texel-bands copies large parts of images on the calling thread instead of in
// bands on the pool; --no-clear-ahead draws every frame into one buffer, cleared as the frame
// starts, instead of taking turns in two, each cleared while the other's frame draws;
// --shader-draws draws images with the object shaders where the driver draws on the CPU instead
// of on the CPU into the frame's rows; --no-seen-bounds has a chain's last filter work out all of
// its result instead of only what the object's drawing (or a partial filter) brings into the frame.
#include <chrono>
#include <cstring>
#include <vector>

#include "Effect/Input/WaveImageInput.h"
#include "Effect/Output/OutputShaderEffect.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/TexelBands.h"
#include "Media/Gpu/TexturePool.h"
#include "Render/ObjectContext.h"
#include "Render/RenderVideoWorker.h"
#include "RenderBench.h"
#include "System/Process.h"

// Restarted with large pages as the editor is.
TAVRIN2_LARGE_PAGES

int main(int argc, char** argv)
{
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-texture-pool") == 0)
      Media::TexturePool::instance().setLimits(0, std::chrono::milliseconds(0));
    else if (std::strcmp(argv[i], "--no-plain-copy") == 0)
      Effect::OutputShaderEffect::setPlainCopy(false);
    else if (std::strcmp(argv[i], "--no-over-clear") == 0)
      Effect::OutputShaderEffect::setDrawOverClear(false);
    else if (std::strcmp(argv[i], "--add-from-copy") == 0)
      Effect::OutputShaderEffect::setAddReadsTarget(false);
    else if (std::strcmp(argv[i], "--no-scene-batches") == 0)
      Effect::OutputShaderEffect::setSceneBatches(false);
    else if (std::strcmp(argv[i], "--wave-whole-pass") == 0)
      Effect::WaveImageInput::setLitRowsOnly(false);
    else if (std::strcmp(argv[i], "--copy-now") == 0)
      Media::RenderBuffer::setOwedCopies(false);
    else if (std::strcmp(argv[i], "--read-texture-image") == 0)
      Media::RenderBuffer::setReadThroughFramebuffer(false);
    else if (std::strcmp(argv[i], "--quarter-partial-clears") == 0)
      Media::RenderBuffer::setLargePartialClears(false);
    else if (std::strcmp(argv[i], "--no-texel-bands") == 0)
      Media::setTexelBands(false);
    else if (std::strcmp(argv[i], "--no-clear-ahead") == 0)
      Render::RenderVideoWorker::setClearAhead(false);
    else if (std::strcmp(argv[i], "--shader-draws") == 0)
      Effect::OutputShaderEffect::setCpuDraws(false);
    else if (std::strcmp(argv[i], "--no-seen-bounds") == 0)
      Render::ObjectContext::setSeenBounds(false);
    else
      args.push_back(argv[i]);
  }
  return RenderBench::run(int(args.size()), args.data(), "bench_render");
}
