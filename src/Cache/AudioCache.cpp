/*
 * Reads source audio as stereo samples at the target rate, with a time offset, any speed and
 * reversal, out of cached one-second blocks. getReadPosition turns a target position into a block,
 * a sample and a remainder in whole numbers; readAudio walks on from there and copies,
 * interpolates or averages, depending on how the effective rate compares with the target rate.
 * File blocks are loaded when a read needs them, while scene blocks (names starting with an
 * asterisk) have to be requested through prefetchAudio first. Where a block is missing, the rest
 * of the output is silent.
 */
#include "Cache/AudioCache.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Cache/ImageCache.h"
#include "Edit/Scene.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputService.h"
#include "Render/RenderAudioWorker.h"
#include "Render/RenderService.h"

namespace Cache {

namespace {
// Walks the source sample by sample across one-second blocks of S samples; a block that is shorter
// than S reads as silence past its end. A missing block ends the walk.
class BlockWalk {
public:
  // Keeps references to the cache and the name, so both must outlive the walk.
  BlockWalk(AudioCache& cache, const std::wstring& name, std::int64_t rate) : cache_(cache), name_(name), rate_(rate) {}

  // Must return true before at, peek or advance is called, since these read current_ without a
  // check. The same holds after an advance that returned false.
  bool start(std::int64_t block, std::int64_t index)
  {
    index_ = index;
    block_ = block;
    current_ = cache_.getBlock(name_, block);
    next_.reset();
    return current_ != nullptr;
  }
  float at(int channel) const { return sample(*current_, index_, channel); }
  // The sample after the current one; false when it lies in a missing block.
  bool peek(int channel, float& value)
  {
    if (index_ + 1 < rate_) {
      value = sample(*current_, index_ + 1, channel);
      return true;
    }
    // Fetched once for both channels and kept, so that advance can take it over without another
    // lookup.
    if (!next_) {
      next_ = cache_.getBlock(name_, block_ + 1);
      if (!next_) {
        return false;
      }
    }
    value = sample(*next_, 0, channel);
    return true;
  }
  // Moves to the next sample; false when that lies in a missing block.
  bool advance()
  {
    if (++index_ < rate_) {
      return true;
    }
    index_ = 0;
    ++block_;
    current_ = next_ ? std::move(next_) : cache_.getBlock(name_, block_);
    next_.reset();
    return current_ != nullptr;
  }

private:
  static float sample(const Media::AudioBlockBuffer& block, std::int64_t index, int channel)
  {
    return index < std::int64_t(block.samples()) ? block.channel(channel)[index] : 0.0f;
  }

