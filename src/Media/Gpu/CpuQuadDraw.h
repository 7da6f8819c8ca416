#pragma once
// An image's own quad drawn with normal or additive blending onto 16-bit float rows on the CPU, as the software
// rasterizer draws it with the object shaders of one filtered sample or a fixed grid of them: the
// same pixels covered (vertices on a 1/256 pixel grid, pixel centres on an edge taken by left and
// bottom edges), the same bilinear sampling with a transparent border and the same blend, the
// results stored toward zero as the rasterizer stores half floats. The sampling places come out
// of other float steps than the rasterizer's, so a component may differ from its by up to about
// 2e-3 (relative above 1): a step or two of a half float, more steps for small values.
#include <cstddef>
#include <cstdint>

namespace Media {

struct CpuQuad {
  // Window positions (pixels, y down) of the image's corners with uv (0, 0), (1, 0), (1, 1), (0, 1).
  double x[4], y[4];
};

struct CpuQuadSource {
  const std::uint16_t* texels; // RGBA half floats, premultiplied
  std::size_t pitch;           // halves from row to row
  std::uint32_t width, height;
};

struct CpuQuadSampling {
  // One filtered sample per pixel when 0; else samplesX x samplesY samples over spread (uv units).
  int samplesX = 0, samplesY = 0;
  float spreadX = 0, spreadY = 0;
};

// Draws into the rows [y0, y1) and columns [x0, x1) of target (row y at target + y * pitch, in
// halves; the rectangle within the target), at the opacity, in blend mode 0 (normal) or 1 (add).
// Rows go in bands on the shared pool when there are enough pixels.
void drawQuadOnCpu(const CpuQuad& quad, const CpuQuadSource& source, const CpuQuadSampling& sampling, float alpha,
                   int mode, std::uint16_t* target, std::size_t pitch, std::int32_t x0, std::int32_t y0,
                   std::int32_t x1, std::int32_t y1);

// Whether this machine has the instructions the CPU draw needs (F16C).
bool cpuQuadDrawAvailable();

} // namespace Media
