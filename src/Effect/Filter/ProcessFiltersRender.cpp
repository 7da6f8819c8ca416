// What モザイク, ノイズ and ノイズ除去 draw.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Filter/FilterImage.h"
#include "Effect/Filter/NoiseLatticeRows.h"
#include "Effect/Filter/ProcessFilters.h"
#include "Effect/Filter/ShakeRandom.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/NoiseTexture.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Gpu/TexelBands.h"
#include "Media/Image/PixelFormat.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/BlendStateList.h"
#include "Shader/PipelineStates.h"
#include "Shader/PixelShaderList.h"

namespace Effect {

namespace {

Resource::SharedResourceSet& shared() { return Resource::SharedResourceSet::require(); }

std::atomic<bool> rowCopies{true};
std::atomic<bool> onePassMeans{true};
std::atomic<bool> noiseInPlace{true};
std::atomic<bool> sampledTable{true};
std::atomic<bool> noiseRows{true};

struct StepOffset {
  std::int32_t step, offset, pad0, pad1;
};
struct MosaicConstants {
  float offsetX, offsetY, lengthX, lengthY;
};
struct BlockRowConstants {
  std::int32_t length, originX, originY, columns, rows, width, height, pad;
};
struct ReductionConstants {
  std::int32_t range;
  float level, limit, pad;
};
static_assert(sizeof(StepOffset) == 16 && sizeof(MosaicConstants) == 16 && sizeof(ReductionConstants) == 16);
static_assert(sizeof(BlockRowConstants) == 32);
static_assert(sizeof(NoiseConstants) == 112 && offsetof(NoiseConstants, layers) == 48);

// Seconds since the object's start at the context's (possibly fractional) time.
double elapsedSeconds(const Render::ObjectContext& context)
{
  const Edit::Scene* scene = context.scene;
  const double rate = scene && scene->videoRate > 0 ? scene->videoRate : 30;
  const double scale = scene && scene->videoScale > 0 ? scene->videoScale : 1;
  const int start = context.object ? context.object->startFrame : 0;
  return (context.time - start) * scale / rate;
}

} // namespace

VideoImage MosaicFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const int n = roundedValue(size, context);
  if (n < 2)
    return image;
  const std::uint32_t w = image->width(), h = image->height(), un = std::uint32_t(n);
  // The blocks are centred: what does not fill a whole block is shared by both sides.
  const std::uint32_t ox = (w % (2 * un)) / 2, oy = (h % (2 * un)) / 2;
  const std::uint32_t rows = h / un + 2, columns = w / un + 2;
  Shader::PixelShaderList& list = shared().shaders();
  VideoImage out = Media::ResourceBuffer::create(w, h, image->format(), Media::ResourceBuffer::Contents::Overwritten);
  std::shared_ptr<Media::ResourceBuffer> tall;
  if (rowCopies && onePassMeans && image->format() == Media::FORMAT_R16G16B16A16_FLOAT) {
    // One invocation a block reads its texels once and writes its mean into its pixels of the
    // block row's row: no column pass image, no row pass.
    CommonResource& res = commonResource();
    const BlockRowConstants k{n,
                              std::int32_t(ox) - n,
                              std::int32_t(oy) - n,
                              std::int32_t(columns),
                              std::int32_t(rows),
                              std::int32_t(w),
                              std::int32_t(h),
                              0};
    res.blockConstants.update(&k);
    tall = Media::ResourceBuffer::create(w, rows, image->format(), Media::ResourceBuffer::Contents::Overwritten);
    Media::Direct3DService& d3d = Media::Direct3DService::require();
    d3d.setPixelShaderResource(0, image->getShaderResourceView());
    d3d.setComputeUav(0, *tall);
    res.blockConstants.bind(0);
    res.blockRows.bindSampler(0, *shared().samplers().get(6));
    res.blockRows.dispatch((columns + 7) / 8, (rows + 7) / 8, 1);
    Shader::applySamplerRegisters();
    d3d.clearPixelShaderResources(0, 1);
    d3d.unbindRenderTargets();
  } else {
    const StepOffset vertical{n, std::int32_t(oy) - n, 0, 0};
    list.smallConstants.update(&vertical);
    tall = Media::ResourceBuffer::create(w, rows, image->format(), Media::ResourceBuffer::Contents::Overwritten);
    list.boxAverageY.drawSourceConstant(*tall, *image, &list.smallConstants, nullptr);
    const StepOffset horizontal{n, std::int32_t(ox) - n, 0, 0};
    list.smallConstants.update(&horizontal);
    auto blocks =
        Media::ResourceBuffer::create(columns, rows, image->format(), Media::ResourceBuffer::Contents::Overwritten);
    list.boxAverageX.drawSourceConstant(*blocks, *tall, &list.smallConstants, nullptr);
    if (!rowCopies) {
      tall.reset();
      const MosaicConstants k{float(n) - float(ox), float(n) - float(oy), float(n), float(n)};
      list.smallConstants.update(&k);
      commonResource().mosaic.drawSourceConstant(*out, *blocks, &list.smallConstants, nullptr);
      return out;
    }
    // Every row of a block row is the same: the pass draws one row per block row (into the column
    // pass's input, no longer needed), and copies repeat it down the block, each copy doubling the
    // rows done. Pixel row y lies in block row (y + n - oy) / n, the pass's trunc((y + 0.5 + n - oy) / n).
    const MosaicConstants k{float(n) - float(ox), 0, float(n), 1};
    list.smallConstants.update(&k);
    commonResource().mosaic.drawSourceConstant(*tall, *blocks, &list.smallConstants, nullptr);
  }
  const std::int64_t first = std::int64_t(oy) - n; // the first pixel row of block row 0
  for (std::uint32_t r = 0; r < rows; ++r) {
    const std::int64_t y0 = std::max<std::int64_t>(first + std::int64_t(r) * n, 0);
    const std::int64_t y1 = std::min<std::int64_t>(first + std::int64_t(r + 1) * n, h);
    if (y1 <= y0)
      continue;
    out->copyRows(*tall, r, std::uint32_t(y0), 1);
    for (std::int64_t done = 1; done < y1 - y0; done *= 2)
      out->copyRows(*out, std::uint32_t(y0), std::uint32_t(y0 + done), std::uint32_t(std::min(done, y1 - y0 - done)));
  }
  return out;
}

