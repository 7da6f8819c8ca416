// bench_render_stand_in PROJECT.tvp2 [--frames A-B] [--out DIR]: bench_render with every
// "画像ファイル" of the scene drawn by a stand-in input that holds its file's image on the GPU (read
// and uploaded once, as the image caches keep it): the render engine on image scenes without the
// image input's own work per frame (cache look-ups, the owned copy it hands to the filters).
#include "Edit/Object.h"
#include "Effect/EffectClass.h"
#include "Effect/Input/MediaInputs.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/ImageService.h"
#include "RenderBench.h"
#include "System/Process.h"

namespace {

class StandInImage : public Effect::EffectClass<StandInImage> {
public:
  StandInImage() : EffectClass(L"画像ファイル", Effect::EffectType::Input, Effect::MediaType::Video) {}
  Effect::VideoImage inputVideo(Render::ObjectContext&) override
  {
    if (!image && !path.empty())
      if (const auto decoded = Media::ImageService::loadFromFile(path))
        image = std::make_shared<Media::ResourceBuffer>(*decoded);
    return image;
  }
  std::wstring path;
  Effect::VideoImage image; // made and used on the object thread only
};

void standIn(Edit::Scene& scene)
{
  for (int layer = 0; layer <= scene.getHighestLayer(); ++layer)
    for (const auto& object : scene.getLayerEntry(layer).objects)
      if (auto* load = dynamic_cast<Effect::ImageLoad*>(object->chain.front().get())) {
        auto input = std::make_shared<StandInImage>();
        input->path = load->file.path;
        object->chain.front() = input;
      }
}

} // namespace

// Restarted with large pages as the editor is.
TAVRIN2_LARGE_PAGES

int main(int argc, char** argv) { return RenderBench::run(argc, argv, "bench_render_stand_in", standIn); }
