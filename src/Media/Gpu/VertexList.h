#pragma once
// Vertex lists: quads (4 corners each) or triangles (3 vertices each) in one of the four vertex
// formats, drawn through the shared shader sets and appended under a transform.
#include <memory>
#include <type_traits>
#include <vector>

#include "Media/Gpu/Matrix.h"
#include "Media/Gpu/VertexBufferCommon.h"

namespace Media {

void bindTexturedShader();
// How the textured object shaders sample the image: a footprint test per pixel; one filtered
// sample per pixel (images magnified everywhere); or the sample counts and spread of the object
// constants (samplesX, samplesY, spreadX, spreadY), for a footprint that is the same at every pixel;
// or (under perspective) the footprint per pixel with sample counts known to be the same at every
// pixel, which the depth set of mode 0 has unrolled (Counts), or known to take more than one sample
// at every pixel (Multiple); any other set takes these as Footprint.
enum class ObjectSampling { Footprint, Single, Grid, Counts, Multiple };
// The textured set for the sampling, without the other modes' code: for blend modes 0 and 1 (add)
// in every sampling, for modes 2 to 12 with one sample or the grid; other modes take the set that
// reads the mode from the constants.
void bindTexturedShaderFor(ObjectSampling sampling, int blend);
// The set of blend mode 0 or 1 (add) with one sample (Single) or the grid (Grid) for a draw without
// blending onto pixels that still hold the transparent clear.
void bindTexturedOverClearShaderFor(ObjectSampling sampling, int blend);
// The Single or Grid set of blend mode 1 that reads the frame's pixel from its target (the
// driver's framebuffer fetch, Direct3DService::framebufferFetch) instead of from texture unit 1.
void bindTexturedAddInPlaceShaderFor(ObjectSampling sampling);
void bindTexturedDepthShader();
// The textured depth set for one sample (Single) or the per-pixel test (any other sampling), without
// the other modes' code for blend mode 0; for mode 0 with Counts of 2 x 2, the set with those
// counts unrolled (other counts take the per-pixel test); for mode 0 with Multiple, the per-pixel
// test without its branch of one sample.
void bindTexturedDepthShaderFor(ObjectSampling sampling, int blend, int samplesX = 0, int samplesY = 0);
void bindTexturedNormalShader();
void bindTexturedShadowShader();
void bindColoredShader();
void bindColoredDepthShader();
void bindColoredNormalShader();
void bindColoredShadowShader();

class VertexList {
public:
  virtual ~VertexList() = default;
  // Draws position and payload (28-byte vertices). Returns false when the list holds no complete
  // quad or triangle, in which case nothing is drawn.
  virtual bool draw() = 0;
  // Draws 40-byte vertices with face normals (or the list's own normals).
  virtual bool drawWithNormals() = 0;
  virtual void bindShader() = 0;
  // The set for a draw of that blend mode: for a textured list the per-pixel test without the other
  // modes' code where the mode has such a set.
  virtual void bindShaderFor(int blend) = 0;
  virtual void bindDepthShader() = 0;
  virtual void bindNormalShader() = 0;
  virtual void bindShadowShader() = 0;
  virtual std::shared_ptr<VertexList> createEmpty() const = 0;
  virtual bool isEmpty() const = 0;
  virtual void appendTransformed(const VertexList& source, const Float4x4& m, float alphaFactor) = 0;
};

template <class V>
class VertexListTemplate : public VertexList {
public:
  std::vector<V> vertices;
  bool isEmpty() const override { return vertices.empty(); }
  void appendTransformed(const VertexList& source, const Float4x4& m, float alphaFactor) override;
  void bindShader() override;
  void bindShaderFor(int blend) override;
  void bindDepthShader() override;
  void bindNormalShader() override;
  void bindShadowShader() override;
};

template <class V>
class VertexListQuadTemplate : public VertexListTemplate<V> {
public:
  bool draw() override;
  bool drawWithNormals() override;
};

template <class V>
class VertexListTriangleTemplate : public VertexListTemplate<V> {
public:
  bool draw() override;
  bool drawWithNormals() override;
};

#define TAVRIN2_VERTEX_LIST(Name, Base, V)                                                                             \
  class Name : public Base<V> {                                                                                        \
  public:                                                                                                              \
    std::shared_ptr<VertexList> createEmpty() const override { return std::make_shared<Name>(); }                      \
  };

TAVRIN2_VERTEX_LIST(VertexListQuadPosUv, VertexListQuadTemplate, XYZ_UV)
TAVRIN2_VERTEX_LIST(VertexListQuadPosColor, VertexListQuadTemplate, XYZ_COL)
TAVRIN2_VERTEX_LIST(VertexListQuadPosUvNorm, VertexListQuadTemplate, XYZ_UV_NORM)
TAVRIN2_VERTEX_LIST(VertexListQuadPosColorNorm, VertexListQuadTemplate, XYZ_COL_NORM)
TAVRIN2_VERTEX_LIST(VertexListTrianglePosUv, VertexListTriangleTemplate, XYZ_UV)
TAVRIN2_VERTEX_LIST(VertexListTrianglePosColor, VertexListTriangleTemplate, XYZ_COL)
TAVRIN2_VERTEX_LIST(VertexListTrianglePosUvNorm, VertexListTriangleTemplate, XYZ_UV_NORM)
TAVRIN2_VERTEX_LIST(VertexListTrianglePosColorNorm, VertexListTriangleTemplate, XYZ_COL_NORM)
#undef TAVRIN2_VERTEX_LIST

// The process-wide single quad of four XYZ_UV vertices used for ordinary object drawing.
class VertexListQuadPosUvCommon {
public:
  static VertexListQuadPosUv& getQuad(float width, float height);
};

// Face normal of a triangle A, B, C in list order: (C - A) x (B - A) normalised, (0, 0, 0) when
// degenerate.
void faceNormal(const float a[3], const float b[3], const float c[3], float out[3]);

} // namespace Media