void MosaicFilter::setRowCopies(bool on) { rowCopies = on; }
void MosaicFilter::setOnePassMeans(bool on) { onePassMeans = on; }
void NoiseFilter::setInPlace(bool on) { noiseInPlace = on; }
void NoiseFilter::setSampledTable(bool on) { sampledTable = on; }
void NoiseFilter::setCpuRows(bool on) { noiseRows = on; }

Media::ResourceBuffer& NoiseFilter::CommonResource::cellTable()
{
  std::call_once(cellsOnce_, [this] {
    const std::vector<float> cells = Media::NoiseTexture::smoothNoiseValues();
    std::vector<float> quads(256 * 256 * 4);
    for (std::size_t j = 0; j < 256; ++j)
      for (std::size_t i = 0; i < 256; ++i) {
        const std::size_t right = (i + 1) & 255, below = ((j + 1) & 255) * 256;
        float* q = &quads[(j * 256 + i) * 4];
        q[0] = cells[j * 256 + i];
        q[1] = cells[j * 256 + right];
        q[2] = cells[below + i];
        q[3] = cells[below + right];
      }
    auto table = std::make_unique<Media::ResourceBuffer>();
    table->setFormat(Media::FORMAT_R32G32B32A32_FLOAT);
    table->setSize(256, 256);
    table->createTexture2D(quads.data(), 256 * 4 * sizeof(float));
    cells_ = std::move(table);
  });
  return *cells_;
}

