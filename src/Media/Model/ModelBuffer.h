#pragma once
// A loaded 3D model: one part per group or material run of the file, each a triangle list with
// its colour and texture. Immutable once loaded; the model cache and the drawing objects share it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Render {
struct ObjectContext;
}

namespace Media {

struct ModelVertex {
  float x, y, z, u, v, nx, ny, nz;
};
static_assert(sizeof(ModelVertex) == 32);

struct ModelPart {
  std::vector<ModelVertex> vertices; // three per triangle
  std::wstring texturePath;          // empty: drawn in the colour
  float color[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  // The model's units are drawn 100 pixels long.
  float scaleX = 100.0f, scaleY = 100.0f, scaleZ = 100.0f;
  // Entry of the shared sampler list (linear, wrapped); its GL object is made by the first thread
  // that draws with it.
  std::size_t sampler = 2;
};

class ModelBuffer {
public:
  std::vector<ModelPart> parts;

  // Draws every part as the context's current object: textured from the VRAM cache, or in its
  // colour (also when the texture no longer loads). The context's vertex list, sampler, scale and
  // alpha are as they were afterwards.
  void draw(Render::ObjectContext& context) const;
  // The cache's size of the model: each part's vertex bytes rounded down to a multiple of 32.
  std::uint64_t getSize() const;
};

// True when the lower-case extension is "obj"; the file is not opened.
bool isModelFile(const std::wstring& path);
// The model of an OBJ file, or none when the extension is not "obj" or the file does not load
// (the reader's error is in the log). `mirror` reverses z, v and the triangles' order.
std::shared_ptr<ModelBuffer> loadModelFile(const std::wstring& path, bool mirror);

} // namespace Media
