#pragma once
// Drawing a figure of the figure list into a new GPU image: built-in paths through QPainter,
// SVG files through the SVG renderer. Sizes are whole pixels; colours straight RGBA.
#include <array>
#include <cstdint>
#include <memory>

#include "Resource/FigureResource.h"

namespace Media {
class ResourceBuffer;
}

namespace Resource {

using FigureColor = std::array<float, 4>;

// The scene's video size, which the background figure takes instead of the asked size.
struct FigureScene {
  std::uint32_t width = 0, height = 0;
};

// Empty for a zero size; an image wider or higher than a GPU image may be (16384) is refused
// with one WARN and gives nothing. Pixel format 0 is the configured one.
std::unique_ptr<Media::ResourceBuffer> renderFigure(const FigureResource::Figure& entry, FigureScene scene,
                                                    std::uint32_t width, std::uint32_t height, const FigureColor& color,
                                                    float lineWidth, bool roundCorners, std::uint32_t format = 0);
// Figure number `index` of the list in the configured pixel format; empty when the index is
// outside the list.
std::unique_ptr<Media::ResourceBuffer> createFigureImage(int index, FigureScene scene, std::uint32_t width,
                                                         std::uint32_t height, const FigureColor& color,
                                                         float lineWidth, bool roundCorners);
// The figure filled with opaque black, in the configured mask format.
std::unique_ptr<Media::ResourceBuffer> createFigureMask(int index, FigureScene scene, std::uint32_t width,
                                                        std::uint32_t height);

} // namespace Resource
