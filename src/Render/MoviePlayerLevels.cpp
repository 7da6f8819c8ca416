// The level meter values of the player: per channel a falling peak with a held maximum and an RMS
// value over the last 0.4 s, one record per audio frame.
#include <algorithm>
#include <cmath>

#include "Media/Audio/AudioBuffer.h"
#include "Render/MoviePlayer.h"

namespace Render {

namespace {

float decibel(double x)
{
  // The logarithm has no finite value at zero or below, so silence goes straight to the floor of
  // the scale. An amplitude of 1.0 gives 0 dB, 0.5 about -6 dB.
  if (x <= 0.0)
    return -60.0f;
  return float(std::clamp(20.0 * std::log10(x), -60.0, 60.0));
}

} // namespace

// Turns the meters' time spans into counts of frames, so play() calls it with the scene's rate
// before any audio frame is requested.
void MoviePlayer::resetLevelMeters(std::int32_t rate, std::int32_t scale)
{
  const double perSecond = scale > 0 ? double(rate) / scale : 0.0;
  // At least 1, because the decay below divides by it.
  const long fps = std::max(std::lround(perSecond), 1L);
  std::lock_guard lock(levelMutex_);
  for (int c = 0; c < 2; ++c) {
    PeakMeter& p = peak_[c];
    p.shown = p.hold = -60.0f;
    p.holdFrame = 0;
    // A full fall of 60 dB takes about a second: 2 dB per frame at 30 frames a second.
    p.decay = 60.0f / float(fps);
    p.holdLength = std::max<std::int32_t>(1, std::int32_t(std::lround(3.0 * perSecond)));
    RmsMeter& r = rms_[c];
    r.ring.resize(std::max<std::size_t>(1, std::size_t(std::max(std::lround(0.4 * perSecond), 0L))), 0.0f);
    r.position = 0;
  }
}

void MoviePlayer::clearLevels()
{
  std::lock_guard lock(levelMutex_);
  levelQueue_.clear();
  currentLevel_ = {};
  for (int c = 0; c < 2; ++c) {
    peak_[c].shown = peak_[c].hold = -60.0f;
    peak_[c].holdFrame = 0;
    rms_[c].position = 0;
  }
}

void MoviePlayer::updateLevels(std::int32_t frame, const Media::AudioBuffer& buffer)
{
  const std::uint32_t n = buffer.samples();
  double peak[2] = {0.0, 0.0}, rms[2] = {0.0, 0.0};
  for (int c = 0; c < 2; ++c) {
    const float* x = buffer.channel(c); // channel 0 again for a mono buffer
    float p = 0.0f;
    double sum = 0.0;
    for (std::uint32_t i = 0; i < n; ++i) {
      // The absolute value: a negative excursion is as loud as a positive one.
      p = std::max(p, std::fabs(x[i]));
      sum += double(x[i]) * x[i];
    }
    peak[c] = p;
    rms[c] = sum > 0.0 ? std::sqrt(sum / std::max<std::uint32_t>(n, 1)) : 0.0;
  }
  // Taken only after the samples are scanned, so a reader of the levels doesn't wait for that
  // loop.
  std::lock_guard lock(levelMutex_);
  LevelRecord record;
  record.frame = frame;
  LevelChannel* channels[2] = {&record.left, &record.right};
  for (int c = 0; c < 2; ++c) {
    PeakMeter& p = peak_[c];
    // Rises at once but falls by at most one decay step: from -10 dB with a decay of 2, a frame at
    // -30 dB shows -12.
    p.shown = std::max(decibel(peak[c]), p.shown - p.decay);
    // With a hold length of 90, a peak held since frame 100 lasts through frame 190 and gives way
    // at 191, or sooner to a louder one.
    if (p.holdFrame < frame - p.holdLength || p.shown > p.hold) {
      p.hold = p.shown;
      p.holdFrame = frame;
    }
    RmsMeter& r = rms_[c];
    if (r.ring.empty())
      r.ring.resize(1, 0.0f);
    // Squares are stored because mean squares can be averaged across frames before the root is
    // taken; RMS values can't.
    r.ring[r.position] = float(rms[c] * rms[c]);
    r.position = (r.position + 1) % r.ring.size();
    double s = 0.0;
    for (const float v : r.ring)
      s += v;
    channels[c]->peak = p.shown;
    channels[c]->rms = s > 0.0 ? decibel(std::sqrt(s / double(r.ring.size()))) : -60.0f;
    channels[c]->hold = p.hold;
    channels[c]->unused = -60.0f;
  }
  levelQueue_.push_back(record);
}

bool MoviePlayer::takeLevels(std::int32_t frame)
{
  std::lock_guard lock(levelMutex_);
  bool taken = false;
  // Records of later frames stay queued for a later call.
  while (!levelQueue_.empty() && levelQueue_.front().frame <= frame) {
    currentLevel_ = levelQueue_.front();
    levelQueue_.pop_front();
    taken = true;
  }
  return taken;
}

MoviePlayer::LevelRecord MoviePlayer::getCurrentLevel() const
{
  std::lock_guard lock(levelMutex_);
  return currentLevel_;
}

} // namespace Render
