#pragma once
// The process-wide transition list: seven built-in wipes, then the PNG files of "%Transition%",
// with an option list of their names whose values are the list positions; and the masks made
// from it: alpha 0 hides, 1 shows, growing with a progress from 0 to 1.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Effect/Item/EffectItemSelect.h"

namespace Media {
class ImageBuffer;
class ResourceBuffer;
} // namespace Media

namespace Resource {

class PathData;

class TransitionResource {
public:
  // 0 path shape (or PNG file), 1 clock, 2 horizontal, 3 vertical.
  enum Kind { Shape = 0, Clock = 1, Horizontal = 2, Vertical = 3 };
  struct Transition {
    std::wstring name;
    const PathData* shape = nullptr; // none for PNG files
    float scale = 1;                 // the shape's size at full progress, relative to the image
    std::wstring path;               // the PNG file; empty for built-ins
    int kind = Shape;
  };

  // Built on first use.
  static const std::vector<Transition>& getTransitions();
  static const Effect::EffectItemSelect::SharedList& getTransitionList();
  static constexpr int kBuiltinCount = 7;

  // What masks take from the filters, installed by the effects that own them: the fan clip
  // (base angle, range angle, centre, blur), the diagonal clip (angle, width, centre, blur) and
  // the shared blur (radius). Masks that need a missing one throw "default effect not found".
  using AngleClip = std::function<void(Media::ResourceBuffer& image, float baseAngle, float rangeAngle, float centerX,
                                       float centerY, float blur)>;
  using LineClip = std::function<void(Media::ResourceBuffer& image, float angle, float width, float centerX,
                                      float centerY, float blur)>;
  using Blur =
      std::function<std::unique_ptr<Media::ResourceBuffer>(std::unique_ptr<Media::ResourceBuffer> image, float radius)>;
  static void setAngleClip(AngleClip clip);
  static void setLineClip(LineClip clip);
  static void setBlur(Blur blur);
  // Where PNG masks come from: the image cache once it exists, else the file decoded directly.
  using ImageLoader = std::function<std::shared_ptr<Media::ImageBuffer>(const std::wstring& path)>;
  static void setImageLoader(ImageLoader loader);
};

// The mask of the entry at the size, progress (0..1) and blur (pixels), in the configured pixel
// format; empty for a zero size and for a PNG that cannot be read.
std::unique_ptr<Media::ResourceBuffer> createTransitionImage(const TransitionResource::Transition& entry,
                                                             std::uint32_t width, std::uint32_t height, float progress,
                                                             float blur, bool keepAspect);

// The ellipse that createTransitionImage paints for the circle wipe, before its blur: centre and
// half axes in pixels (0 at progress 0). None for every other entry.
struct TransitionEllipse {
  float centerX, centerY, radiusX, radiusY;
};
std::optional<TransitionEllipse> transitionEllipse(const TransitionResource::Transition& entry, std::uint32_t width,
                                                   std::uint32_t height, float progress, bool keepAspect);

} // namespace Resource
