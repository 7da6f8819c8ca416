#pragma once
// The GPU of the tests: one device service and shared resource set for the test program, made on
// first use on the main thread (surfaceless EGL, llvmpipe where there is no GPU).
#include <array>
#include <cstdint>
#include <vector>

#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/ResourceBuffer.h"

namespace GpuTest {

// Standard settings with the YUV tables of the shipped system.conf (BT.601 from 0, BT.709 from 720).
Media::Direct3DService::Settings settings();
Media::Direct3DService& service();

using Pixel = std::array<float, 4>;
// A pixel-format buffer filled with the given pixels (row-major, width x height).
std::unique_ptr<Media::ResourceBuffer> makeBuffer(std::uint32_t width, std::uint32_t height,
                                                  const std::vector<Pixel>& pixels);
// The buffer's pixels as floats (any renderable format, read through a copy into RGBA16F).
std::vector<Pixel> readPixels(Media::ResourceBuffer& buffer);

} // namespace GpuTest
