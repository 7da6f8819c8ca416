#pragma once
// The drawing part of every effect that puts an image into a frame: the object's image (or the
// context's own vertex list) is drawn with its view's transform, opacity and blend mode, under a
// camera with depth and one translucent layer per pixel. Everything goes through the device
// service's bound-state cache; on return texture slots 0 and 1 and every target are unbound.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "Effect/EffectTypes.h"
#include "Media/Gpu/Matrix.h"

namespace Media {
struct Float4x4;
enum class ObjectSampling;
class RenderBuffer;
class ResourceBuffer;
class VertexList;
} // namespace Media
namespace Render {
struct LightRecord;
}
namespace Shader {
struct SamplerState;
struct ObjectConstants;
} // namespace Shader

namespace Effect {

struct OutputView;

class OutputShaderEffect {
public:
  // The current object of the context with its view into the frame. Nothing happens when the
  // view's opacity is 0 or less, or when the object has no area (a scale of 0).
  static void draw(Render::ObjectContext& context, Media::RenderBuffer& frame, const VideoImage& image);
  // The image placed pixel-exactly at the context's base position, with the output's opacity and
  // blend mode.
  static void drawDirect(Render::ObjectContext& context, Media::RenderBuffer& frame, const VideoImage& image);
  // Onto a buffer with a view's placement and the screen projection of the buffer (script drawing).
  static void drawWithView(const OutputView& view, Media::ResourceBuffer& target, const VideoImage& image,
                           Media::VertexList* vertexList);
  // The current object with its whole transform into a buffer, opaque and without depth.
  static void drawToBuffer(Render::ObjectContext& context, Media::ResourceBuffer& target, const VideoImage& image);
  // With a view's placement into the frame, opacity from the view, blend mode 0 (transitions).
  static void drawPlaced(const OutputView& view, Media::RenderBuffer& frame, const VideoImage& image,
                         bool keepBlendState);

  // The part {x0, y0, x1, y1} of a width x height image that draw can bring into the frame with
  // the output view (the image's own quad), when known: outside a camera, with the default
  // sampler. Holds every texel the drawing's samples can read.
  static std::optional<std::array<std::int32_t, 4>> seenPart(const OutputView& view, const Media::RenderBuffer& frame,
                                                             std::uint32_t width, std::uint32_t height);
  // The same for drawDirect at the base view's position.
  static std::array<std::int32_t, 4> directSeenPart(const OutputView& base, const Media::RenderBuffer& frame,
                                                    std::uint32_t width, std::uint32_t height);

  // An image that lands texel on pixel, at full opacity with normal blending, on pixels that still
  // hold the frame's transparent clear is copied into the frame instead of drawn (the same pixels).
  // Off: always drawn (tests and benches compare the two).
  static void setPlainCopy(bool on);
  // An image of blend mode 0 whose bounds still hold the transparent clear is drawn without
  // blending by a shader that gives the blended bits. Off: drawn with blending.
  static void setDrawOverClear(bool on);
  // An image of blend mode 1 (add) drawn with one sample or the grid reads the frame's pixels
  // from the frame itself where the driver fetches from the target, instead of from a copy of the
  // frame made before the draw (the same pixels). Off: the copy.
  static void setAddReadsTarget(bool on);
  // A camera's unlit images of blend mode 0 keep the frame, the scene buffers and their image
  // bound from one draw to the next and have the barrier before them only where they meet pixels
  // written since the last one. Off: every camera draw binds and unbinds them and ends with the
  // barrier.
  static void setSceneBatches(bool on);
  // Where the driver draws on the CPU, an image's own quad of blend mode 0 or 1 outside a camera, drawn
  // with one sample or the grid and the default sampler, is drawn on the CPU into the frame's CPU
  // rows (Media::drawQuadOnCpu: the same pixels covered, each within about 2e-3 of the shader's).
  // Off: the shaders draw it.
  static void setCpuDraws(bool on);

  // How the object shaders sample an image of that size drawn with the transform into a target of
  // that size; for the grid it writes the sample counts and their spread into the constants.
  static Media::ObjectSampling chooseSampling(const Media::Float4x4& transform, float imageWidth, float imageHeight,
                                              float targetWidth, float targetHeight, Shader::ObjectConstants& k);
  // The same for a perspective placement (a camera's): one sample when the image is magnified at
  // every pixel its quad can reach; Counts with the per-pixel test's sample counts in `samples`
  // (x, y) when they are 2 x 2 at every such pixel, none of which takes one sample; Multiple when
  // only the latter holds; else the per-pixel test.
  static Media::ObjectSampling choosePerspectiveSampling(const Media::Float4x4& transform, float imageWidth,
                                                         float imageHeight, float targetWidth, float targetHeight,
                                                         std::int32_t samples[2] = nullptr);
  // The translucent layer of a camera's objects "over" the frame wherever it lies in front of
  // their opaque depth (only where the camera's draws reached: elsewhere it is empty).
  static void compositeTransparent(Media::RenderBuffer& frame);
  // Off: the composite covers the bounding rectangle of the draws' pixels instead of their own
  // rectangles (the same pixels: outside them the translucent layer is empty).
  static void setCompositeOverRects(bool on);
  // The light each pixel of the camera's objects (opaque and translucent) receives from the lights
  // of the context's camera multiplies it; `cornerRays` as the camera computes them.
  static void applyLighting(Render::ObjectContext& context, Media::RenderBuffer& frame,
                            const Media::Float4 cornerRays[4]);

  // The object's coverage (its texture alpha x opacity of at least 0.5) into the shadow map of a
  // light, as light-space depth and its square where it is the nearest seen; `world` is the
  // object's placement as drawn.
  static void drawShadow(const Render::LightRecord& light, const OutputView& view, const Media::Float4x4& world,
                         Media::ResourceBuffer& shadowMap, const VideoImage& image, Media::VertexList& vertexList);

  // Building blocks.
  static void bindStates(const Shader::SamplerState* sampler, bool cullBackFace, bool ownVertices);
  static void uploadObjectConstants(const Shader::ObjectConstants& constants);
  // The frame with its depth and translucency buffers as the target of a draw that writes no
  // pixel outside `bounds` ({x0, y0, x1, y1}; none: anywhere). `readOnly`: the draw only reads
  // those buffers (it writes the frame alone), so what they hold is not marked written.
  static void bindSceneWithDepth(Media::RenderBuffer& frame, const std::int32_t* bounds = nullptr,
                                 bool readOnly = false);
  static void drawVertices(Media::ResourceBuffer* image, Media::VertexList& vertexList);

  // The blend mode objects are drawn with: 20 and more, and negative values, draw as 0.
  static int effectiveBlend(int blend) { return blend >= 20 || blend < 0 ? 0 : blend; }
};

} // namespace Effect
