#pragma once
// Rows of 16-bit float RGBA (the composition format, premultiplied) turned into 8-bit pixels on the
// CPU, with the results of the conversion passes (copy, clampPremultiplied, unpremultiply,
// opaqueCopy) drawn into an 8-bit target: a read-back takes the frame as it is and converts here
// instead of running a full-frame pass on the GPU first.
#include <cstddef>
#include <cstdint>

namespace Media {

enum class HalfTo8 {
  Clamp,              // every channel clamped to [0, 1] (copy)
  ClampPremultiplied, // colour clamped to [0, alpha] (clampPremultiplied)
  Straight,           // colour divided by alpha, transparent black where alpha is 0 (unpremultiply)
  Opaque,             // colour as it is, alpha 1 (opaqueCopy)
};

// How the 8-bit pixels of a row are laid out: four bytes R G B A or B G R A, or three bytes B G R
// (the rows of a 24-bit bitmap; alpha is dropped).
enum class Layout8 { Rgba, Bgra, Bgr };

// Converts width x height pixels; with bgr the red and blue bytes trade places (B8G8R8A8 rows).
// Rows are split over the shared pool's threads when the image is large.
void convertHalfRows(const std::uint8_t* source, std::size_t sourcePitch, std::uint8_t* destination,
                     std::size_t destinationPitch, std::uint32_t width, std::uint32_t height, HalfTo8 mode, bool bgr);
// The same on the calling thread only.
void convertHalfRowsHere(const std::uint8_t* source, std::size_t sourcePitch, std::uint8_t* destination,
                         std::size_t destinationPitch, std::uint32_t width, std::uint32_t height, HalfTo8 mode,
                         bool bgr);
// The same in any layout; a negative destination pitch writes the rows bottom up (a bitmap's
// order, destination pointing at the first row).
void convertHalfRowsHere(const std::uint8_t* source, std::size_t sourcePitch, std::uint8_t* destination,
                         std::ptrdiff_t destinationPitch, std::uint32_t width, std::uint32_t height, HalfTo8 mode,
                         Layout8 layout);

// One 16-bit float as a 32-bit float (every value, NaN and infinities included).
float halfToFloat(std::uint16_t h);

// The widest vector instructions the CPU pixel conversions (here and Media::PixelCpuImage) use:
// the machine's, unless lowered with limitVectorWidth (tests compare the paths, which give the
// same bits).
enum class VectorWidth { Scalar, Avx2, Avx512 };
VectorWidth vectorWidth();
void limitVectorWidth(VectorWidth limit);

} // namespace Media
