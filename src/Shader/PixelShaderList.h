#pragma once
// The built-in shader list: utility pixel shaders, the full-screen set, the 3D object-drawing set
// and three compute shaders, each created once from the shaders compiled into the program.
#include <array>
#include <memory>
#include <mutex>

#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/PixelShader.h"
#include "Media/Gpu/VertexBufferCommon.h"
#include "Media/Gpu/VertexShader.h"

namespace Shader {

class PixelShaderList {
public:
  PixelShaderList();
  PixelShaderList(const PixelShaderList&) = delete;
  PixelShaderList& operator=(const PixelShaderList&) = delete;

  // 26 utility pixel shaders, in list order.
  Media::PixelShader yuvToRgb, rgbToYuv, copy, fillColor, white, copyOffset, copyOffsetClamped, copyTwo, alphaColor,
      multiplyAlpha, offsetMultiplyAlpha, sampleCopy, premultiply, unpremultiply, opaqueCopy, clampPremultiplied,
      saturateCopy, boxAverageX, boxAverageY, resample, brightExtract, expEncode, logDecode, luminanceMask,
      blendComposite, blendCompositeOffset;
  // YUY2 stored as RGBA8 texels of pixel pairs: unpacks (Cb, Y, Cr) from texel x / 2, then as yuvToRgb.
  Media::PixelShader yuy2ToRgb;
  // premultiply and opaqueCopy reading the source at the pixel + an offset (constant0: int2).
  Media::PixelShader premultiplyOffset, opaqueCopyOffset;
  // objectTexturedPixel without the per-pixel footprint test: one sample for images magnified
  // everywhere (Single), the sample counts given per draw for a footprint that is the same at every
  // pixel (Grid); each also for blend mode 0 only (Plain) and for blend mode 1, add, only (Add).
  Media::PixelShader objectTexturedSinglePixel, objectTexturedPlainPixel, objectTexturedSinglePlainPixel;
  Media::PixelShader objectTexturedAddPixel, objectTexturedSingleAddPixel;
  Media::PixelShader objectTexturedGridPixel, objectTexturedGridPlainPixel, objectTexturedGridAddPixel;
  // The Single and Grid sets of blend modes 0 and 1 for pixels still holding the transparent
  // clear, drawn without blending: the same bits as the blended draw.
  Media::PixelShader objectTexturedSingleOverClearPixel, objectTexturedGridOverClearPixel;
  Media::PixelShader objectTexturedSingleAddOverClearPixel, objectTexturedGridAddOverClearPixel;
  // The Single and Grid sets of blend mode 1 that read the frame's pixel from the target (framebuffer
  // fetch) instead of from its copy, for the image's own quad, whose pixels are drawn once each.
  Media::PixelShader objectTexturedSingleAddInPlace, objectTexturedGridAddInPlace;
  // The Single or Grid set for one of blend modes 2 to 12 only, made on first use (most projects
  // need few of them).
  static constexpr int firstModeShader = 2, lastModeShader = 12;
  Media::PixelShader& objectTexturedModePixel(bool grid, int mode);
  // objectTexturedDepthPixel with one sample (images magnified everywhere under the camera), for
  // blend mode 0 only (Plain), and both.
  Media::PixelShader objectTexturedDepthSinglePixel, objectTexturedDepthPlainPixel, objectTexturedDepthSinglePlainPixel;
  // objectTexturedDepthPlainPixel with its sample counts fixed at 2 x 2, and without its branch of
  // one sample.
  Media::PixelShader objectTexturedDepthSamples22PlainPixel, objectTexturedDepthMultiplePlainPixel;

  // Full-screen set.
  Media::VertexShader fullScreenVertex, fullScreenTexturedVertex;
  Media::VertexBufferCommon fullScreenQuad, fullScreenTexturedQuad;
  Media::ConstantBufferCommon smallConstants; // 16 bytes shared by small passes

  // Object-drawing set.
  Media::PixelShader objectTexturedPixel, objectTexturedDepthPixel, objectTexturedNormalPixel, lightingPixel,
      transparentCompositePixel, objectColoredPixel, objectColoredDepthPixel, objectColoredNormalPixel,
      shadowTexturedPixel, shadowColoredPixel;
  Media::VertexShader objectTexturedVertex, objectTexturedDepthVertex, objectTexturedNormalVertex, objectColoredVertex,
      objectColoredDepthVertex, objectColoredNormalVertex, passThroughNormalVertex, shadowTexturedVertex,
      shadowColoredVertex;
  Media::VertexBufferCommon singleQuad28, singleQuad40;
  Media::ConstantBufferCommon objectConstants; // "Constant", 160 bytes
  Media::ConstantBufferCommon lightProjection; // 64 bytes

  // Compute shaders.
  Media::ComputeShader putPixel, copyPixel, copyPixelBetween;
  // putPixel over a batch of writes to distinct pixels (Media::PixelWriteBatch).
  Media::ComputeShader putPixels;

  // Number of shaders of the list proper (without the YUY2 unpacker and the variants of the
  // textured object shaders): 50.
  static constexpr int shaderCount = 50;

private:
  struct LazyShader {
    std::once_flag once;
    std::unique_ptr<Media::PixelShader> shader;
  };
  std::array<LazyShader, 2 * (lastModeShader - firstModeShader + 1)> modeShaders_;
};

// The object constants "Constant" as the object shaders read them.
struct ObjectConstants {
  float projection[4][4];
  float alpha;
  std::int32_t blend;
  // The grid shaders' samples per pixel and the footprint they spread over, in uv units.
  std::int32_t samplesX, samplesY;
  float normalWorld[4][4];
  float shine;
  float spreadX, spreadY;
  // Every component of the clear under a draw without blending (the over-clear shaders): 0.
  float under;
};
static_assert(offsetof(ObjectConstants, alpha) == 64 && offsetof(ObjectConstants, blend) == 68);
static_assert(offsetof(ObjectConstants, samplesX) == 72 && offsetof(ObjectConstants, samplesY) == 76);
static_assert(offsetof(ObjectConstants, normalWorld) == 80 && offsetof(ObjectConstants, shine) == 144);
static_assert(offsetof(ObjectConstants, spreadX) == 148 && offsetof(ObjectConstants, spreadY) == 152);
static_assert(sizeof(ObjectConstants) == 160);

} // namespace Shader
