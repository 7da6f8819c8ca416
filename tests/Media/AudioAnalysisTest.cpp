// The spectrum and magnitude analyses against a reference computed here in double precision with
// a direct DFT and the band integral taken from cumulative sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Media/Audio/AudioBuffer.h"

using namespace Media;

namespace {

// Samples in one chunk. The transform of real input yields N / 2 = 1024 usable power bins.
constexpr int N = 2048;
const double kPi = 3.14159265358979323846;

// Power of bins 0 .. 1023 of x[(first + k) mod n], k = 0 .. 2047, by the DFT sum.
std::vector<double> dftPower(const std::vector<float>& x, std::size_t first)
{
  std::vector<double> c(N), s(N), chunk(N);
  for (int m = 0; m < N; ++m) {
    c[std::size_t(m)] = std::cos(2 * kPi * m / N);
    s[std::size_t(m)] = std::sin(2 * kPi * m / N);
    // The modulo repeats a short signal and wraps a last partial chunk to the start, so x must not
    // be empty.
    chunk[std::size_t(m)] = x[(first + std::size_t(m)) % x.size()];
  }
  std::vector<double> p(N / 2);
  for (int k = 0; k < N / 2; ++k) {
    double re = 0, im = 0;
    for (int n = 0; n < N; ++n) {
      // The angle of bin k at sample n repeats every N steps, so the product modulo N indexes the
      // tables. The largest product, 1023 * 2047, fits an int.
      const std::size_t m = std::size_t(k * n % N);
      re += chunk[std::size_t(n)] * c[m];
      im -= chunk[std::size_t(n)] * s[m];
    }
    p[std::size_t(k)] = re * re + im * im;
  }
  return p;
}

// Band edges as the images were made: the d-term grows in single precision.
std::vector<double> bandEdges()
{
  std::vector<double> e(513);
  // Single precision is deliberate: the rounding error of 512 multiplications moves the edges
  // slightly, and a double here would give other bands. The term grows from 2 to about 768, which
  // with the 256 of the power term ends near 1024.
  const float d = std::pow(384.0f, 1.0f / 512.0f);
  float term = 2.0f;
  e[0] = 2.0;
  for (int i = 0; i < 512; ++i) {
    term *= d;
    e[std::size_t(i) + 1] = 256.0 * std::pow((i + 1) / 512.0, 9.0) + double(term);
  }
  // Pins the last edge to the bin count, so accumulated rounding cannot carry the integral past
  // the end.
  e[512] = 1024.0;
  return e;
}

// Smoothed band levels S[0 .. 511] of the channels, loudest over every chunk.
std::vector<double> referenceBands(const std::vector<std::vector<float>>& channels)
{
  const std::vector<double> edges = bandEdges();
  std::vector<double> m(512, 0.0);
  const std::size_t samples = channels[0].size();
  // 5000 samples give chunks at 0, 2048 and 4096; the last has 904 samples of its own and wraps
  // for the rest.
  for (std::size_t chunk = 0; chunk < samples; chunk += N) {
    for (const auto& x : channels) {
      const std::vector<double> raw = dftPower(x, chunk);
      std::vector<double> p = raw;
      // Fills single-bin dips: neighbours 4 and 3 raise a 1 between them to 3, while a peak stays
      // as it is. Reading raw instead of p keeps a raised bin from influencing the next.
      for (int k = 1; k <= 510; ++k) {
        p[std::size_t(k)] = std::max(raw[std::size_t(k)], std::min(raw[std::size_t(k) - 1], raw[std::size_t(k) + 1]));
      }
      // F(x) = integral of the step function from 0 to x.
      std::vector<double> cumulative(1025, 0.0);
      for (int k = 0; k < 1024; ++k) {
        cumulative[std::size_t(k) + 1] = cumulative[std::size_t(k)] + p[std::size_t(k)];
      }
      // Whole bins below the position plus a share of the bin it falls in: at 2.5 this is p[0] +
      // p[1] + 0.5 * p[2]. At 1024 there is no further bin to read, so the total is returned.
      auto integral = [&](double at) {
        const auto k = std::size_t(std::floor(at));
        return k >= 1024 ? cumulative[1024] : cumulative[k] + (at - double(k)) * p[k];
      };
      for (int i = 0; i < 512; ++i) {
        const double a = edges[std::size_t(i)], b = edges[std::size_t(i) + 1];
        double level;
        // A band narrower than one bin takes the power interpolated at its lower edge times its
        // width; integrating the steps would show the same bin as a flat stair over several bands.
        if (b - a < 1) {
          const auto k = std::size_t(std::floor(a));
          level = (p[k] + (p[k + 1] - p[k]) * (a - double(k))) * (b - a);
        } else {
          level = integral(b) - integral(a);
        }
        // Keeps the loudest level over chunks and channels. The offset of 64 silences weak bands:
        // a level below about 1.78, whose root is under 64 / 48, becomes 0.
        m[std::size_t(i)] = std::max(m[std::size_t(i)], std::clamp(48 * std::sqrt(level) - 64, 0.0, 32767.0));
      }
    }
  }
  std::vector<double> smooth(512);
  // The end bands have one neighbour, so their weights add up to 3 instead of 4.
  smooth[0] = (2 * m[0] + m[1]) / 3;
  smooth[511] = (m[510] + 2 * m[511]) / 3;
  for (int j = 1; j < 511; ++j) {
    smooth[std::size_t(j)] = (m[std::size_t(j) - 1] + 2 * m[std::size_t(j)] + m[std::size_t(j) + 1]) / 4;
  }
  return smooth;
}

std::vector<double> referenceSpectrum(const std::vector<double>& s, int count)
{
  count = std::min(count, 1024);
  std::vector<double> r(std::size_t(count), 0.0);
  if (count <= 512) {
    for (int j = 0; j < 512; ++j) {
      // Rounds each band to the nearest output value and keeps the loudest there. With count 1,
      // bands 0 to 255 go to value 0, and the upper ones would go to 1 and are dropped.
      const int t = (j * count + 256) / 512;
      if (t < count) {
        r[std::size_t(t)] = std::max(r[std::size_t(t)], s[std::size_t(j)]);
      }
    }
  } else {
    for (int j = 0; j < count; ++j) {
      // More values than bands: interpolates linearly, taking the band after the last as 0. With
      // count 1024, value 1 lies at 0.5 and is the mean of bands 0 and 1, while value 1023 is half
      // of band 511.
      const double x = double(j) * 512 / count;
      const auto a = std::size_t(std::floor(x));
      const double w = double(a) + 1 - x;
      r[std::size_t(j)] = w * s[a] + (1 - w) * (a + 1 < 512 ? s[a + 1] : 0.0);
    }
  }
  if (count < 16) {
    return r;
  }
  // Reach of the second smoothing on either side: 1 up to count 255, 2 for 300 and 8 for 1024.
  const int h = count < 128 ? 1 : 2 * count / 256;
  auto weight = [&](int offset) {
    if (count < 128) {
      return offset == 0 ? 512.0 : 2.0 * count;
    }
    // A triangle: a reach of 2 gives the weights 1, 2, 3, 2, 1.
    return double(h + 1 - std::abs(offset));
  };
  std::vector<double> out(r.size());
  for (int j = 0; j < count; ++j) {
    double sum = 0, total = 0;
    for (int o = -h; o <= h; ++o) {
      // Neighbours outside the range are skipped, and dividing by the weights actually used keeps
      // the ends from being dimmed.
      if (j + o >= 0 && j + o < count) {
        sum += weight(o) * r[std::size_t(j + o)];
        total += weight(o);
      }
    }
    out[std::size_t(j)] = sum / total;
  }
  return out;
}

// Tones on and between bins with a little deterministic noise; the right channel differs.
std::vector<float> signal(std::size_t n, double phase, double noise)
{
  std::vector<float> x(n);
  // The phase also seeds the noise, so two channels with different phases get different noise, the
  // same on every run. The unsigned state wraps by definition.
  std::uint32_t state = 12345u + std::uint32_t(phase * 1000);
  for (std::size_t i = 0; i < n; ++i) {
    state = state * 1664525u + 1013904223u;
    const double t = double(i);
    x[i] = float(0.3 * std::sin(2 * kPi * 40 * t / N + phase) + 0.1 * std::sin(2 * kPi * 123.4 * t / N) +
                 0.05 * std::sin(2 * kPi * 700.7 * t / N + phase) + noise * (double(state >> 8) / 16777216.0 - 0.5));
  }
  return x;
}

AudioBuffer makeBuffer(const std::vector<std::vector<float>>& channels)
{
  // Channel 0 sets the length; the others must not be longer, since each is copied with its own
  // size.
  AudioBuffer b(std::uint32_t(channels[0].size()), int(channels.size()));
  for (std::size_t c = 0; c < channels.size(); ++c) {
    std::memcpy(b.channel(int(c)), channels[c].data(), channels[c].size() * 4);
  }
  return b;
}

// Float transforms against double ones: a little absolute slack plus a relative share.
void expectClose(const std::vector<float>& actual, const std::vector<double>& expected, const char* what)
{
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    // For an expected value of 10000 the tolerance is 0.02 + 0.1 = 0.12.
    EXPECT_NEAR(actual[i], expected[i], 0.02 + 1e-5 * std::abs(expected[i])) << what << " value " << i;
  }
}

} // namespace

