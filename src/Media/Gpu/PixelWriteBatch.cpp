/*
 * Gathers single-pixel writes in CPU memory and applies them to a texture in one compute dispatch.
 * put() chooses the target and sizes a bitmap with one bit per pixel; queue() sets the pixel's bit
 * and stores the write as eight floats; flush() clears those bits, uploads the floats as an image
 * and dispatches over them. A change of target, a second write to a marked pixel or a full queue
 * forces a flush. The destructor does not flush, so the owner must. copyPixel() bypasses the
 * queue, so writes it should see must be flushed first.
 */
#include "Media/Gpu/PixelWriteBatch.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "Media/Gpu/GpuContext.h"
#include "Media/Gpu/PixelShader.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/PixelFormat.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/PixelShaderList.h"

namespace Media {
namespace {

constexpr const char* kPlace = "Media::PixelWriteBatch";

// A target with neither resource nor frame must not reach this. For a frame,
// getUnorderedAccessView() also settles an owed clear, owed copy or CPU-drawn rows, so that the
// shader works on current pixels.
void bindImage(std::uint32_t unit, const PixelWriteBatch::Target& target)
{
  const std::uint32_t format = target.resource ? target.resource->format() : target.frame->format();
  const GlFormat& f = glFormat(format, kPlace);
  const std::uint32_t texture =
      target.resource ? target.resource->getUnorderedAccessView() : target.frame->getUnorderedAccessView();
  glBindImageTexture(unit, texture, 0, GL_FALSE, 0, GL_READ_WRITE, f.imageFormat);
}

void unbindImage(std::uint32_t unit) { glBindImageTexture(unit, 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA8); }

// Compares in 64 bits, so a negative or huge coordinate is rejected before callers narrow it or
// turn it into a bit index.
bool inside(const PixelWriteBatch::Target& target, std::int64_t x, std::int64_t y)
{
  return x >= 0 && y >= 0 && x < std::int64_t(target.width()) && y < std::int64_t(target.height());
}

} // namespace

const void* PixelWriteBatch::Target::identity() const
{
  return resource ? static_cast<const void*>(resource.get()) : static_cast<const void*>(frame);
}

std::uint32_t PixelWriteBatch::Target::width() const
{
  return resource ? resource->width() : frame ? frame->width() : 0;
}

std::uint32_t PixelWriteBatch::Target::height() const
{
  return resource ? resource->height() : frame ? frame->height() : 0;
}

bool PixelWriteBatch::Target::writable() const
{
  if (resource)
    return resource->texture() != 0;
  // For a frame this is more than a query: texture() makes an owed clear or copy and uploads
  // CPU-drawn rows, and put() comes here through operator bool on each call.
  return frame && frame->texture() != 0 && frame->sampleDesc().count <= 1;
}

PixelWriteBatch::Storage::Storage(Storage&& other) noexcept
    : operations(std::move(other.operations)), queued(std::move(other.queued)), texture(other.texture),
      textureRows(other.textureRows)
{
  // Both objects would otherwise delete the same texture name.
  other.texture = 0;
  other.textureRows = 0;
}

PixelWriteBatch::Storage& PixelWriteBatch::Storage::operator=(Storage&& other) noexcept
{
  if (this != &other) {
    releaseTexture();
    operations = std::move(other.operations);
    queued = std::move(other.queued);
    texture = other.texture;
    textureRows = other.textureRows;
    other.texture = 0;
    other.textureRows = 0;
  }
  return *this;
}

PixelWriteBatch::Storage::~Storage() { releaseTexture(); }

void PixelWriteBatch::Storage::releaseTexture()
{
  if (texture && GpuContext::hasCurrent())
    glDeleteTextures(1, &texture);
  texture = 0;
  textureRows = 0;
}

thread_local PixelWriteBatch::Storage PixelWriteBatch::spare_;

// While another batch of this thread holds the storage, spare_ is empty and this one starts from
// nothing.
PixelWriteBatch::PixelWriteBatch() : storage_(std::move(spare_)) {}

PixelWriteBatch::~PixelWriteBatch()
{
  // The map is all clear again once the batch is applied; an unapplied batch leaves its bits.
  if (count_ == 0)
    spare_ = std::move(storage_);
}

void PixelWriteBatch::put(const Target& target, std::int64_t x, std::int64_t y, const float color[4],
                          std::int32_t blend)
{
  if (!target || !inside(target, x, y))
    return;
  // Queued bits and coordinates are relative to target_, so they must be applied before it
  // changes.
  if (count_ && target.identity() != target_.identity())
    flush();
  if (!count_) {
    target_ = target;
    // Rounded up to whole words: 100 x 3 pixels need (300 + 63) / 64 = 5. The map only grows, and
    // new words start at zero.
    const std::size_t words = (std::size_t(target.width()) * target.height() + 63) / 64;
    if (storage_.queued.size() < words)
      storage_.queued.resize(words);
  }
  queue(x, y, color, blend);
}

void PixelWriteBatch::putPending(std::int64_t x, std::int64_t y, const float color[4], std::int32_t blend)
{
  if (count_ && inside(target_, x, y))
    queue(x, y, color, blend);
}

void PixelWriteBatch::queue(std::int64_t x, std::int64_t y, const float color[4], std::int32_t blend)
{
  // At width 100, pixel (5, 2) is bit 205: word 3, bit 13.
  const std::size_t bit = std::size_t(y) * target_.width() + std::size_t(x);
  std::uint64_t& word = storage_.queued[bit / 64];
  const std::uint64_t mask = std::uint64_t(1) << (bit % 64);
  if (word & mask) {
    // A copy, because flush() empties target_ and may drop the last reference to the resource. The
    // bit is clear afterwards, so the nested put() does not come back here.
    const Target target = target_;
    flush();
    put(target, x, y, color, blend);
    return;
  }
  word |= mask;
  const std::size_t at = std::size_t(count_) * 8;
  std::vector<float>& operations = storage_.operations;
  // Starts at 8192 floats (1024 writes) and doubles from there, which keeps the size a whole
  // number of rows.
  if (operations.size() < at + 8)
    operations.resize(std::max<std::size_t>(std::size_t(kRowWrites) * 8, operations.size() * 2));
  float* op = operations.data() + at;
  std::memcpy(op, color, 4 * sizeof(float));
  // flush() recomputes the bit from these floats, so coordinates must be exact in a float, which
  // holds up to 16777216.
  op[4] = float(x);
  op[5] = float(y);
  op[6] = blendCode(blend);
  op[7] = 0.0f;
  if (++count_ == kMaxWrites)
    flush();
}

void PixelWriteBatch::flush()
{
  if (!count_)
    return;
  const std::uint32_t count = count_;
  count_ = 0;
  // The bits of the queued pixels only: clearing the whole map would cost a pass over it.
  for (std::uint32_t i = 0; i < count; ++i) {
    const float* op = storage_.operations.data() + std::size_t(i) * 8;
    const std::size_t bit = std::size_t(op[5]) * target_.width() + std::size_t(op[4]);
    storage_.queued[bit / 64] &= ~(std::uint64_t(1) << (bit % 64));
  }
  // The local keeps the resource alive until the dispatch is issued. Testing it only after the
  // bits are cleared leaves the map clean even when the writes are dropped.
  const Target target = std::move(target_);
  target_ = {};
  if (!target)
    return;

  // 1024 writes fill one row and 1025 take two; kMaxWrites limits this to 1024 rows.
  const std::uint32_t rows = (count + kRowWrites - 1) / kRowWrites;
  std::uint32_t& texture = storage_.texture;
  if (rows > storage_.textureRows) {
    // Storage made by glTextureStorage2D cannot be resized, so a larger texture replaces the old
    // one. Each write takes two RGBA texels, hence the doubled width.
    storage_.releaseTexture();
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    storage_.textureRows = std::max<std::uint32_t>(rows, 1);
    glTextureStorage2D(texture, 1, GL_RGBA32F, GLsizei(kRowWrites * 2), GLsizei(storage_.textureRows));
    // Complete under any sampler left on the unit (texel loads only).
    glTextureParameteri(texture, GL_TEXTURE_MAX_LEVEL, 0);
    glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  // Whole rows: the tail of the last one is never read (the pass stops at the count).
  std::vector<float>& operations = storage_.operations;
  if (operations.size() < std::size_t(rows) * kRowWrites * 8)
    operations.resize(std::size_t(rows) * kRowWrites * 8);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTextureSubImage2D(texture, 0, 0, 0, GLsizei(kRowWrites * 2), GLsizei(rows), GL_RGBA, GL_FLOAT, operations.data());

  const std::int32_t block[4] = {std::int32_t(count), 0, 0, 0};
  if (!constants_.buffer)
    ConstantBufferCommon::create(constants_, block, sizeof block);
  else
    constants_.update(block);
  Shader::PixelShaderList& list = Resource::SharedResourceSet::require().shaders();
  bindImage(0, target);
  // Image units and texture units are numbered separately, so both can use 0.
  glBindTextureUnit(0, texture);
  constants_.bind(0);
  // One group per 64 writes, rounded up: 65 writes give two groups.
  list.putPixels.dispatch((count + 63) / 64, 1, 1);
  glBindTextureUnit(0, 0);
  unbindImage(0);
}

void PixelWriteBatch::copyPixel(const Target& destination, const Target* source, std::int64_t dx, std::int64_t dy,
                                std::int64_t sx, std::int64_t sy, std::int32_t blend)
{
  // Without a source, the pass reads and writes the destination through image unit 0 alone; with
  // one, the source goes on unit 1.
  const Target& from = source ? *source : destination;
  if (!destination || !from || !inside(destination, dx, dy) || !inside(from, sx, sy))
    return;
  // The copy-pixel block: dstPos, srcPos, blend, zero (32 bytes).
  const std::int32_t block[8] = {
      std::int32_t(dx), std::int32_t(dy), std::int32_t(sx), std::int32_t(sy), blend, 0, 0, 0};
  ConstantBufferCommon constants;
  ConstantBufferCommon::create(constants, block, sizeof block);
  Shader::PixelShaderList& list = Resource::SharedResourceSet::require().shaders();
  bindImage(0, destination);
  constants.bind(0);
  if (source) {
    bindImage(1, *source);
    list.copyPixelBetween.dispatch(1, 1, 1);
    unbindImage(1);
  } else {
    list.copyPixel.dispatch(1, 1, 1);
  }
  unbindImage(0);
}

} // namespace Media
