#pragma once
// How an object is shown: placement, opacity, blend mode, sampling and the controls that govern
// it. The render section gives every object a base view; filters and controls change it in the
// object's context and the output effect adds its own items on top.
#include <cstdint>
#include <memory>

#include "Media/Gpu/Matrix.h"

namespace Media {
class RenderBuffer;
struct LayerMatrix;
} // namespace Media
namespace Shader {
struct SamplerState;
}
namespace Edit {
class Object;
}
namespace Render {
struct CameraMatrices;
struct GroupMatrices;
} // namespace Render

namespace Effect {

struct OutputView {
  float x = 0, y = 0, z = 0;
  float rotationX = 0, rotationY = 0, rotationZ = 0; // degrees
  float scaleX = 1, scaleY = 1, scaleZ = 1;
  float centerX = 0, centerY = 0, centerZ = 0; // pivot in the object's own pixels
  float alpha = 1.0f;                          // 0 or less: not drawn at all
  float shine = 0.7f;
  std::int32_t blend = 0; // 0..23
  const Shader::SamplerState* sampler = nullptr;
  bool cullBackFace = false;
  std::int32_t orientation = 0; // 0 standard, 3 turned to the camera
  Media::RenderBuffer* target = nullptr;
  std::shared_ptr<Edit::Object> camera; // the governing camera control
  std::shared_ptr<Edit::Object> group;  // the governing group control
  std::shared_ptr<Media::LayerMatrix> layerMatrix;
  // The governing controls' matrices of this frame (none when the control gave none).
  std::shared_ptr<const Render::CameraMatrices> cameraMatrices;
  std::shared_ptr<const Render::GroupMatrices> groupMatrices;

  // The object's whole transform from its own pixels to clip space.
  Media::Float4x4 getMatrix() const;
};

} // namespace Effect
