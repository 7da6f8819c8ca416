// One frame of 1920 x 1080 RGBA16F on the GPU: a full-screen pass, the frame's clear, the upload and
// the read-back, each next to a plain memcpy of the same bytes (bytes per second are reported as
// GB/s); the preview's capture (read-back and conversion to 8 bits) in bands on the shared pool next
// to one read-back on the calling thread followed by the conversion on the pool; a frame-sized copy
// between two images on the calling thread next to one in bands on the pool.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstring>
#include <epoxy/gl.h>
#include <vector>

#include "BenchGpu.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/GpuContext.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Gpu/TexelBands.h"
#include "Media/Image/HalfFloatPixels.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PixelFormat.h"
#include "Resource/SharedResourceSet.h"

namespace {
constexpr std::uint32_t W = 1920, H = 1080;
constexpr std::size_t frameBytes = std::size_t(W) * H * 8;

using Bench::gpu;

void FullScreenPass(benchmark::State& state)
{
  gpu();
  auto source = Media::ResourceBuffer::create(W, H, 10);
  auto target = Media::ResourceBuffer::create(W, H, 10);
  auto& copy = Resource::SharedResourceSet::Get()->shaders().copy;
  copy.drawSource(*target, *source, nullptr);
  glFinish();
  for (auto _ : state) {
    copy.drawSource(*target, *source, nullptr);
    glFinish();
  }
  // A pass reads one frame and writes one frame.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frameBytes) * 2);
}

void Clear(benchmark::State& state)
{
  gpu();
  Media::RenderBuffer frame(10);
  frame.createTexture2D(W, H);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
  frame.clear(grey);
  glFinish();
  for (auto _ : state) {
    frame.clear(grey);
    glFinish();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frameBytes));
}

// Five 640 x 360 rectangles, 55% of the frame (the five-image scene's last frame), cleared again by
// each way there is: 0 a whole texture clear, 1 a texture clear per rectangle, 2 a whole
// framebuffer clear, 3 a scissored framebuffer clear per rectangle, 4 a copy from a transparent
// image per rectangle; and the whole frame as 5 one texture clear of its rectangle, 6 sixteen
// texture clears of bands. The wall time includes the rasterizer's share (glFinish).
void ClearRects(benchmark::State& state)
{
  gpu();
  const int method = int(state.range(0));
  constexpr int rects[5][2] = {{100, 0}, {1180, 180}, {640, 360}, {100, 540}, {1180, 720}};
  constexpr int rw = 640, rh = 360;
  Media::RenderBuffer frame(10);
  frame.createTexture2D(W, H);
  const float zero[4] = {0, 0, 0, 0};
  const std::uint32_t t = frame.texture();
  auto blank = Media::ResourceBuffer::create(rw, rh, 10);
  glClearTexImage(blank->texture(), 0, GL_RGBA, GL_FLOAT, zero);
  Media::GpuContext& c = Media::GpuContext::current();
  glNamedFramebufferTexture(c.framebuffer, GL_COLOR_ATTACHMENT0, t, 0);
  glNamedFramebufferDrawBuffer(c.framebuffer, GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.framebuffer);
  glFinish();
  for (auto _ : state) {
    switch (method) {
    case 0:
      glClearTexImage(t, 0, GL_RGBA, GL_FLOAT, zero);
      break;
    case 1:
      for (const auto& r : rects)
        glClearTexSubImage(t, 0, r[0], r[1], 0, rw, rh, 1, GL_RGBA, GL_FLOAT, zero);
      break;
    case 2:
      glClearNamedFramebufferfv(c.framebuffer, GL_COLOR, 0, zero);
      break;
    case 3:
      glEnable(GL_SCISSOR_TEST);
      for (const auto& r : rects) {
        glScissor(r[0], r[1], rw, rh);
        glClearNamedFramebufferfv(c.framebuffer, GL_COLOR, 0, zero);
      }
      glDisable(GL_SCISSOR_TEST);
      break;
    case 4:
      for (const auto& r : rects)
        glCopyImageSubData(blank->texture(), GL_TEXTURE_2D, 0, 0, 0, 0, t, GL_TEXTURE_2D, 0, r[0], r[1], 0, rw, rh, 1);
      break;
    case 5:
      glClearTexSubImage(t, 0, 0, 0, 0, W, H, 1, GL_RGBA, GL_FLOAT, zero);
      break;
    case 6:
      for (std::uint32_t y = 0; y < H; y += H / 16)
        glClearTexSubImage(t, 0, 0, GLint(y), 0, W, H / 16, 1, GL_RGBA, GL_FLOAT, zero);
      break;
    }
    glFinish();
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glNamedFramebufferTexture(c.framebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
}

void Upload(benchmark::State& state)
{
  gpu();
  auto image = Media::createImageBuffer(10, W, H);
  std::memset(image->data(), 0x3c, image->size());
  Media::ResourceBuffer buffer;
  for (auto _ : state) {
    buffer.uploadImage(*image);
    glFinish();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frameBytes));
}

void ReadBack(benchmark::State& state)
{
  gpu();
  Media::RenderBuffer frame(10);
  frame.createTexture2D(W, H);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
  frame.clear(grey);
  for (auto _ : state) {
    auto image = frame.copyToImage();
    benchmark::DoNotOptimize(image->data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frameBytes));
}

void Memcpy(benchmark::State& state)
{
  std::vector<std::uint8_t> a(frameBytes, 1), b(frameBytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), frameBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frameBytes));
}
} // namespace