TEST(AudioAnalysis, SpectrumMatchesTheDoubleReference)
{
  struct Case {
    const char* name;
    std::vector<std::vector<float>> channels;
  };
  const std::vector<Case> cases = {
      // Three chunks, the last one wrapping to the start.
      {"stereo 5000", {signal(5000, 0.0, 0.02), signal(5000, 1.0, 0.05)}},
      // Shorter than one chunk: repeats itself to fill it.
      {"mono 100", {signal(100, 0.5, 0.0)}},
  };
  for (const Case& c : cases) {
    const AudioBuffer b = makeBuffer(c.channels);
    std::vector<std::vector<float>> both = c.channels;
    // The reference gets the channel twice, as a mono buffer reads channel 0 for both.
    if (both.size() == 1) {
      both.push_back(both[0]);
    }
    const std::vector<double> smooth = referenceBands(both);
    // The counts sit on both sides of the switches at 16, 128 and 512, and 2000 checks the cut to
    // 1024.
    for (int count : {1, 5, 15, 16, 100, 127, 128, 300, 512, 513, 700, 1024, 2000}) {
      SCOPED_TRACE(std::string(c.name) + " count " + std::to_string(count));
      expectClose(b.getSpectrum(count), referenceSpectrum(smooth, count), c.name);
    }
    // Count 1: the loudest smoothed value of the lower half of the bands.
    EXPECT_NEAR(b.getSpectrum(1)[0], *std::max_element(smooth.begin(), smooth.begin() + 256), 0.05);
  }

  // A 100-sample buffer gives what its 2048-sample repetition gives.
  const std::vector<float> shortTone = signal(100, 0.25, 0.01);
  std::vector<float> tiled(N);
  for (int i = 0; i < N; ++i) {
    tiled[std::size_t(i)] = shortTone[std::size_t(i) % 100];
  }
  // Exact equality is fair here, since both buffers put the same 2048 samples through the same
  // code.
  EXPECT_EQ(makeBuffer({shortTone}).getSpectrum(300), makeBuffer({tiled}).getSpectrum(300));
}

