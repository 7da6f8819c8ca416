// How "音声波形表示" builds its image: the frame's sound (from the audio cache, or the scene's
// sound rendered by the audio worker) becomes a one-row float texture of samples or spectrum
// bands, which one pass of the waveform or spectrum shader turns into the image.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>
#include <vector>

#include "Edit/EditService.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "Effect/Input/WaveImageInput.h"
#include "Media/Audio/AudioBuffer.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Gpu/VertexBufferCommon.h"
#include "Media/Image/PixelFormat.h"
#include "Render/ObjectContext.h"
#include "Render/RenderAudioWorker.h"
#include "Render/RenderService.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/BlendStateList.h"

namespace Effect {

namespace {

constexpr std::size_t kMaxData = 8000;
constexpr double kPrefetchAheadSeconds = 0.25;

std::atomic<bool> litRowsOnly{true};
std::atomic<bool> fastReads{true};
constexpr std::size_t kPointClamped = 6;

// A one-row texture of 32-bit floats.
std::unique_ptr<Media::ResourceBuffer> dataTexture(const std::vector<float>& values)
{
  auto texture = std::make_unique<Media::ResourceBuffer>();
  texture->setFormat(Media::FORMAT_R32_FLOAT);
  texture->setSize(std::uint32_t(values.size()), 1);
  texture->createTexture2D(values.data(), std::uint32_t(values.size() * sizeof(float)));
  return texture;
}

// The scene the context renders, as the project holds it (the audio worker's task keeps it).
std::shared_ptr<Edit::Scene> projectScene(const Render::ObjectContext& context)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit || !context.scene)
    return nullptr;
  auto scene = edit->getProject().findScene(context.scene->id);
  return scene.get() == context.scene ? scene : nullptr;
}

// A side's size: round half away from zero, within what an image can have.
int side(double value)
{
  return int(std::clamp(std::lround(std::clamp(value, 1.0, 1e6)), 1L, long(Media::ResourceBuffer::maxSide)));
}

void fillCommon(WaveImageInput::Constants& k, const WaveImageInput& self, const Render::ObjectContext& context, int w,
                int h)
{
  const auto rgba = self.color.getColor(context);
  std::copy(rgba.begin(), rgba.end(), k.color);
  k.size[0] = w;
  k.size[1] = h;
  k.pad[0] = float(100 - std::clamp(self.horizontalSpace.value, 0, 100)) * 0.005f;
  k.pad[1] = float(100 - std::clamp(self.verticalSpace.value, 0, 100)) * 0.005f;
  k.texel = 0.0f;
}

