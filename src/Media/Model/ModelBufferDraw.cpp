// How a model is drawn: each part becomes the object's vertex list for one draw of its output.
#include <memory>

#include "Cache/CacheService.h"
#include "Cache/VramCache.h"
#include "Effect/Output/OutputView.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Gpu/VertexList.h"
#include "Media/Model/ModelBuffer.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"

namespace Media {

namespace {

// Null stands for an untextured part as well as for an absent cache service; draw answers both
// with the coloured list.
std::shared_ptr<ResourceBuffer> textureOf(const ModelPart& part)
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  if (part.texturePath.empty() || !caches)
    return nullptr;
  return caches->getVramCache().getImageResource(part.texturePath);
}

std::shared_ptr<VertexList> texturedList(const ModelPart& part)
{
  auto list = std::make_shared<VertexListTrianglePosUvNorm>();
  list->vertices.reserve(part.vertices.size());
  // The list's vertex takes the normal before u and v, the other way round from ModelVertex, so
  // the fields are passed one by one.
  for (const ModelVertex& v : part.vertices)
    list->vertices.push_back({v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v, 1.0f, 0.0f});
  return list;
}

// The colour's alpha is the part's, applied once through the view (as for a textured part), so
// the vertices carry an opaque colour.
std::shared_ptr<VertexList> coloredList(const ModelPart& part)
{
  auto list = std::make_shared<VertexListTrianglePosColorNorm>();
  list->vertices.reserve(part.vertices.size());
  const float* c = part.color;
  for (const ModelVertex& v : part.vertices)
    list->vertices.push_back({v.x, v.y, v.z, v.nx, v.ny, v.nz, c[0], c[1], c[2], 1.0f});
  return list;
}

} // namespace

void ModelBuffer::draw(Render::ObjectContext& context) const
{
  Effect::OutputView& view = context.view;
  // The part factors are multiplied into the view itself, so the starting values are kept here.
  // Without restoring them between parts, a second part at the default scale would be drawn 10000
  // times the view's scale instead of 100 times.
  const float scaleX = view.scaleX, scaleY = view.scaleY, scaleZ = view.scaleZ, alpha = view.alpha;
  const Shader::SamplerState* sampler = view.sampler;
  const auto restore = [&] {
    view.scaleX = scaleX;
    view.scaleY = scaleY;
    view.scaleZ = scaleZ;
    view.alpha = alpha;
  };
  try {
    for (const ModelPart& part : parts) {
      if (part.vertices.empty())
        continue;
      // Fetched before the list is built, because the image decides which vertex layout the draw
      // gets.
      std::shared_ptr<ResourceBuffer> image = textureOf(part);
      context.vertexList = image ? texturedList(part) : coloredList(part);
      // Set anew for each drawn part, so the caller's sampler is put back only once, after the
      // loop or on a throw.
      view.sampler = Resource::SharedResourceSet::require().samplers().get(part.sampler);
      view.scaleX *= part.scaleX;
      view.scaleY *= part.scaleY;
      view.scaleZ *= part.scaleZ;
      view.alpha *= part.color[3];
      context.outputImage(std::move(image));
      restore();
    }
  } catch (...) {
    // A throw can come after the view was multiplied, so the same clean-up as at the normal end
    // runs before the exception goes on.
    restore();
    context.vertexList.reset();
    view.sampler = sampler;
    throw;
  }
  context.vertexList.reset();
  view.sampler = sampler;
}

} // namespace Media
