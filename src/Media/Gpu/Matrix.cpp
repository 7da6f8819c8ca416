/*
 * Builds, combines and inverts 4x4 matrices and applies them to vectors, without shared state. The
 * builders start from a default Float4x4, which is the identity, and write only the cells that
 * differ, so an offset lands in row 3 where a row vector with w = 1 picks it up. Results go into a
 * fresh matrix or are computed from a local copy, so an argument may also be the destination.
 */
#include "Media/Gpu/Matrix.h"

namespace Media {

Float4x4 multiply(const Float4x4& a, const Float4x4& b)
{
  Float4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

Float4x4 transpose(const Float4x4& a)
{
  Float4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[j][i];
  return r;
}

bool inverse(const Float4x4& a, Float4x4& out)
{
  // Gauss-Jordan elimination with partial pivoting, in double precision.
  double w[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      w[i][j] = a.m[i][j];
      w[i][j + 4] = i == j ? 1.0 : 0.0;
    }
  for (int c = 0; c < 4; ++c) {
    // The largest remaining value of the column becomes the divisor, which keeps rounding errors
    // small.
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(w[r][c]) > std::fabs(w[pivot][c]))
        pivot = r;
    // A largest value of zero means that the whole rest of the column is zero, so no inverse
    // exists. Only an exact zero counts; a nearly singular matrix still goes through.
    if (w[pivot][c] == 0.0 || !std::isfinite(w[pivot][c])) {
      out = Float4x4{};
      return false;
    }
    if (pivot != c)
      for (int j = 0; j < 8; ++j)
        std::swap(w[c][j], w[pivot][j]);
    // Copied first, because the loop turns w[c][c] itself into 1 and would divide the later cells
    // by that.
    const double d = w[c][c];
    for (int j = 0; j < 8; ++j)
      w[c][j] /= d;
    for (int r = 0; r < 4; ++r) {
      if (r == c || w[r][c] == 0.0)
        continue;
      // Copied for the same reason: the first cells of the loop may include w[r][c], which becomes
      // 0.
      const double f = w[r][c];
      for (int j = 0; j < 8; ++j)
        w[r][j] -= f * w[c][j];
    }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      out.m[i][j] = float(w[i][j + 4]);
  return true;
}

Float4x4 inverse(const Float4x4& a)
{
  Float4x4 r;
  // The result flag is dropped, so a caller of this overload cannot tell a singular matrix from
  // the identity.
  inverse(a, r);
  return r;
}

Float4x4 translation(float x, float y, float z)
{
  Float4x4 r;
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

Float4x4 scaling(float x, float y, float z)
{
  Float4x4 r;
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  return r;
}

Float4x4 rotationX(float a)
{
  // With row vectors, a quarter turn takes +y to +z here, +z to +x in rotationY and +x to +y in
  // rotationZ.
  const float s = std::sin(a), c = std::cos(a);
  Float4x4 r;
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

Float4x4 rotationY(float a)
{
  const float s = std::sin(a), c = std::cos(a);
  Float4x4 r;
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

Float4x4 rotationZ(float a)
{
  const float s = std::sin(a), c = std::cos(a);
  Float4x4 r;
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

namespace {
Float4 normalise3(const Float4& v)
{
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (len == 0.0f)
    return {0, 0, 0, 0};
  return {v.x / len, v.y / len, v.z / len, 0};
}
Float4 cross3(const Float4& a, const Float4& b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}
float dot3(const Float4& a, const Float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
} // namespace

Float4x4 lookTo(const Float4& eye, const Float4& direction, const Float4& up)
{
  Float4 z = normalise3(direction);
  // A direction of zero length falls back to looking along +z.
  if (z.x == 0 && z.y == 0 && z.z == 0)
    z = {0, 0, 1, 0};
  Float4 x = normalise3(cross3(up, z));
  // Written as a negated comparison so that a NaN also takes the fallback.
  if (!(std::fabs(dot3(x, x) - 1.0f) < 1e-3f)) {
    // Looking along the up axis (a camera straight above or below its target) leaves no basis:
    // the up axis becomes the one a direction slightly off the axis, from the front, would give.
    const bool alongY = std::fabs(z.y) >= std::fabs(z.x) && std::fabs(z.y) >= std::fabs(z.z);
    // Looking straight down, z = (0, -1, 0) takes other = (0, 0, 1), and the cross product gives x
    // = (1, 0, 0). The sign flips with z.y so that looking straight up gives the same x.
    const Float4 other = alongY ? Float4{0, 0, z.y > 0 ? -1.0f : 1.0f, 0} : Float4{0, 1, 0, 0};
    x = normalise3(cross3(other, z));
  }
  // z and x are perpendicular unit vectors, so y needs no normalising.
  const Float4 y = cross3(z, x);
  Float4x4 r;
  // The axes form the columns, and row 3 holds the negated projections of the eye, so the eye
  // itself maps to the origin.
  r.m[0][0] = x.x;
  r.m[1][0] = x.y;
  r.m[2][0] = x.z;
  r.m[0][1] = y.x;
  r.m[1][1] = y.y;
  r.m[2][1] = y.z;
  r.m[0][2] = z.x;
  r.m[1][2] = z.y;
  r.m[2][2] = z.z;
  r.m[3][0] = -dot3(x, eye);
  r.m[3][1] = -dot3(y, eye);
  r.m[3][2] = -dot3(z, eye);
  return r;
}

Float4 transform(const Float4& v, const Float4x4& m)
{
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2],
          v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3]};
}

} // namespace Media