  AudioCache& cache_;
  const std::wstring& name_;
  std::int64_t rate_;
  std::int64_t block_ = 0;
  std::int64_t index_ = 0;
  std::shared_ptr<Media::AudioBlockBuffer> current_, next_;
};
} // namespace

AudioCache::AudioCache() { setCacheSize(AudioCacheSize); }

// Stops the base class's work while this object is still whole, as the loaders hold a plain
// pointer to it.
AudioCache::~AudioCache() { stop(); }

void AudioCache::setCacheSize(std::int32_t megabytes)
{
  AudioCacheSize = megabytes;
  // Megabytes to bytes: 64 gives 67108864, and a negative size counts as 0. Widening before the
  // shift keeps 2048 and more from overflowing 32 bits.
  setLimit(std::uint64_t(std::max(megabytes, 0)) << 20);
}

AudioCache::Loader AudioCache::fileLoader(const AudioCacheKey& key)
{
  // The key is captured by value because the loader can run after the caller's key is gone. When
  // the service, the file or the block is missing, nothing is stored.
  return [this, key] {
    Plugin::InputService* input = Plugin::InputService::Get();
    auto file = input ? input->getInputFile(key.name, 2) : nullptr;
    if (!file) {
      return;
    }
    if (auto block = file->readAudio(key.index)) {
      // Four bytes per float sample, so a stereo block of 48000 samples counts 384000 bytes.
      // Worked out before the move, which leaves block empty.
      const std::uint64_t size = std::uint64_t(block->channels()) * block->samples() * 4u;
      put(key, std::move(block), size);
    }
  };
}

std::int32_t AudioCache::getSourceRate(const std::wstring& name)
{
  if (!name.empty() && name[0] == L'*') {
    auto scene = ImageCache::findScene(name);
    return scene ? scene->audioRate : 0;
  }
  Plugin::InputService* input = Plugin::InputService::Get();
  auto file = input ? input->getInputFile(name, 2) : nullptr;
  return file ? file->audioSampleRate : 0;
}

std::shared_ptr<Media::AudioBlockBuffer> AudioCache::getBlock(const std::wstring& name, std::int64_t block)
{
  // The key holds a 32-bit index, so a block beyond it is reported as missing instead of wrapping
  // round to another one.
  if (block < 0 || block > INT_MAX) {
    return nullptr;
  }
  const AudioCacheKey key{{name, std::int32_t(block)}};
  if (!name.empty() && name[0] == L'*') {
    return getLoaded(key);
  }
  return get(key, fileLoader(key));
}

AudioCache::ReadPosition AudioCache::getReadPosition(Position position, std::int32_t sourceRate, double offsetSeconds,
                                                     double speed)
{
  ReadPosition r;
  const std::int64_t s = sourceRate;
  const std::int64_t t = std::max(position.rate, 1);
  // The rate has no sign; the direction is kept in reverse alone. A 44100 source at speed -0.5
  // gives 22050 with reverse set.
  r.effectiveRate = speed == 1.0 ? s : std::llabs(std::llround(double(s) * speed));
  // q counts source samples times the target rate, which keeps the fraction exact. For source
  // 44100, target 48000 and sample 72000 it is 3175200000; divided by 48000 that is source sample
  // 66150, so block 1, sample 22050, remainder 0.
  std::int64_t q = r.effectiveRate * position.sample;
  if (offsetSeconds != 0.0) {
    const double product = double(std::uint64_t(t) * std::uint64_t(s));
    // An offset that leads before the start of the source is held at its first sample.
    q = std::max<std::int64_t>(0, q + std::llround(product * offsetSeconds));
  }
  const std::int64_t source = q / t;
  r.remainder = q % t;
  r.block = s > 0 ? source / s : 0;
  r.sampleInBlock = s > 0 ? source % s : 0;
  r.reverse = speed < 0.0;
  return r;
}

std::unique_ptr<Media::AudioBuffer> AudioCache::readAudio(const std::wstring& path, std::int32_t track,
                                                          Position position, std::uint32_t count, double offsetSeconds,
                                                          double speed)
{
  const std::wstring name = Plugin::InputService::MakeMultiTrackFileName(path, track);
  const std::int32_t s = getSourceRate(name);
  if (s <= 0) {
    return nullptr;
  }
  auto out = std::make_unique<Media::AudioBuffer>(count, 2);
  out->clear();
  const std::int64_t t = std::max(position.rate, 1);
  const ReadPosition r = getReadPosition(position, s, offsetSeconds, speed);
  const std::int64_t e = r.effectiveRate;
  // Speed 0, or one so small that the rate rounds to 0, gives silence, not a null result.
  if (e == 0 || count == 0) {
    return out;
  }
  float* left = out->channel(0);
  float* right = out->channel(1);
  BlockWalk walk(*this, name, s);
  if (!walk.start(r.block, r.sampleInBlock)) {
    return out; // no first block: silence
  }
  std::uint32_t written = 0;
  // i is the first sample that could not be made. gap(5) keeps samples 0 to 3, clears 4 and sets
  // written to 4, which limits the reversal at the end.
  auto gap = [&](std::uint32_t i) {
    // The sample written last before the gap is silenced too.
    if (i > 0) {
      left[i - 1] = right[i - 1] = 0.0f;
    }
    written = i > 0 ? i - 1 : 0;
  };
  // Equal rates copy sample for sample; a fraction of a sample left by the offset is dropped.
  if (e == t) {
    written = count;
    for (std::uint32_t i = 0; i < count; ++i) {
      left[i] = walk.at(0);
      right[i] = walk.at(1);
      // No advance after the last sample, so a read that ends with a block does not need the next
      // one.
      if (i + 1 < count && !walk.advance()) {
        gap(i + 1);
        break;
      }
    }
  } else if (e < t) {
    // The source is slower: linear interpolation between the current and the next sample.
    std::int64_t w = t - r.remainder;
    written = count;
    for (std::uint32_t i = 0; i < count; ++i) {
      float nextLeft = 0.0f, nextRight = 0.0f;
      if (!walk.peek(0, nextLeft) || !walk.peek(1, nextRight)) {
        gap(i);
        break;
      }
      const float weight = float(double(w) / double(t));
      left[i] = nextLeft + (walk.at(0) - nextLeft) * weight;
      right[i] = nextRight + (walk.at(1) - nextRight) * weight;
      w -= e;
      if (w <= 0) {
        w += t;
        if (!walk.advance()) {
          gap(i + 1);
          break;
        }
      }
    }
  } else {
    // The source is faster: each output sample averages the source samples it covers, a source
    // sample carrying t units and an output sample taking e of them.
    std::int64_t units = t - r.remainder;
    written = count;
    for (std::uint32_t i = 0; i < count; ++i) {
      double sumLeft = 0.0, sumRight = 0.0;
      std::int64_t need = e;
      bool ended = false;
      while (need > 0) {
        const std::int64_t take = std::min(units, need);
        sumLeft += double(walk.at(0)) * double(take) / double(e);
        sumRight += double(walk.at(1)) * double(take) / double(e);
        need -= take;
        units -= take;
        if (units == 0) {
          units = t;
          if (!walk.advance()) {
            // The walk has no current block now, so the loop must stop before at is called again.
            // An output whose need was just met is still complete and is kept below.
            ended = true;
            break;
          }
        }
      }
      if (need > 0) {
        written = i; // a sample the source ends inside stays silent, as does the rest
        break;
      }
      left[i] = float(sumLeft);
      right[i] = float(sumRight);
      if (ended) {
        written = i + 1;
        break;
      }
    }
  }
  // The source is read forwards and only the written part is turned round, so silence after a gap
  // stays at the end.
  if (r.reverse) {
    std::reverse(left, left + written);
    std::reverse(right, right + written);
  }
  return out;
}

void AudioCache::prefetchAudio(const std::wstring& path, std::int32_t track, Position position, std::uint32_t count,
                               double offsetSeconds, double speed)
{
  const std::wstring name = Plugin::InputService::MakeMultiTrackFileName(path, track);
  const bool isScene = !name.empty() && name[0] == L'*';
  std::shared_ptr<Edit::Scene> scene;
  Render::RenderService* render = nullptr;
  if (isScene) {
    scene = ImageCache::findScene(name);
    render = Render::RenderService::Get();
    // Checked before any block is claimed, so no claim is made that nobody could render.
    if (!scene || !render) {
      return;
    }
  }
  const std::int32_t s = getSourceRate(name);
  if (s <= 0) {
    return;
  }
  const ReadPosition first = getReadPosition(position, s, offsetSeconds, speed);
  Position end = position;
  end.sample += count;
  // The position just past the last sample, so its block is included too: one second read from
  // sample 0 at speed 1 covers blocks 0 and 1.
  const ReadPosition last = getReadPosition(end, s, offsetSeconds, speed);
  for (std::int64_t b = first.block; b <= last.block && b <= INT_MAX; ++b) {
    const AudioCacheKey key{{name, std::int32_t(b)}};
    if (!isScene) {
      prefetch(key, fileLoader(key));
      continue;
    }
    // A block nobody has is claimed here and rendered by the audio worker, whose callback stores
    // it; the claim is given up when the render fails or its callback is dropped.
    std::shared_ptr<Media::AudioBlockBuffer> found;
    auto claim = this->claim(key, found);
    // No claim means that the block is already there or in someone else's hands, so it is not
    // rendered twice.
    if (!claim) {
      continue;
    }
    render->getAudioWorker().createSceneAudioBlock(
        scene, key.index, [this, key, claim](std::shared_ptr<Media::AudioBlockBuffer> block) {
          if (block) {
            const std::uint64_t size = std::uint64_t(block->channels()) * block->samples() * 4u;
            put(key, std::move(block), size);
          }
        });
  }
}

} // namespace Cache
