#pragma once
// The matrix layer of the drawing code, in the conventions of the effects and the camera: row
// vectors (a point p is transformed as p x M, so A x B applies A first), 4x4 float matrices stored
// row by row, left-handed rotations with angles in radians.
#include <cmath>

namespace Media {

struct Float4 {
  float x = 0, y = 0, z = 0, w = 0;
};

struct Float4x4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// Degrees to radians as the effects convert them.
constexpr float kDegreeToRadian = 0.017453292f;

Float4x4 multiply(const Float4x4& a, const Float4x4& b);
inline Float4x4 operator*(const Float4x4& a, const Float4x4& b) { return multiply(a, b); }
Float4x4 transpose(const Float4x4& a);
// The inverse; a singular matrix gives the identity and false.
bool inverse(const Float4x4& a, Float4x4& out);
Float4x4 inverse(const Float4x4& a);

Float4x4 translation(float x, float y, float z);
Float4x4 scaling(float x, float y, float z);
Float4x4 rotationX(float radians);
Float4x4 rotationY(float radians);
Float4x4 rotationZ(float radians);
// View matrix of an eye looking along a direction with an up vector (left-handed look-to).
Float4x4 lookTo(const Float4& eye, const Float4& direction, const Float4& up);

// (x, y, z, w) x M.
Float4 transform(const Float4& v, const Float4x4& m);
inline Float4 transformPoint(float x, float y, float z, const Float4x4& m) { return transform({x, y, z, 1}, m); }

} // namespace Media
