/*
 * Turns lists of quads or triangles in four vertex formats into vertex buffers and draws them.
 * Each draw first brings the vertices to one of two layouts, 28 bytes without normals or 40 bytes
 * with them, so textured and coloured lists share one path. A quad list of exactly four corners
 * goes through a shared quad record as a strip; longer quad lists and all triangle lists go
 * through a temporary buffer. The draw methods call none of the bind methods, so the shader set
 * must be bound beforehand.
 */
#include "Media/Gpu/VertexList.h"

#include <cmath>
#include <cstring>

#include "Media/Gpu/Direct3DService.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/PixelShaderList.h"

namespace Media {

namespace {
template <class V>
constexpr bool hasNormals = std::is_same_v<V, XYZ_UV_NORM> || std::is_same_v<V, XYZ_COL_NORM>;
template <class V>
constexpr bool isUv = std::is_same_v<V, XYZ_UV> || std::is_same_v<V, XYZ_UV_NORM>;

// 28-byte vertex of any format (normals dropped).
XYZ_COL base28(const XYZ_UV& v)
{
  // Both formats are 28 bytes of floats, so u, v, alpha and reserved land in r, g, b and a.
  XYZ_COL o;
  std::memcpy(&o, &v, 28);
  return o;
}
XYZ_COL base28(const XYZ_COL& v) { return v; }
XYZ_COL base28(const XYZ_UV_NORM& v)
{
  XYZ_COL o{v.x, v.y, v.z, v.u, v.v, v.alpha, v.reserved};
  return o;
}
XYZ_COL base28(const XYZ_COL_NORM& v)
{
  XYZ_COL o{v.x, v.y, v.z, v.r, v.g, v.b, v.a};
  return o;
}

XYZ_COL_NORM with40(const XYZ_COL& b, const float n[3])
{
  return XYZ_COL_NORM{b.x, b.y, b.z, n[0], n[1], n[2], b.r, b.g, b.b, b.a};
}
template <class V>
XYZ_COL_NORM own40(const V& v)
{
  if constexpr (hasNormals<V>) {
    XYZ_COL_NORM o;
    std::memcpy(&o, &v, 40);
    return o;
  } else {
    const float zero[3] = {0, 0, 0};
    return with40(base28(v), zero);
  }
}

void pos(const XYZ_COL& v, float p[3])
{
  p[0] = v.x;
  p[1] = v.y;
  p[2] = v.z;
}

void normalise(float n[3])
{
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A zero vector has no direction, and dividing by its length would give NaN.
  if (len == 0.0f) {
    n[0] = n[1] = n[2] = 0.0f;
  } else {
    n[0] /= len;
    n[1] /= len;
    n[2] /= len;
  }
}

template <class T>
void drawTemporary(const std::vector<T>& vertices)
{
  VertexBufferCommon temp;
  VertexBufferCommon::create(temp, vertices.data(), std::uint32_t(vertices.size()), sizeof(T));
  temp.topology = VertexBufferCommon::TriangleList;
  Direct3DService::Get()->drawVertexBuffer(temp);
}

template <class T>
void drawSharedQuad(const T corners[4])
{
  Shader::PixelShaderList& list = Resource::SharedResourceSet::Get()->shaders();
  VertexBufferCommon& quad = sizeof(T) == 28 ? list.singleQuad28 : list.singleQuad40;
  // update() sizes the buffer from the count, so it is set first; four vertices make 112 or 160
  // bytes.
  quad.count = 4;
  quad.vertices.resize(4 * sizeof(T));
  std::memcpy(quad.vertices.data(), corners, 4 * sizeof(T));
  quad.update(sizeof(T));
  quad.topology = VertexBufferCommon::TriangleStrip;
  Direct3DService::Get()->drawVertexBuffer(quad);
}
} // namespace

// For A (0, 0, 0), B (1, 0, 0), C (0, 1, 0) the edges are u = (0, 1, 0) and v = (1, 0, 0), and the
// normal is (0, 0, -1). Swapping B and C turns it round.
void faceNormal(const float a[3], const float b[3], const float c[3], float out[3])
{
  const float u[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const float v[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  out[0] = u[1] * v[2] - u[2] * v[1];
  out[1] = u[2] * v[0] - u[0] * v[2];
  out[2] = u[0] * v[1] - u[1] * v[0];
  normalise(out);
}

template <class V>
void VertexListTemplate<V>::appendTransformed(const VertexList& source, const Float4x4& m, float k)
{
  // A list of another vertex format is skipped without an error; quads and triangles of the same
  // format both pass, as only the vertex type is tested.
  const auto* src = dynamic_cast<const VertexListTemplate<V>*>(&source);
  if (!src)
    return;
  const std::vector<V> copy = src->vertices; // the source may be this list
  vertices.reserve(vertices.size() + copy.size());
  // Row vector times matrix, with the translation in row 3, then the divide by w that a
  // perspective matrix needs.
  auto transform = [&m](const float p[3], float out[3]) {
    float r[4];
    for (int c = 0; c < 4; ++c)
      r[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
    out[0] = r[0] / r[3];
    out[1] = r[1] / r[3];
    out[2] = r[2] / r[3];
  };
  for (V v : copy) {
    const float p[3] = {v.x, v.y, v.z};
    float tp[3];
    transform(p, tp);
    if constexpr (hasNormals<V>) {
      // The normal is the difference of two transformed points, so a translation cancels out. It
      // is not normalised again: (0, 0, 1) under a uniform scale of 2 becomes (0, 0, 2).
      const float q[3] = {v.x + v.nx, v.y + v.ny, v.z + v.nz};
      float tq[3];
      transform(q, tq);
      v.nx = tq[0] - tp[0];
      v.ny = tq[1] - tp[1];
      v.nz = tq[2] - tp[2];
    }
    v.x = tp[0];
    v.y = tp[1];
    v.z = tp[2];
    if constexpr (isUv<V>)
      v.alpha *= k;
    else
      v.a *= k;
    vertices.push_back(v);
  }
}

template <class V>
void VertexListTemplate<V>::bindShader()
{
  isUv<V> ? bindTexturedShader() : bindColoredShader();
}
template <class V>
void VertexListTemplate<V>::bindShaderFor(int blend)
{
  // The coloured set does not depend on the blend mode, so the mode is not passed on.
  isUv<V> ? bindTexturedShaderFor(ObjectSampling::Footprint, blend) : bindColoredShader();
}
template <class V>
void VertexListTemplate<V>::bindDepthShader()
{
  isUv<V> ? bindTexturedDepthShader() : bindColoredDepthShader();
}
template <class V>
void VertexListTemplate<V>::bindNormalShader()
{
  isUv<V> ? bindTexturedNormalShader() : bindColoredNormalShader();
}
template <class V>
void VertexListTemplate<V>::bindShadowShader()
{
  isUv<V> ? bindTexturedShadowShader() : bindColoredShadowShader();
}

template <class V>
bool VertexListQuadTemplate<V>::draw()
{
  const std::size_t quads = this->vertices.size() / 4;
  if (quads == 0)
    return false;
  const auto& v = this->vertices;
  if (v.size() == 4) {
    // The strip c0, c1, c3, c2 gives the triangles c0 c1 c3 and c3 c1 c2, the same split as the
    // index list below.
    const XYZ_COL strip[4] = {base28(v[0]), base28(v[1]), base28(v[3]), base28(v[2])};
    drawSharedQuad(strip);
    return true;
  }
  std::vector<XYZ_COL> list;
  list.reserve(quads * 6);
  for (std::size_t q = 0; q < quads; ++q) {
    const V* c = &v[q * 4];
    // Six vertices a quad: 12 corners make 3 quads and 18 vertices. Corners beyond the last full
    // quad are left out.
    for (int i : {0, 1, 3, 3, 1, 2})
      list.push_back(base28(c[i]));
  }
  drawTemporary(list);
  return true;
}

template <class V>
bool VertexListQuadTemplate<V>::drawWithNormals()
{
  const std::size_t quads = this->vertices.size() / 4;
  if (quads == 0)
    return false;
  const auto& v = this->vertices;
  std::vector<XYZ_COL_NORM> list;
  XYZ_COL_NORM single[4];
  for (std::size_t q = 0; q < quads; ++q) {
    const V* c = &v[q * 4];
    XYZ_COL_NORM o[4];
    bool folded = false;
    if constexpr (hasNormals<V>) {
      for (int i = 0; i < 4; ++i)
        o[i] = own40(c[i]);
    } else {
      float p[4][3];
      for (int i = 0; i < 4; ++i)
        pos(base28(c[i]), p[i]);
      float n1[3], n2[3];
      faceNormal(p[0], p[1], p[3], n1);
      faceNormal(p[3], p[1], p[2], n2);
      // The sum of the two unit normals points midway between them; all four corners get it.
      float n[3] = {n1[0] + n2[0], n1[1] + n2[1], n1[2] + n2[2]};
      normalise(n);
      // A negative dot product means that the normals of the two halves are more than 90 degrees
      // apart. A flat rectangle has equal normals and a product of 1.
      folded = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2] < 0.0f;
      for (int i = 0; i < 4; ++i)
        o[i] = with40(base28(c[i]), n);
    }
    if (v.size() == 4) {
      // Strip order c0, c1, c3, c2; a strongly folded quad splits along c0-c2: c1, c2, c0, c3.
      const int order[4] = {folded ? 1 : 0, folded ? 2 : 1, folded ? 0 : 3, folded ? 3 : 2};
      for (int i = 0; i < 4; ++i)
        single[i] = o[order[i]];
    } else {
      static const int normal[6] = {0, 1, 3, 3, 1, 2};
      static const int split[6] = {1, 2, 0, 0, 2, 3};
      for (int i : folded ? split : normal)
        list.push_back(o[i]);
    }
  }
  if (v.size() == 4)
    drawSharedQuad(single);
  else
    drawTemporary(list);
  return true;
}

template <class V>
bool VertexListTriangleTemplate<V>::draw()
{
  // Integer division drops an incomplete triangle: 7 vertices draw 2 triangles.
  const std::size_t triangles = this->vertices.size() / 3;
  if (triangles == 0)
    return false;
  std::vector<XYZ_COL> list;
  list.reserve(triangles * 3);
  for (std::size_t i = 0; i < triangles * 3; ++i)
    list.push_back(base28(this->vertices[i]));
  drawTemporary(list);
  return true;
}

template <class V>
bool VertexListTriangleTemplate<V>::drawWithNormals()
{
  const std::size_t triangles = this->vertices.size() / 3;
  if (triangles == 0)
    return false;
  std::vector<XYZ_COL_NORM> list;
  list.reserve(triangles * 3);
  for (std::size_t t = 0; t < triangles; ++t) {
    const V* c = &this->vertices[t * 3];
    if constexpr (hasNormals<V>) {
      for (int i = 0; i < 3; ++i)
        list.push_back(own40(c[i]));
    } else {
      float p[3][3];
      for (int i = 0; i < 3; ++i)
        pos(base28(c[i]), p[i]);
      float n[3];
      faceNormal(p[0], p[1], p[2], n);
      for (int i = 0; i < 3; ++i)
        list.push_back(with40(base28(c[i]), n));
    }
  }
  drawTemporary(list);
  return true;
}

// The member bodies are in this .cpp, so each vertex format needs its instantiations here for the
// list classes of the header to link.
template class VertexListTemplate<XYZ_UV>;
template class VertexListTemplate<XYZ_COL>;
template class VertexListTemplate<XYZ_UV_NORM>;
template class VertexListTemplate<XYZ_COL_NORM>;
template class VertexListQuadTemplate<XYZ_UV>;
template class VertexListQuadTemplate<XYZ_COL>;
template class VertexListQuadTemplate<XYZ_UV_NORM>;
template class VertexListQuadTemplate<XYZ_COL_NORM>;
template class VertexListTriangleTemplate<XYZ_UV>;
template class VertexListTriangleTemplate<XYZ_COL>;
template class VertexListTriangleTemplate<XYZ_UV_NORM>;
template class VertexListTriangleTemplate<XYZ_COL_NORM>;

// One quad serves every call and is refilled each time, so a caller sees the size of the latest
// call. 200 x 100 gives corners at x = -100 and 100, y = -50 and 50, with uv (0, 0) at (-100, -50)
// and alpha 1.
VertexListQuadPosUv& VertexListQuadPosUvCommon::getQuad(float width, float height)
{
  static VertexListQuadPosUv quad;
  const float w = width / 2, h = height / 2;
  quad.vertices = {{-w, -h, 0, 0, 0, 1, 0}, {w, -h, 0, 1, 0, 1, 0}, {w, h, 0, 1, 1, 1, 0}, {-w, h, 0, 0, 1, 1, 0}};
  return quad;
}

} // namespace Media