VideoImage NoiseFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const double s = clampedValue(strength, context) / 100.0;
  const double th = clampedValue(threshold, context) / 100.0;
  if (s <= 0)
    return image;
  // The image may be the cache's still: the result is always a new image.
  const std::uint32_t w = image->width(), h = image->height();
  Shader::PixelShaderList& list = shared().shaders();
  if (s >= 2 || th >= 1) {
    if (composition.value == 0)
      return makeClearFilterImage(*this, w, h, image->format());
    // Black with the alpha kept.
    const float black[4] = {0, 0, 0, 1};
    list.smallConstants.update(black);
    VideoImage out = makeFilterImage(*this, w, h, image->format(), true);
    list.alphaColor.drawSourceConstant(*out, *image, &list.smallConstants, nullptr);
    return out;
  }
  const double t = elapsedSeconds(context);
  // The pattern's place from the seed: the first two fractions of the shake's sequence.
  const std::uint64_t u = ShakeRandom::hash(ShakeRandom::seed(seed.value), 0);
  const std::uint64_t r1 = ShakeRandom::next(u), r2 = ShakeRandom::next(r1);
  const double f1 = ShakeRandom::fraction(r1), f2 = ShakeRandom::fraction(r2);
  const double cx = clampedValue(cycleX, context), cy = clampedValue(cycleY, context);
  NoiseConstants k{};
  k.step[0] = 0.02734375f;
  k.step[1] = 0.06640625f;
  k.type = kind.value;
  k.keepAlpha = composition.value == 1;
  k.level = float(s);
  k.limit = float(th);
  k.limitRatio = float(1.0 / (1.0 - th)); // th < 1 here
  k.cycle[0] = float(cx);
  k.cycle[1] = float(cy);
  k.offset[0] = float(clampedValue(speedX, context) * t * 30 + 256 * f1 - double(w) * cx / 2);
  k.offset[1] = float(clampedValue(speedY, context) * t * 30 + 256 * f2 - double(h) * cy / 2);
  // The depth of the lattice is the same at every pixel: each octave's layer pair and the weight
  // between them, once per frame.
  const float accelerate = float(clampedValue(changeSpeed, context) * t * 3);
  k.shuffledDepth = 10.0f * accelerate;
  float z = accelerate;
  for (int o = 0; o < 6; ++o) {
    const double layer = std::floor(double(z));
    const double f = double(z) - layer;
    k.layers[o] = std::int32_t(std::int64_t(std::fmod(79.0 * layer, 256.0) + 256) & 255);
    k.depthWeights[o] = float((1 - std::cos(M_PI * f)) / 2);
    z = z * 0.5f + 0.12109375f;
  }
  VideoImage out = makeFilterImage(*this, w, h, image->format(), true);
  Media::Direct3DService& d3d = Media::Direct3DService::require();
  if (noiseRows && d3d.softwareRasterizer && kind.value >= 0 && kind.value <= 2 && out &&
      image->format() == Media::FORMAT_R16G16B16A16_FLOAT) {
    // The driver draws on the CPU: rows of the image read back, multiplied there and written.
    const NoiseLatticeRows lattice(k, w);
    Media::changeHalfTexels(
        image->getShaderResourceView(), out->getUnorderedAccessView(), w, h,
        [&](std::uint16_t* texels, std::uint32_t y, std::uint32_t rows) { lattice.apply(texels, y, rows); });
    return out;
  }
  CommonResource& res = commonResource();
  res.constants.update(&k);
  if (kind.value == 3) {
    res.constants.bind(0);
    shared().samplers().get(2)->bind();
    res.shuffled.drawTwoSources(*out, shared().permutationTexture(), *image, nullptr);
    return out;
  }
  // The lattice shaders load one texel a cell and octave from the frame's table of the six
  // octaves' cells, each with its two depth layers mixed.
  auto layers = Media::ResourceBuffer::create(256, 256 * 6, Media::FORMAT_R32G32B32A32_FLOAT,
                                              Media::ResourceBuffer::Contents::Overwritten);
  const bool lattice = &res.shaderOf(kind.value) == &res.noise;
  if (lattice && !sampledTable) {
    res.layersLoaded.drawSourceConstant(*layers, res.cellTable(), &res.constants, nullptr);
    res.constants.bind(0);
    res.noiseLoaded.drawTwoSources(*out, *layers, *image, nullptr);
    return out;
  }
  // The cells as image loads, the octaves' layers as flat inputs.
  d3d.setReadOnlyImage(0, res.cellTable());
  res.layers.drawConstantThrough(*layers, &res.constants, res.layersVertex);
  d3d.clearReadOnlyImage(0);
  // Types 0 to 2 point-sample the table's texels (nearest, their centres).
  shared().samplers().get(6)->bind();
  if (res.inPlace && noiseInPlace && lattice && image->format() == out->format() && out->width() == w &&
      out->height() == h) {
    // The image copied into the target and read from there: a copy costs the rasterizer less
    // than a texel load a pixel. The table is read as an image, the constants as flat inputs.
    out->copyRegion(*image, 0, 0, w, h);
    d3d.setReadOnlyImage(0, *layers);
    res.noiseInPlace.drawConstantThrough(*out, &res.constants, res.noiseVertex);
    d3d.clearReadOnlyImage(0);
    return out;
  }
  res.constants.bind(0);
  res.shaderOf(kind.value).drawTwoSources(*out, *layers, *image, nullptr);
  return out;
}

VideoImage NoiseReductionFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  const int r = roundedValue(range, context);
  const double side = 2.0 * r + 1;
  const ReductionConstants k{r, float(clampedValue(strength, context) / 100.0 / (side * side)),
                             float(clampedValue(threshold, context) / 512.0), 0};
  Shader::PixelShaderList& list = shared().shaders();
  list.smallConstants.update(&k);
  VideoImage out = Media::ResourceBuffer::create(image->width(), image->height(), image->format());
  commonResource().reduce.drawSourceConstant(*out, *image, &list.smallConstants, nullptr);
  return out;
}

} // namespace Effect