// The waveform lights a column's pixels only between the rows of its neighbours' samples (the
// shader's `below` .. `above`); all others are transparent. Two triangles a column cover those
// rows with a row to spare, and a pixel where a cell is not one pixel (its edges then come out of
// the shader's float math), in clip space, y down from the top edge, so the pass runs where it
// may light something. False when a row might not come out as the shader's float math
// gives it (values no row of an image reaches, or not numbers): the pass then covers everything.
// `bounds` ({x0, y0, x1, y1}, pixels) takes a rectangle that holds every triangle.
bool waveTriangles(const std::vector<float>& data, const WaveImageInput::Constants& k, std::vector<float>& out,
                   std::array<std::int32_t, 4>& bounds)
{
  const int n = int(data.size());
  const int columns = k.res[0], rows = k.res[1];
  if (n == 0 || columns <= 0 || rows <= 0 || k.size[0] <= 0 || k.size[1] <= 0)
    return false;
  std::vector<long> row(std::size_t(n), 0);
  for (int i = 0; i < n; ++i) {
    const double r = std::floor(double(rows) * (double(data[std::size_t(i)]) * double(k.vol) + 0.5));
    if (!(std::abs(r) < 1e7))
      return false;
    row[std::size_t(i)] = long(r);
  }
  const auto at = [&](int i) { return row[std::size_t(std::clamp(i, 0, n - 1))]; };
  const double w = k.size[0], h = k.size[1];
  out.clear();
  // Neighbouring columns of a smooth wave light nearly the same rows: they share one rectangle
  // while it stays within a few pixels of its tallest column (fewer, larger triangles draw
  // faster).
  constexpr double kSlack = 4;
  const double spare = columns == k.size[0] && rows == k.size[1] ? 0 : 1;
  double qx0 = 0, qx1 = 0, qy0 = 0, qy1 = 0, tallest = 0;
  bool open = false;
  double bx0 = w, by0 = h, bx1 = 0, by1 = 0;
  const auto emit = [&] {
    bx0 = std::min(bx0, qx0);
    by0 = std::min(by0, qy0);
    bx1 = std::max(bx1, qx1);
    by1 = std::max(by1, qy1);
    const float l = float(2 * qx0 / w - 1), r = float(2 * qx1 / w - 1);
    const float t = float(1 - 2 * qy0 / h), b = float(1 - 2 * qy1 / h);
    out.insert(out.end(), {l, t, 0, r, t, 0, l, b, 0, r, t, 0, r, b, 0, l, b, 0});
  };
  for (int i = 0; i < columns; ++i) {
    const long h0 = at(i - 1), h1 = at(i), h2 = at(i + 1), h3 = at(i + 2);
    const long lo = std::min(h1, h2), hi = std::max(h1, h2) + 1;
    const long below = std::min(lo, std::min(h0, h3)) - 1;
    const long above = std::max(hi, std::max(h0, h3) + 1) + 1;
    const double x0 = std::max(double(i) * w / columns - spare, 0.0);
    const double x1 = std::min(double(i + 1) * w / columns + spare, w);
    const double y0 = std::max(h - double(above + 1) * h / rows - spare, 0.0);
    const double y1 = std::min(h - double(below) * h / rows + spare, h);
    if (x0 >= x1 || y0 >= y1)
      continue;
    if (open && x0 <= qx1) {
      const double u0 = std::min(qy0, y0), u1 = std::max(qy1, y1);
      if (u1 - u0 <= std::max(tallest, y1 - y0) + kSlack) {
        tallest = std::max(tallest, y1 - y0);
        qx1 = std::max(qx1, x1);
        qy0 = u0;
        qy1 = u1;
        continue;
      }
    }
    if (open)
      emit();
    qx0 = x0;
    qx1 = x1;
    qy0 = y0;
    qy1 = y1;
    tallest = y1 - y0;
    open = true;
  }
  if (open)
    emit();
  // A pixel to spare on each side: the corners went through single-precision clip space.
  bounds = {0, 0, 0, 0};
  if (bx1 > bx0 && by1 > by0)
    bounds = {std::int32_t(std::max(std::floor(bx0) - 1, 0.0)), std::int32_t(std::max(std::floor(by0) - 1, 0.0)),
              std::int32_t(std::min(std::ceil(bx1) + 1, w)), std::int32_t(std::min(std::ceil(by1) + 1, h))};
  return true;
}

} // namespace

void WaveImageInput::setLitRowsOnly(bool on) { litRowsOnly = on; }
void WaveImageInput::setFastReads(bool on) { fastReads = on; }

WaveImageInput::Constants WaveImageInput::waveConstants(const WaveImageInput& self,
                                                        const Render::ObjectContext& context, int w, int h, int n)
{
  Constants k{};
  fillCommon(k, self, context, w, h);
  const int across = self.horizontalResolution.value;
  k.res[0] = across <= 0 ? w : std::min(across, n);
  const int down = self.verticalResolution.value;
  k.res[1] = down >= 1 && down <= h ? down : h;
  k.vol = float(self.volume.getValue(context) * 0.01 * 0.25);
  k.texel = 1.0f / float(std::max(n, 1));
  return k;
}

WaveImageInput::Constants WaveImageInput::spectrumConstants(const WaveImageInput& self,
                                                            const Render::ObjectContext& context, int w, int h, int n)
{
  Constants k{};
  fillCommon(k, self, context, w, h);
  k.res[0] = n;
  const int down = self.verticalResolution.value;
  k.res[1] = down >= 1 && down <= h ? down : h;
  k.vol = float(self.volume.getValue(context) * 0.01 / 8192.0);
  return k;
}

void WaveImageInput::preInputVideo(Render::ObjectContext& context)
{
  context.preInput.reset();
  if (!file.path.empty()) {
    // A quarter second ahead: the next block of the file is decoded beside the frames before it,
    // not in front of the frame that first reads it.
    prefetchFrameAudio(context, kPrefetchAheadSeconds);
    return;
  }
  Render::RenderService* render = Render::RenderService::Get();
  auto scene = projectScene(context);
  if (render && scene)
    context.preInput = render->getAudioWorker().renderSceneAudio(scene, context.frame);
}

