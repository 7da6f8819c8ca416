/*
 * Loads the built-in shaders, creates the shared quads and constant buffers, then picks and binds
 * the vertex and pixel shader for each kind of object draw. The constructor finds its shaders by
 * name through findBuiltinShader(), while the pixel shaders of blend modes 2 to 12 wait for the
 * first objectTexturedModePixel() call that wants them. The bind functions take the list from the
 * shared resource set, choose a variant by sampling and blend mode where there is one, and pass
 * the pair to bindPair().
 */
#include "Shader/PixelShaderList.h"

#include <cstring>
#include <epoxy/gl.h>
#include <string>

#include "Media/Gpu/GpuError.h"
#include "Media/Gpu/VertexList.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/BuiltinShaders.h"

namespace Shader {

const BuiltinShader& findBuiltinShader(std::string_view name)
{
  std::size_t count = 0;
  const BuiltinShader* table = builtinShaders(count);
  for (std::size_t i = 0; i < count; ++i)
    if (name == table[i].name)
      return table[i];
  Media::throwGpuMessage("Shader::findBuiltinShader", "built-in shader not found.", std::string(name).c_str());
}

// A name missing from the built-in table throws out of the constructor, so no list exists with
// only part of these shaders looked up.
PixelShaderList::PixelShaderList()
{
  struct P {
    Media::PixelShader* s;
    const char* n;
  };
  // Each row ties a member to its built-in name, which must match exactly. A member without a row
  // is not loaded, and nothing here reports it.
  const P pixel[] = {
      {&yuvToRgb, "yuvToRgb"},
      {&rgbToYuv, "rgbToYuv"},
      {&copy, "copy"},
      {&fillColor, "fillColor"},
      {&white, "white"},
      {&copyOffset, "copyOffset"},
      {&copyOffsetClamped, "copyOffsetClamped"},
      {&copyTwo, "copyTwo"},
      {&alphaColor, "alphaColor"},
      {&multiplyAlpha, "multiplyAlpha"},
      {&offsetMultiplyAlpha, "offsetMultiplyAlpha"},
      {&sampleCopy, "sampleCopy"},
      {&premultiply, "premultiply"},
      {&unpremultiply, "unpremultiply"},
      {&opaqueCopy, "opaqueCopy"},
      {&clampPremultiplied, "clampPremultiplied"},
      {&saturateCopy, "saturateCopy"},
      {&boxAverageX, "boxAverageX"},
      {&boxAverageY, "boxAverageY"},
      {&resample, "resample"},
      {&brightExtract, "brightExtract"},
      {&expEncode, "expEncode"},
      {&logDecode, "logDecode"},
      {&luminanceMask, "luminanceMask"},
      {&blendComposite, "blendComposite"},
      {&blendCompositeOffset, "blendCompositeOffset"},
      {&yuy2ToRgb, "yuy2ToRgb"},
      {&premultiplyOffset, "premultiplyOffset"},
      {&opaqueCopyOffset, "opaqueCopyOffset"},
      {&objectTexturedPixel, "objectTexturedPixel"},
      {&objectTexturedSinglePixel, "objectTexturedSinglePixel"},
      {&objectTexturedPlainPixel, "objectTexturedPlainPixel"},
      {&objectTexturedSinglePlainPixel, "objectTexturedSinglePlainPixel"},
      {&objectTexturedAddPixel, "objectTexturedAddPixel"},
      {&objectTexturedSingleAddPixel, "objectTexturedSingleAddPixel"},
      {&objectTexturedGridPixel, "objectTexturedGridPixel"},
      {&objectTexturedGridPlainPixel, "objectTexturedGridPlainPixel"},
      {&objectTexturedGridAddPixel, "objectTexturedGridAddPixel"},
      {&objectTexturedSingleOverClearPixel, "objectTexturedSingleOverClearPixel"},
      {&objectTexturedGridOverClearPixel, "objectTexturedGridOverClearPixel"},
      {&objectTexturedSingleAddOverClearPixel, "objectTexturedSingleAddOverClearPixel"},
      {&objectTexturedGridAddOverClearPixel, "objectTexturedGridAddOverClearPixel"},
      {&objectTexturedSingleAddInPlace, "objectTexturedSingleAddInPlace"},
      {&objectTexturedGridAddInPlace, "objectTexturedGridAddInPlace"},
      {&objectTexturedDepthPixel, "objectTexturedDepthPixel"},
      {&objectTexturedDepthSinglePixel, "objectTexturedDepthSinglePixel"},
      {&objectTexturedDepthPlainPixel, "objectTexturedDepthPlainPixel"},
      {&objectTexturedDepthSinglePlainPixel, "objectTexturedDepthSinglePlainPixel"},
      {&objectTexturedDepthSamples22PlainPixel, "objectTexturedDepthSamples22PlainPixel"},
      {&objectTexturedDepthMultiplePlainPixel, "objectTexturedDepthMultiplePlainPixel"},
      {&objectTexturedNormalPixel, "objectTexturedNormalPixel"},
      {&lightingPixel, "lightingPixel"},
      {&transparentCompositePixel, "transparentCompositePixel"},
      {&objectColoredPixel, "objectColoredPixel"},
      {&objectColoredDepthPixel, "objectColoredDepthPixel"},
      {&objectColoredNormalPixel, "objectColoredNormalPixel"},
      {&shadowTexturedPixel, "shadowTexturedPixel"},
      {&shadowColoredPixel, "shadowColoredPixel"},
  };
  for (const P& p : pixel)
    p.s->loadBuiltin(findBuiltinShader(p.n));

  struct V {
    Media::VertexShader* s;
    const char* n;
  };
  const V vertex[] = {
      {&fullScreenVertex, "fullScreenVertex"},
      {&fullScreenTexturedVertex, "fullScreenTexturedVertex"},
      {&objectTexturedVertex, "objectTexturedVertex"},
      {&objectTexturedDepthVertex, "objectTexturedDepthVertex"},
      {&objectTexturedNormalVertex, "objectTexturedNormalVertex"},
      {&objectColoredVertex, "objectColoredVertex"},
      {&objectColoredDepthVertex, "objectColoredDepthVertex"},
      {&objectColoredNormalVertex, "objectColoredNormalVertex"},
      {&passThroughNormalVertex, "passThroughNormalVertex"},
      {&shadowTexturedVertex, "shadowTexturedVertex"},
      {&shadowColoredVertex, "shadowColoredVertex"},
  };
  for (const V& v : vertex)
    v.s->loadBuiltin(findBuiltinShader(v.n));

  putPixel.loadBuiltin(findBuiltinShader("putPixel"));
  copyPixel.loadBuiltin(findBuiltinShader("copyPixel"));
  copyPixelBetween.loadBuiltin(findBuiltinShader("copyPixelBetween"));
  putPixels.loadBuiltin(findBuiltinShader("putPixels"));

  // Corners from -1 to 1 in strip order: two triangles sharing the middle two vertices, each
  // vertex three floats or 12 bytes.
  const float position[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
  Media::VertexBufferCommon::create(fullScreenQuad, position, 4, 12);
  fullScreenQuad.topology = Media::VertexBufferCommon::TriangleStrip;
  // The fourth and fifth values run from 0 to 1 across the quad, the fifth against y: 1 at y = -1
  // and 0 at y = 1.
  const Media::XYZ_UV textured[4] = {
      {-1, -1, 0, 0, 1, 1, 0}, {1, -1, 0, 1, 1, 1, 0}, {-1, 1, 0, 0, 0, 1, 0}, {1, 1, 0, 1, 0, 1, 0}};
  Media::VertexBufferCommon::create(fullScreenTexturedQuad, textured, 4, sizeof(Media::XYZ_UV));
  fullScreenTexturedQuad.topology = Media::VertexBufferCommon::TriangleStrip;
  Media::ConstantBufferCommon::create(smallConstants, nullptr, 16);
  Media::ConstantBufferCommon::create(objectConstants, nullptr, sizeof(ObjectConstants));
  Media::ConstantBufferCommon::create(lightProjection, nullptr, 64);
  singleQuad28.count = singleQuad40.count = 4;
  singleQuad28.vertices.assign(4 * 28, 0);
  singleQuad40.vertices.assign(4 * 40, 0);
  singleQuad28.update(28);
  singleQuad40.update(40);
}

// The range is checked before the index is worked out, as a wrong mode could land on another
// shader: grid with mode 1 would give 11 + 1 - 2 = 10, the entry of Single mode 12.
Media::PixelShader& PixelShaderList::objectTexturedModePixel(bool grid, int mode)
{
  if (mode < firstModeShader || mode > lastModeShader)
    Media::throwGpuMessage("Shader::PixelShaderList::objectTexturedModePixel", "invalid blend mode.",
                           std::to_string(mode).c_str());
  // Eleven Single modes come first, then eleven Grid modes: Single mode 2 is entry 0, Grid mode 5
  // is 11 + 5 - 2 = 14 and Grid mode 12 is 21, the last.
  LazyShader& lazy =
      modeShaders_[std::size_t((grid ? lastModeShader - firstModeShader + 1 : 0) + mode - firstModeShader)];
  // Threads asking for the same shader at once wait for the first to make it. If loading throws,
  // the flag stays unset and the next call tries again; the shader is stored only after it has
  // loaded.
  std::call_once(lazy.once, [&] {
    auto shader = std::make_unique<Media::PixelShader>();
    const std::string name =
        std::string(grid ? "objectTexturedGridMode" : "objectTexturedSingleMode") + std::to_string(mode) + "Pixel";
    shader->loadBuiltin(findBuiltinShader(name));
    lazy.shader = std::move(shader);
  });
  return *lazy.shader;
}

} // namespace Shader

namespace Media {

namespace {
// The pointer from Get() is used directly, so the shared resource set must exist before a bind
// function below is called.
Shader::PixelShaderList& list() { return Resource::SharedResourceSet::Get()->shaders(); }
void bindPair(const VertexShader& v, const PixelShader& p)
{
  v.bind();
  p.bind();
}
} // namespace

void bindTexturedShader() { bindPair(list().objectTexturedVertex, list().objectTexturedPixel); }
// Counts and Multiple have no shaders of their own here and are treated as Footprint. Single and
// Grid with modes 2 to 12 take the shader made for that mode; Footprint has none, so with mode 7
// it uses the general objectTexturedPixel.
void bindTexturedShaderFor(ObjectSampling sampling, int blend)
{
  Shader::PixelShaderList& l = list();
  if (sampling == ObjectSampling::Counts || sampling == ObjectSampling::Multiple)
    sampling = ObjectSampling::Footprint;
  // [sampling][any mode, mode 0, mode 1]
  const PixelShader* const set[3][3] = {
      {&l.objectTexturedPixel, &l.objectTexturedPlainPixel, &l.objectTexturedAddPixel},
      {&l.objectTexturedSinglePixel, &l.objectTexturedSinglePlainPixel, &l.objectTexturedSingleAddPixel},
      {&l.objectTexturedGridPixel, &l.objectTexturedGridPlainPixel, &l.objectTexturedGridAddPixel}};
  if (sampling != ObjectSampling::Footprint && blend >= l.firstModeShader && blend <= l.lastModeShader) {
    bindPair(l.objectTexturedVertex, l.objectTexturedModePixel(sampling == ObjectSampling::Grid, blend));
    return;
  }
  const int variant = blend == 0 ? 1 : blend == 1 ? 2 : 0;
  // The row is the enum's own value, so Footprint, Single and Grid must stay 0, 1 and 2 to match
  // the table. Grid with blend 1 gives set[2][2], objectTexturedGridAddPixel.
  bindPair(l.objectTexturedVertex, *set[int(sampling)][variant]);
}
// The arguments are not checked: a blend other than 1 gets the mode 0 shader and a sampling other
// than Grid gets Single, so the caller must pass Single or Grid with mode 0 or 1.
void bindTexturedOverClearShaderFor(ObjectSampling sampling, int blend)
{
  Shader::PixelShaderList& l = list();
  const bool grid = sampling == ObjectSampling::Grid;
  if (blend == 1)
    bindPair(l.objectTexturedVertex,
             grid ? l.objectTexturedGridAddOverClearPixel : l.objectTexturedSingleAddOverClearPixel);
  else
    bindPair(l.objectTexturedVertex, grid ? l.objectTexturedGridOverClearPixel : l.objectTexturedSingleOverClearPixel);
}
// Takes no blend mode because both shaders do mode 1 only; the caller must have settled that.
void bindTexturedAddInPlaceShaderFor(ObjectSampling sampling)
{
  Shader::PixelShaderList& l = list();
  bindPair(l.objectTexturedVertex,
           sampling == ObjectSampling::Grid ? l.objectTexturedGridAddInPlace : l.objectTexturedSingleAddInPlace);
}
void bindTexturedDepthShader() { bindPair(list().objectTexturedDepthVertex, list().objectTexturedDepthPixel); }
// The two special shaders are tried first and both need blend 0. What is left is split only by
// Single or not and blend 0 or not: Counts of 3 x 2 with blend 0 gets
// objectTexturedDepthPlainPixel, Multiple with blend 5 gets objectTexturedDepthPixel.
void bindTexturedDepthShaderFor(ObjectSampling sampling, int blend, int samplesX, int samplesY)
{
  Shader::PixelShaderList& l = list();
  if (sampling == ObjectSampling::Counts && blend == 0 && samplesX == 2 && samplesY == 2) {
    bindPair(l.objectTexturedDepthVertex, l.objectTexturedDepthSamples22PlainPixel);
    return;
  }
  if (sampling == ObjectSampling::Multiple && blend == 0) {
    bindPair(l.objectTexturedDepthVertex, l.objectTexturedDepthMultiplePlainPixel);
    return;
  }
  const bool single = sampling == ObjectSampling::Single;
  const PixelShader& p = blend == 0 ? (single ? l.objectTexturedDepthSinglePlainPixel : l.objectTexturedDepthPlainPixel)
                                    : (single ? l.objectTexturedDepthSinglePixel : l.objectTexturedDepthPixel);
  bindPair(l.objectTexturedDepthVertex, p);
}
// From here on each draw has one fixed pair, with no choice by sampling or blend mode.
void bindTexturedNormalShader() { bindPair(list().objectTexturedNormalVertex, list().objectTexturedNormalPixel); }
void bindTexturedShadowShader() { bindPair(list().shadowTexturedVertex, list().shadowTexturedPixel); }
void bindColoredShader() { bindPair(list().objectColoredVertex, list().objectColoredPixel); }
void bindColoredDepthShader() { bindPair(list().objectColoredDepthVertex, list().objectColoredDepthPixel); }
void bindColoredNormalShader() { bindPair(list().objectColoredNormalVertex, list().objectColoredNormalPixel); }
void bindColoredShadowShader() { bindPair(list().shadowColoredVertex, list().shadowColoredPixel); }

} // namespace Media