// The same read-back into an image that is reused (as the frame capture reuses its image): the
// difference to ReadBack is the first touch of fresh memory.
void ReadBackReused(benchmark::State& state)
{
  gpu();
  Media::RenderBuffer frame(10);
  frame.createTexture2D(W, H);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
  frame.clear(grey);
  Media::ImageBuffer image(10);
  image.allocate(W, H);
  for (auto _ : state) {
    frame.readInto(image);
    benchmark::DoNotOptimize(image.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frameBytes));
}

// A frame of varied pixels, as the capture reads it.
void fillFrame(Media::RenderBuffer& frame, std::uint32_t width = W, std::uint32_t height = H)
{
  auto image = Media::createImageBuffer(10, width, height);
  for (std::size_t i = 0; i < image->size() / 2; ++i)
    reinterpret_cast<std::uint16_t*>(image->data())[i] = std::uint16_t(0x3000 + i % 3001);
  Media::ResourceBuffer source(*image);
  frame.createTexture2D(width, height);
  Resource::SharedResourceSet::Get()->shaders().copy.drawViewToRenderBuffer(frame, source.getShaderResourceView(),
                                                                            nullptr);
  glFinish();
}

// The capture of a frame of the given size (1080p, and the small frames that are read in fewer
// bands); a third argument of 0 reads the bands as texture images instead of framebuffer pixels.
void CaptureBanded(benchmark::State& state)
{
  gpu();
  const auto width = std::uint32_t(state.range(0)), height = std::uint32_t(state.range(1));
  const bool throughFramebuffer = state.range(2) != 0;
  Media::RenderBuffer::setReadThroughFramebuffer(throughFramebuffer);
  Media::RenderBuffer frame(10);
  fillFrame(frame, width, height);
  Media::FrameCaptureHolder holder;
  holder.display = true;
  for (auto _ : state) {
    Media::captureFrameImage(holder, frame);
    benchmark::DoNotOptimize(holder.image->data());
  }
  Media::RenderBuffer::setReadThroughFramebuffer(true);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * width * height * 8);
}

// A frame-sized image copied into another (copyRegion): range 0 selects bands on the shared pool
// (1) or one copy on the calling thread (0); range 1 evicts both images from the caches before
// each copy (a render's copy of a still finds it cold).
void CopyImage(benchmark::State& state)
{
  gpu();
  auto source = Media::ResourceBuffer::create(W, H, 10);
  auto target = Media::ResourceBuffer::create(W, H, 10);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
  source->clear(grey);
  glFinish();
  Media::setTexelBands(state.range(0) != 0);
  std::vector<std::uint8_t> evict(state.range(1) ? std::size_t(256) << 20 : 0, 1);
  for (auto _ : state) {
    if (!evict.empty()) {
      state.PauseTiming();
      for (std::size_t i = 0; i < evict.size(); i += 64)
        ++evict[i];
      state.ResumeTiming();
    }
    target->copyRegion(*source, 0, 0, W, H);
    glFinish();
  }
  Media::setTexelBands(true);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frameBytes));
}

void CaptureOneReadBack(benchmark::State& state)
{
  gpu();
  Media::RenderBuffer frame(10);
  fillFrame(frame);
  Media::CpuAccessBuffer staging(W, H, 10);
  auto image = Media::createImageBuffer(Media::FORMAT_B8G8R8X8_UNORM, W, H);
  for (auto _ : state) {
    staging.copyFrom(frame.texture());
    Media::convertHalfRows(staging.data(), staging.pitch(), image->data(), image->pitch(), W, H, Media::HalfTo8::Opaque,
                           true);
    benchmark::DoNotOptimize(image->data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frameBytes));
}

BENCHMARK(FullScreenPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Clear)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClearRects)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Upload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadBackReused)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CaptureBanded)
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 0})
    ->Args({1280, 720, 1})
    ->Args({1280, 720, 0})
    ->Args({800, 400, 1})
    ->Args({640, 360, 1})
    ->Args({320, 180, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(CaptureOneReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CopyImage)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
