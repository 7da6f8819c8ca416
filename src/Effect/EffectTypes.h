#pragma once
// Byte codes shared by effects, definitions and menus, and the types of other parts of the
// program that the effect interfaces name.
#include <cstdint>
#include <memory>

namespace Media {
class ResourceBuffer;
class AudioBuffer;
class WaveformBuffer;
} // namespace Media
namespace Render {
struct ObjectContext;
struct AudioObjectContext;
} // namespace Render
namespace Anchor {
struct AnchorDrag;
} // namespace Anchor
namespace Edit {
class Object;
class UpdateSection;
} // namespace Edit
namespace Component {
class EffectSetting;
class EffectItemBaseControl;
} // namespace Component
namespace Window {
class WindowClient;
} // namespace Window

namespace Effect {

// What an effect is in an object's chain.
enum class EffectType : uint8_t { Input = 1, Output = 2, Filter = 3, Control = 4 };

// Which media an effect handles.
enum class MediaType : uint8_t { Video = 1, Audio = 2, VideoAudio = 3, CameraLight = 4 };

struct OutputView;
class EffectBase;
class EffectItem;
class EffectDefine;

// An image on the GPU owned by whoever holds it; samples of one audio block.
using VideoImage = std::shared_ptr<Media::ResourceBuffer>;
using AudioSamples = std::shared_ptr<Media::AudioBuffer>;

// The control an item shows in the object setting window.
using ItemControl = std::shared_ptr<Component::EffectItemBaseControl>;

} // namespace Effect