VideoImage WaveImageInput::inputVideo(Render::ObjectContext& context)
{
  // The sound of the frame.
  std::shared_ptr<const Media::AudioBuffer> sound;
  if (!file.path.empty()) {
    sound = readFrameAudio(context);
  } else if (auto rendered = std::dynamic_pointer_cast<Render::RenderAudioWorker::RenderingBuffer>(context.preInput)) {
    rendered->done.wait();
    sound = rendered;
  }
  if (!sound || sound->samples() == 0)
    return nullptr;

  const int w = side(width.getValue(context));
  const int h = side(height.getValue(context));
  const bool bars = spectrum.value != 0;
  std::vector<float> data;
  if (bars) {
    const int across = horizontalResolution.value;
    data = sound->getSpectrum(across >= 1 && across <= w ? across : w);
  } else {
    // One channel, left + right, of the first samples.
    const std::size_t n = std::min<std::size_t>(sound->samples(), kMaxData);
    data.resize(n);
    const float* left = sound->channel(0);
    const float* right = sound->channel(1);
    for (std::size_t i = 0; i < n; ++i)
      data[i] = left[i] + right[i];
  }
  if (data.empty())
    return nullptr;
  if (data.size() > kMaxData)
    data.resize(kMaxData);

  CommonResource& shared = commonResource();
  const int n = int(data.size());
  const Constants k = bars ? spectrumConstants(*this, context, w, h, n) : waveConstants(*this, context, w, h, n);
  shared.constants.update(&k);
  auto samples = dataTexture(data);
  const std::uint32_t format = Media::Direct3DService::require().pixelFormat;
  std::vector<float> triangles;
  std::array<std::int32_t, 4> bounds{};
  Media::PixelShader& wavePass = fastReads ? shared.wave : shared.waveLoaded;
  const Media::VertexShader* waveVertex = fastReads ? &shared.waveVertex : nullptr;
  if (!bars && fastReads)
    Resource::SharedResourceSet::require().samplers().get(kPointClamped)->bind();
  if (!bars && litRowsOnly && waveTriangles(data, k, triangles, bounds)) {
    // Only what follows reading the image lets it be drawn again next frame.
    std::unique_lock keptLock(kept_.mutex, std::defer_lock);
    std::shared_ptr<Media::ResourceBuffer> image;
    if (context.imageReadOnly) {
      keptLock.lock();
      if (kept_.image && kept_.image.use_count() == 1 && kept_.image->width() == std::uint32_t(w) &&
          kept_.image->height() == std::uint32_t(h) && kept_.image->format() == format && kept_.image->onlyUsedHere())
        image = std::move(kept_.image);
      kept_.image.reset();
    }
    // The last image is transparent outside the part it said: only that part is cleared again
    // (a scissored clear with the pass, less than a whole one), which gives the pixels of a
    // cleared image. A new image, or one that does not say, is cleared whole.
    const std::optional<std::array<std::int32_t, 4>> last = image ? image->clearOutside() : std::nullopt;
    if (!image)
      image = Media::ResourceBuffer::create(std::uint32_t(w), std::uint32_t(h), format,
                                            Media::ResourceBuffer::Contents::Overwritten);
    if (triangles.empty()) {
      const float transparent[4] = {0, 0, 0, 0};
      if (last)
        image->clear(transparent, (*last)[0], (*last)[1], (*last)[2], (*last)[3]);
      else
        image->clear(transparent);
    } else {
      Media::VertexBufferCommon list;
      Media::VertexBufferCommon::create(list, triangles.data(), std::uint32_t(triangles.size() / 3), 12);
      list.topology = Media::VertexBufferCommon::TriangleList;
      wavePass.drawSourceConstantOver(*image, *samples, &shared.constants, list, last ? last->data() : nullptr,
                                      waveVertex);
    }
    // Outside the triangles every texel holds the clear.
    image->setClearOutside(bounds);
    if (keptLock.owns_lock())
      kept_.image = image;
    return image;
  }
  auto image = Media::ResourceBuffer::create(std::uint32_t(w), std::uint32_t(h), format,
                                             Media::ResourceBuffer::Contents::Overwritten);
  Media::PixelShader& pass = !bars ? wavePass : mirror.value ? shared.mirror : shared.spectrum;
  if (!bars && waveVertex)
    pass.drawSourceConstantThrough(*image, *samples, &shared.constants, *waveVertex);
  else
    pass.drawSourceConstant(*image, *samples, &shared.constants, nullptr);
  return VideoImage(image.release());
}

} // namespace Effect