TEST(AudioAnalysis, FourierIsTheLastChunkOfTheMonoSum)
{
  for (std::size_t n : {std::size_t(5000), std::size_t(2048), std::size_t(300)}) {
    const std::vector<float> left = signal(n, 0.0, 0.02), right = signal(n, 2.0, 0.03);
    std::vector<float> sum(n);
    for (std::size_t i = 0; i < n; ++i) {
      sum[i] = left[i] + right[i];
    }
    // Start of the last chunk: 4096 for 5000 samples and 0 for 300. Subtracting 1 first keeps
    // exactly 2048 samples at 0 instead of pointing past the end.
    const std::vector<double> p = dftPower(sum, (n - 1) / N * N);
    std::vector<double> expected(1024);
    for (std::size_t k = 0; k < 1024; ++k) {
      expected[k] = std::clamp(48 * std::sqrt(p[k]), 0.0, 32767.0);
    }
    SCOPED_TRACE(n);
    expectClose(makeBuffer({left, right}).getFourier(), expected, "fourier");
  }

  // A full-scale tone centred on bin 40 reaches 1024 x 48 and is clamped; a quiet one is not.
  std::vector<float> tone(N), quiet(N);
  for (int i = 0; i < N; ++i) {
    tone[std::size_t(i)] = float(0.5 * std::sin(2 * kPi * 40 * i / N));
    quiet[std::size_t(i)] = float(0.005 * std::sin(2 * kPi * 40 * i / N));
  }
  // The mono channel counts twice in the sum, so amplitude 0.5 becomes 1.0 and the bin reaches N /
  // 2 = 1024. The quiet tone becomes 0.01 and stays at 491.52.
  EXPECT_EQ(makeBuffer({tone}).getFourier()[40], 32767.0f);
  EXPECT_NEAR(makeBuffer({quiet}).getFourier()[40], 48 * 1024 * 0.01, 0.05);
}

TEST(AudioAnalysis, SilenceAndEmptyBuffers)
{
  const AudioBuffer silence = makeBuffer({std::vector<float>(3000, 0.0f), std::vector<float>(3000, 0.0f)});
  const AudioBuffer empty;
  // An empty buffer still returns vectors of the requested size, filled with zeros, just as
  // silence does.
  for (const AudioBuffer* b : {&silence, &empty}) {
    for (int count : {1, 64, 512, 1024}) {
      EXPECT_EQ(b->getSpectrum(count), std::vector<float>(std::size_t(count), 0.0f));
    }
    EXPECT_EQ(b->getFourier(), std::vector<float>(1024, 0.0f));
  }
  EXPECT_EQ(silence.getSpectrum(2000).size(), 1024u);
  EXPECT_TRUE(silence.getSpectrum(0).empty());
}
