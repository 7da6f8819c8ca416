/*
 * Draws an object's picture onto the frame or another buffer. The matrix-based draws share one
 * order of steps: build and upload the constants, bind sampler, blend and rasterizer states, set
 * the textures, bind the target, then draw. Where a blend needs the picture already there, it is
 * read from a copy in pixel shader slot 1, made before the target is bound. drawDirect goes
 * another way, handing whole-pixel offsets to a shader pass without any matrix. Device bindings
 * outlive a call, so drawVertices ends by clearing the texture slots and targets.
 */
#include "Effect/OutputShaderEffect.h"

#include <cmath>
#include <cstdint>

#include "Effect/OutputView.h"
#include "Media/ConstantBufferCommon.h"
#include "Media/Direct3DService.h"
#include "Media/RenderBuffer.h"
#include "Media/ResourceBuffer.h"
#include "Media/VertexList.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/PixelShaderList.h"

namespace Effect {

namespace {

using Render::ObjectContext;

Resource::SharedResourceSet& shared() { return Resource::SharedResourceSet::require(); }

Media::Direct3DService& device() { return Media::Direct3DService::require(); }

// HLSL packs constant matrices by column unless told otherwise, so the matrix is transposed on its
// way in: m[0][3] ends up in projection[3][0].
void setProjection(Shader::ObjectConstants& k, const Media::Float4x4& m)
{
  const Media::Float4x4 t = Media::transpose(m);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      k.projection[i][j] = t.m[i][j];
}

// The image is dereferenced when there are no own vertices, so callers must first return if both
// are missing.
Media::VertexList& listFor(Media::VertexList* own, const VideoImage& image)
{
  if (own)
    return *own;
  return Media::VertexListQuadPosUvCommon::getQuad(float(image->width()), float(image->height()));
}

// Constants of the two pixel-exact passes (16 bytes, the shared small block).
struct OffsetAlpha {
  float alpha;
  std::int32_t offsetX, offsetY;
  float pad;
};
// Blend comes first and alpha second, unlike OffsetAlpha, so the two structs cannot replace each
// other in the small buffer.
struct BlendOffset {
  std::int32_t blend;
  float alpha;
  std::int32_t offsetX, offsetY;
};
// update() receives a bare pointer and no size, so a struct that grew or shrank would go unnoticed
// at the call.
static_assert(sizeof(OffsetAlpha) == 16 && sizeof(BlendOffset) == 16);

} // namespace

// Without a sampler from the view, sampler 1 serves own vertices and sampler 0 the plain quad.
// Blend state 0 is bound on every call, so a caller wanting another must bind it afterwards.
void OutputShaderEffect::bindStates(const Shader::SamplerState* sampler, bool cullBackFace, bool ownVertices)
{
  Resource::SharedResourceSet& set = shared();
  (sampler ? sampler : set.samplers().get(ownVertices ? 1 : 0))->bind();
  set.blends().get(0)->bind();
  set.rasterizers().get(cullBackFace ? 1 : 0)->bind();
}

void OutputShaderEffect::uploadObjectConstants(const Shader::ObjectConstants& constants)
{
  Media::ConstantBufferCommon& buffer = shared().shaders().objectConstants;
  buffer.update(&constants);
  buffer.bind(0);
}

void OutputShaderEffect::bindSceneWithDepth(Media::RenderBuffer& frame)
{
  Media::ResourceBuffer* views[3] = {&frame.getDepthBuffer(), &frame.getTransparentBuffer(),
                                     &frame.getTransparentDepthBuffer()};
  device().setRenderBufferTargetWithUav(frame, 3, views);
}

// The image may be null when the object brings its own vertices; slot 0 is then not set. Slots and
// targets are released at the end because Direct3D does not allow a resource to be read and
// rendered to at once, and a later pass may read what was drawn here.
void OutputShaderEffect::drawVertices(Media::ResourceBuffer* image, Media::VertexList& vertexList)
{
  Media::Direct3DService& d3d = device();
  if (image)
    d3d.setPixelShaderResource(0, image->getShaderResourceView());
  vertexList.draw();
  d3d.clearPixelShaderResources(0, 2);
  d3d.unbindRenderTargets();
}

void OutputShaderEffect::draw(ObjectContext& context, Media::RenderBuffer& frame, const VideoImage& image)
{
  OutputView view;
  context.getOutputView(view);
  // The negated comparison also stops a NaN alpha.
  if (!(view.alpha > 0.0f))
    return;
  // No area, nothing to draw: a scale of 0 would only give a singular transform.
  if (view.scaleX == 0.0f || view.scaleY == 0.0f)
    return;
  if (!image && !context.vertexList)
    return;
  const bool underCamera = view.camera != nullptr;
  Media::Float4x4 world = ObjectContext::getObjectMatrix(view);
  // Orientation counts only under a camera. Any value but 0 raises NoRectangle on the context;
  // only 3, with camera matrices present, changes the matrix as well.
  if (underCamera && view.orientation != 0) {
    context.flags[ObjectContext::NoRectangle] = 1;
    if (view.orientation == 3 && view.cameraMatrices) {
      // The object first turns to face along the camera's viewing direction.
      const Media::Float4x4 look = Media::lookTo({0, 0, 0, 1}, view.cameraMatrices->direction, {0, 1, 0, 0});
      // The left factor applies first, so the object turns about its own origin before world moves
      // it. The other order would swing its position around too.
      world = Media::inverse(look) * world;
    }
  }
  Shader::ObjectConstants k{};
  setProjection(k, world * ObjectContext::getCameraMatrix(view));
  const int blend = effectiveBlend(view.blend);
  k.alpha = view.alpha;
  k.blend = blend;
  uploadObjectConstants(k);
  bindStates(view.sampler, view.cullBackFace, context.vertexList != nullptr);
  Media::Direct3DService& d3d = device();
  // The copy must be taken before the frame becomes the target below.
  if (blend != 0)
    d3d.setPixelShaderResource(1, frame.copyFrame().getShaderResourceView());
  Media::VertexList& list = listFor(context.vertexList.get(), image);
  if (underCamera) {
    bindSceneWithDepth(frame);
    list.bindDepthShader();
  } else {
    d3d.setRenderBufferTarget(frame);
    list.bindShader();
  }
  drawVertices(image.get(), list);
}

// Only position, centre, alpha and blend are used; scale, rotation, camera and own vertices have
// no effect here. Positions come from context.view, alpha and blend from the resolved output view.
void OutputShaderEffect::drawDirect(ObjectContext& context, Media::RenderBuffer& frame, const VideoImage& image)
{
  if (!image)
    return;
  const OutputView& base = context.view;
  OutputView view;
  context.getOutputView(view);
  if (!(view.alpha > 0.0f))
    return;
  // Taking the sides as doubles lets the difference go negative. An image 100 wide in a frame 1920
  // wide, centre 0 and position 50, gives (100 - 1920) * 0.5 - 50 = -960. An odd difference leaves
  // a half, which std::round moves away from zero: 101 wide at position 0 gives -909.5, so -910.
  const auto offset = [](double imageSide, double frameSide, double center, double position) {
    return std::int32_t(std::round((imageSide - frameSide) * 0.5 + (center - position)));
  };
  const std::int32_t x = offset(image->width(), frame.width(), base.centerX, base.x);
  const std::int32_t y = offset(image->height(), frame.height(), base.centerY, base.y);
  Resource::SharedResourceSet& set = shared();
  Shader::PixelShaderList& list = set.shaders();
  if (view.blend == 0) {
    const OffsetAlpha k{view.alpha, x, y, 0};
    list.smallConstants.update(&k);
    list.offsetMultiplyAlpha.drawSourceConstantToRenderBuffer(frame, *image, &list.smallConstants, set.blends().get(0));
    return;
  }
  Media::ResourceBuffer& frameCopy = frame.copyFrame();
  const BlendOffset k{view.blend, view.alpha, x, y};
  list.smallConstants.update(&k);
  // The two-source draw takes no constant buffer argument, so the buffer is bound by hand.
  list.smallConstants.bind(0);
  list.blendCompositeOffset.drawTwoSourcesToRenderBuffer(frame, *image, frameCopy, set.blends().get(0));
}

// Takes the view as given: unlike draw, it has no early return for alpha or scale, and the blend
// number is not passed through effectiveBlend.
void OutputShaderEffect::drawWithView(const OutputView& view, Media::ResourceBuffer& target, const VideoImage& image,
                                      Media::VertexList* vertexList)
{
  if (!image && !vertexList)
    return;
  Shader::ObjectConstants k{};
  setProjection(k, ObjectContext::calcPlacementMatrix(view) *
                       ObjectContext::calcScreenMatrix(view, float(target.width()), float(target.height())));
  k.alpha = view.alpha;
  k.blend = view.blend;
  uploadObjectConstants(k);
  bindStates(view.sampler, view.cullBackFace, vertexList != nullptr);
  Media::Direct3DService& d3d = device();
  // Declared outside the block so that the copy lives until the draw is done.
  std::unique_ptr<Media::ResourceBuffer> targetCopy;
  if (view.blend != 0) {
    targetCopy = target.clone();
    d3d.setPixelShaderResource(1, targetCopy->getShaderResourceView());
    // Has to follow bindStates, which has just bound state 0. Blend 19 stays with that state, 20
    // switches to state 4.
    if (view.blend >= 20)
      shared().blends().get(4)->bind();
  }
  Media::VertexList& list = listFor(vertexList, image);
  d3d.setResourceBufferTarget(target);
  list.bindShader();
  drawVertices(image.get(), list);
}

// Alpha is fixed at 1 and blend at 0, so the view's own opacity and blend mode leave no trace in
// the buffer.
void OutputShaderEffect::drawToBuffer(ObjectContext& context, Media::ResourceBuffer& target, const VideoImage& image)
{
  if (!image && !context.vertexList)
    return;
  Shader::ObjectConstants k{};
  setProjection(k, ObjectContext::getObjectMatrix(context.view) * ObjectContext::getCameraMatrix(context.view));
  k.alpha = 1.0f;
  k.blend = 0;
  uploadObjectConstants(k);
  bindStates(context.view.sampler, false, context.vertexList != nullptr);
  Media::VertexList& list = listFor(context.vertexList.get(), image);
  device().setResourceBufferTarget(target);
  list.bindShader();
  drawVertices(image.get(), list);
}

// With keepBlendState the draw uses state 0 from bindStates, not a state bound before the call.
// The shape is always the image's quad, which is why an image is required.
void OutputShaderEffect::drawPlaced(const OutputView& view, Media::RenderBuffer& frame, const VideoImage& image,
                                    bool keepBlendState)
{
  if (!image)
    return;
  Shader::ObjectConstants k{};
  setProjection(k, ObjectContext::calcPlacementMatrix(view) *
                       ObjectContext::calcScreenMatrix(view, float(frame.width()), float(frame.height())));
  k.alpha = view.alpha;
  k.blend = 0;
  uploadObjectConstants(k);
  bindStates(view.sampler, false, false);
  if (!keepBlendState)
    shared().blends().get(4)->bind();
  Media::VertexList& list = listFor(nullptr, image);
  device().setRenderBufferTarget(frame);
  list.bindShader();
  drawVertices(image.get(), list);
}

} // namespace Effect
