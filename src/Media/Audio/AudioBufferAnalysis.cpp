// The two frequency analyses of an audio buffer, both over unwindowed, unscaled 2048-point FFTs:
// the logarithmic-band spectrum (waveform/spectrum images, scripts) and the plain magnitudes.
#include <algorithm>
#include <array>
#include <cmath>

#include "Media/Audio/AudioBuffer.h"

namespace Media {

namespace {

constexpr int kPoints = 2048;
constexpr int kBins = 1024;
constexpr int kBands = 512;

struct Twiddles {
  std::array<float, kPoints / 2> cosine;
  std::array<float, kPoints / 2> sine;
  Twiddles()
  {
    const float step = 6.28318530718f / float(kPoints);
    for (int j = 0; j < kPoints / 2; ++j) {
      cosine[std::size_t(j)] = std::cos(step * float(j));
      sine[std::size_t(j)] = std::sin(step * float(j));
    }
  }
};

// Edges of the 512 logarithmic bands over the FFT bins 2 .. 1024: band i ends at
// 256 ((i + 1) / 512)^9 + 2 d^(i + 1), d = 384^(1/512); the second term is kept in single
// precision, multiplied by d once per band, as the spectrum images were made with it.
struct BandEdges {
  std::array<float, kBands + 1> edge;
  BandEdges()
  {
    const float d = std::pow(384.0f, 1.0f / 512.0f);
    float term = 2.0f;
    edge[0] = 2.0f;
    for (int i = 0; i < kBands; ++i) {
      term *= d;
      edge[std::size_t(i) + 1] = 256.0f * std::pow(float(i + 1) / 512.0f, 9.0f) + term;
    }
    edge[kBands] = 1024.0f;
  }
};

const Twiddles& twiddles()
{
  static const Twiddles table;
  return table;
}

const BandEdges& bandEdges()
{
  static const BandEdges table;
  return table;
}

// In place, natural-order output; re holds the samples, im zeros on entry.
void fft(float* re, float* im)
{
  for (int i = 1, j = 0; i < kPoints; ++i) {
    int bit = kPoints >> 1;
    for (; j & bit; bit >>= 1) {
      j ^= bit;
    }
    j ^= bit;
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  const Twiddles& w = twiddles();
  for (int length = 2; length <= kPoints; length <<= 1) {
    const int half = length >> 1;
    const int stride = kPoints / length;
    for (int start = 0; start < kPoints; start += length) {
      for (int k = 0; k < half; ++k) {
        const float wr = w.cosine[std::size_t(k * stride)];
        const float wi = -w.sine[std::size_t(k * stride)];
        const int a = start + k;
        const int b = a + half;
        const float tr = re[b] * wr - im[b] * wi;
        const float ti = re[b] * wi + im[b] * wr;
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
      }
    }
  }
}

// Power of bins 0 .. 1023 of the 2048 samples starting at first, repeating the channel when it is
// shorter than the chunk.
void chunkPower(const float* channel, std::uint32_t samples, std::uint32_t first, float* power)
{
  float re[kPoints];
  float im[kPoints] = {};
  for (std::uint32_t k = 0; k < std::uint32_t(kPoints); ++k) {
    re[k] = channel[(std::uint64_t(first) + k) % samples];
  }
  fft(re, im);
  for (int k = 0; k < kBins; ++k) {
    power[k] = re[k] * re[k] + im[k] * im[k];
  }
}

// Integral over [start, end) of the power taken as constant over each bin [k, k + 1); a band
// narrower than a bin takes the power interpolated at its start, times its width.
float bandPower(const float* power, float start, float end)
{
  const float width = end - start;
  const int first = int(std::floor(start));
  if (width < 1.0f) {
    const float next = first + 1 < kBins ? power[first + 1] : power[first];
    const float fraction = start - float(first);
    return (power[first] + (next - power[first]) * fraction) * width;
  }
  const int last = int(std::floor(end));
  float sum = (float(first + 1) - start) * power[first];
  for (int k = first + 1; k < last && k < kBins; ++k) {
    sum += power[k];
  }
  if (last < kBins) {
    sum += (end - float(last)) * power[last];
  }
  return sum;
}

// Weighted neighbours, normalised by the weights of the neighbours that exist.
std::vector<float> smoothed(const std::vector<float>& values, int half, const std::array<float, 9>& weight)
{
  const int n = int(values.size());
  std::vector<float> out(values.size());
  for (int j = 0; j < n; ++j) {
    float sum = 0.0f;
    float total = 0.0f;
    for (int o = -half; o <= half; ++o) {
      const int k = j + o;
      if (k >= 0 && k < n) {
        const float w = weight[std::size_t(std::abs(o))];
        sum += w * values[std::size_t(k)];
        total += w;
      }
    }
    out[std::size_t(j)] = sum / total;
  }
  return out;
}

} // namespace

std::vector<float> AudioBuffer::getSpectrum(int count) const
{
  count = std::min(count, kBins);
  if (count <= 0) {
    return {};
  }
  std::array<float, kBands> loudest{};
  const BandEdges& bands = bandEdges();
  float power[kBins];
  for (std::uint32_t chunk = 0; chunk < samples_; chunk += kPoints) {
    for (int c = 0; c < 2; ++c) {
      chunkPower(channel(c), samples_, chunk, power);
      // Fill dips: each inner bin at least the smaller of its neighbours (values before the step).
      float previous = power[0];
      for (int k = 1; k < kBands - 1; ++k) {
        const float current = power[k];
        power[k] = std::max(current, std::min(previous, power[k + 1]));
        previous = current;
      }
      for (int i = 0; i < kBands; ++i) {
        const float level = bandPower(power, bands.edge[std::size_t(i)], bands.edge[std::size_t(i) + 1]);
        const float v = std::clamp(48.0f * std::sqrt(level) - 64.0f, 0.0f, 32767.0f);
        loudest[std::size_t(i)] = std::max(loudest[std::size_t(i)], v);
      }
    }
  }

  std::array<float, kBands + 1> s{};
  s[0] = (2.0f * loudest[0] + loudest[1]) / 3.0f;
  for (int j = 1; j < kBands - 1; ++j) {
    s[std::size_t(j)] =
        (loudest[std::size_t(j) - 1] + 2.0f * loudest[std::size_t(j)] + loudest[std::size_t(j) + 1]) / 4.0f;
  }
  s[kBands - 1] = (loudest[kBands - 2] + 2.0f * loudest[kBands - 1]) / 3.0f;
  s[kBands] = 0.0f;

  std::vector<float> r(std::size_t(count), 0.0f);
  if (count <= kBands) {
    for (int j = 0; j < kBands; ++j) {
      const int t = (j * count + 256) / 512;
      if (t < count) {
        r[std::size_t(t)] = std::max(r[std::size_t(t)], s[std::size_t(j)]);
      }
    }
  } else {
    for (int j = 0; j < count; ++j) {
      const float x = float(j) * 512.0f / float(count);
      const float a = std::floor(x);
      const float w = a + 1.0f - x;
      const auto ia = std::size_t(a);
      r[std::size_t(j)] = w * s[ia] + (1.0f - w) * s[ia + 1];
    }
  }

  if (count < 16) {
    return r;
  }
  std::array<float, 9> weight{};
  if (count < 128) {
    weight[0] = 512.0f;
    weight[1] = 2.0f * float(count);
    return smoothed(r, 1, weight);
  }
  const int h = 2 * count / 256;
  for (int o = 0; o <= h; ++o) {
    weight[std::size_t(o)] = float(h + 1 - o);
  }
  return smoothed(r, h, weight);
}

std::vector<float> AudioBuffer::getFourier() const
{
  std::vector<float> result(kBins, 0.0f);
  if (samples_ == 0) {
    return result;
  }
  RawAudioBuffer mix;
  mix.formatTag = kWaveFormatIeeeFloat;
  mix.bitsPerSample = 32;
  mix.channels = 1;
  mix.blockAlign = 4;
  convertTo(mix);
  // Every chunk overwrites the one before: only the last chunk shows.
  const std::uint32_t last = (samples_ - 1) / kPoints * kPoints;
  float power[kBins];
  chunkPower(reinterpret_cast<const float*>(mix.data.data), samples_, last, power);
  for (int k = 0; k < kBins; ++k) {
    result[std::size_t(k)] = std::clamp(48.0f * std::sqrt(power[k]), 0.0f, 32767.0f);
  }
  return result;
}

} // namespace Media
