// The WAV reader on files written by sox and ffmpeg and on files built by hand for chunk orders
// and sizes the writers do not make.
#include <gtest/gtest.h>

#include <cmath>

#include "LogCapture.h"
#include "Media/Audio/AudioBuffer.h"
#include "MediaTestSupport.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputPlugin.h"
#include "Plugin/InputService.h"
#include "TestSupport.h"

using namespace MediaTest;

namespace {
// Largest difference between our samples (as s16) and ffmpeg's s16 decode over block n.
int difference(const Media::AudioBlockBuffer& block, const std::string& reference, int n, int rate, int channels)
{
  const auto* s = reinterpret_cast<const std::int16_t*>(reference.data());
  const std::size_t total = reference.size() / (2 * std::size_t(channels));
  if (block.samples() != std::uint32_t(rate)) {
    return 1 << 20;
  }
  int worst = 0;
  for (std::uint32_t i = 0; i < block.samples(); ++i) {
    const std::size_t at = std::size_t(n) * std::size_t(rate) + i;
    for (int c = 0; c < channels; ++c) {
      const int theirs = at < total ? s[std::size_t(channels) * at + std::size_t(c)] : 0;
      worst = std::max(worst, std::abs(int(std::lround(block.channel(c)[i] * 32768.0f)) - theirs));
    }
  }
  return worst;
}

std::int16_t ramp(std::uint32_t i, int c) { return std::int16_t((i * 7 + std::uint32_t(c) * 1000) & 0x7FFF); }
} // namespace

TEST(WavReader, FilesOfSoxAndFfmpegMatchFfmpegsDecode)
{
  const std::string tone = "-f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=2.4'";
  struct Case {
    std::filesystem::path file;
    int bits;
    int tolerance;
  };
  const auto made = ffmpegFiles(tone, {{"ima.wav", "-ac 2 -c:a adpcm_ima_wav"},
                                       {"ms.wav", "-ac 2 -c:a adpcm_ms"},
                                       {"mp3.wav", "-ac 2 -c:a libmp3lame -b:a 128k -f wav"},
                                       {"ac3.wav", "-ac 2 -c:a ac3 -b:a 192k -f wav"}});
  const Case cases[] = {
      {madeFile("s16.wav", "sox -n -r 44100 -c 2 -b 16 {} synth 2.4 sine 440 sine 660"), 16, 0},
      {madeFile("s24.wav", "sox -n -r 44100 -c 2 -b 24 {} synth 2.4 sine 440 sine 660"), 24, 1}, // extensible
      {madeFile("f32.wav", "sox -n -r 44100 -c 2 -e floating-point -b 32 {} synth 2.4 sine 440 sine 660"), 32, 1},
      {made[0], 16, 0},
      {made[1], 16, 0},
      {made[2], 16, 1},
      {made[3], 16, 1},
  };
  Services services;
  for (const Case& c : cases) {
    const std::string name = c.file.filename().string();
    const std::string reference = ffmpegAudio(c.file, 2);
    auto file = services.input().getInputFile(wide(c.file), 2);
    ASSERT_TRUE(file) << name;
    EXPECT_EQ(file->plugin->name, L"Wave File Reader");
    EXPECT_EQ(file->audioBits, c.bits) << name;
    EXPECT_EQ(file->audioSampleRate, 44100);
    EXPECT_NEAR(double(file->audioSampleCount), 2.4 * 44100, 2000) << name;
    for (int n : {0, 1, 2}) {
      EXPECT_LE(difference(*file->readAudio(n), reference, n, 44100, 2), c.tolerance) << name << " block " << n;
    }
    // Jumps of the PCM and block formats land on the exact sample (framed formats resync).
    if (name.find("mp3") == std::string::npos && name.find("ac3") == std::string::npos) {
      for (int n : {2, 1, 0}) {
        EXPECT_LE(difference(*file->readAudio(n), reference, n, 44100, 2), c.tolerance) << name << " jump " << n;
      }
    }
  }
}

TEST(WavReader, ChunkOrderAndSizes)
{
  Services services;
  TestSupport::TempDir dir;
  TestSupport::LogCapture log;
  auto open = [&](const char* name, const std::string& bytes) {
    TestSupport::writeFile(dir / name, bytes);
    return services.input().getInputFile(wide(dir / name), 2);
  };
  const std::string format = waveFormat(1, 2, 48000, 16);
  const std::string data = pcm16(48000 * 10, 2, ramp);
  std::string list;
  list += "LIST";
  put32(list, 8);
  list += "INFOISFT";
  {
    // 10 s at 48 kHz: block 9 is the last full second, block 10 is silence.
    auto file = open("ten.wav", buildWav(format, data));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->audioSampleCount, 480000);
    auto nine = file->readAudio(9);
    EXPECT_EQ(nine->channel(0)[47999], float(ramp(9 * 48000 + 47999, 0)) / 32768.0f);
    EXPECT_EQ(nine->channel(1)[0], float(ramp(9 * 48000, 1)) / 32768.0f);
    auto ten = file->readAudio(10);
    ASSERT_EQ(ten->samples(), 48000u);
    EXPECT_EQ(ten->channel(0)[0], 0.0f);
  }
  // A LIST between the chunks, the format after the data, a LIST before the format.
  const std::string shortData = pcm16(48000, 2, ramp);
  for (const std::string& bytes : {buildWav(format, shortData, list), buildWav(format, shortData, {}, true), [&] {
                                     std::string f = buildWav(format, shortData);
                                     return f.substr(0, 12) + list + f.substr(12);
                                   }()}) {
    std::string fixed = bytes;
    set32(fixed, 4, std::uint32_t(fixed.size() - 8));
    auto file = open("order.wav", fixed);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->audioSampleCount, 48000);
    EXPECT_EQ(file->readAudio(0)->channel(0)[100], float(ramp(100, 0)) / 32768.0f);
    services.input().closeAllFiles();
  }
  // A data size past the end of the file is cut to what is there.
  {
    std::string cut = buildWav(format, shortData);
    set32(cut, findChunk(cut, "data") + 4, 0xFFFFFFF0u);
    auto file = open("cut.wav", cut);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->audioSampleCount, 48000);
  }
  // Not offered: 8-bit PCM, a format chunk of 64 KiB or more, a zero block alignment and rate.
  EXPECT_FALSE(open("pcm8.wav", buildWav(waveFormat(1, 2, 48000, 8), shortData)));
  EXPECT_FALSE(open("bigfmt.wav", buildWav(format + std::string(70000, '\0'), shortData)));
  EXPECT_FALSE(open("zero.wav", buildWav(waveFormat(1, 0, 0, 0), shortData)));
  bool logged = false;
  for (const auto& line : log.at("INFO")) {
    logged |= line.text == "invalid wav fmt size.";
  }
  EXPECT_TRUE(logged);
  // Layouts no stream can be (108-byte files whose block alignment lets 64 bytes hold samples): a
  // second of them is gigabytes, which 32-bit arithmetic cannot even count.
  for (const std::string& huge : {waveFormat(1, 65535, 65535, 16, 2), waveFormat(3, 65535, 65535, 65535, 2),
                                  waveFormat(0x11, 65535, 65535, 4, 2, 65535)}) {
    const std::string bytes = buildWav(huge, std::string(64, '\1'));
    EXPECT_FALSE(open("huge.wav", bytes)) << bytes.size();
    services.input().closeAllFiles();
  }
  EXPECT_FALSE(open("huge.wav", buildWav(waveFormat(1, 65535, 65535, 16, 2), std::string(64, '\1'))));
  EXPECT_EQ(Plugin::InputService::lastFailure(), L"can not open file.\nno audio stream holds that much a second.");
  // Not RIFF, not WAVE, no format, no data: no file.
  EXPECT_FALSE(open("text.wav", "hello, this is not a wave file at all"));
  EXPECT_FALSE(open("avi.wav", "RIFF\x04\0\0\0AVI "));
  EXPECT_FALSE(open("nodata.wav", "RIFF\x1c\0\0\0WAVEfmt \x10\0\0\0" + format.substr(0, 16)));
  // Four channels open; their blocks cannot be made planar and come back empty with a warning.
  {
    auto file = open("quad.wav", buildWav(waveFormat(1, 4, 48000, 16), pcm16(48000, 4, ramp)));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->readAudio(0)->samples(), 0u);
    bool warned = false;
    for (const auto& line : log.at("WARN")) {
      warned |= line.text == "can not convert audio data. format=1 bit=16 channel=4";
    }
    EXPECT_TRUE(warned);
  }
  // A WAV is not a video.
  EXPECT_FALSE(services.input().getInputFile(wide(dir / "ten.wav"), 1));
}

TEST(WavReader, AJumpIntoFramedAudioStartsAtTheNextFrame)
{
  // A rising tone (no period to mistake one place for another).
  const auto files = ffmpegFiles("-f lavfi -i 'aevalsrc=0.5*sin(2*PI*(200+300*t)*t):s=44100:d=3.5'",
                                 {{"jump-mp3.wav", "-ac 2 -c:a libmp3lame -b:a 128k -f wav"},
                                  {"jump-ac3.wav", "-ac 2 -c:a ac3 -b:a 192k -f wav"}});
  Services services;
  for (const auto& path : files) {
    const std::string reference = ffmpegAudio(path, 2);
    const auto* s = reinterpret_cast<const std::int16_t*>(reference.data());
    const auto total = std::int64_t(reference.size() / 4);
    auto file = services.input().getInputFile(wide(path), 2);
    ASSERT_TRUE(file) << path.filename();
    for (int n : {2, 1}) {
      auto block = file->readAudio(n);
      ASSERT_EQ(block->samples(), 44100u);
      // The block's samples from 10000 on are the source's from n s + d on, d between 0 and four
      // MP3 frames (the parser starts at the frame after the byte of the second; the first frames,
      // whose bit reservoir was cut off, may give nothing).
      auto error = [&](std::int64_t d) {
        double sum = 0.0;
        for (std::int64_t i = 10000; i < 11000; ++i) {
          const std::int64_t at = std::int64_t(n) * 44100 + d + i;
          const double theirs = at >= 0 && at < total ? s[2 * at] / 32768.0 : 0.0;
          sum += std::abs(double(block->channel(0)[std::size_t(i)]) - theirs);
        }
        return sum / 1000.0;
      };
      std::int64_t best = 0;
      double least = 1e9;
      for (std::int64_t d = -6000; d <= 6000; ++d) {
        if (const double e = error(d); e < least) {
          best = d;
          least = e;
        }
      }
      EXPECT_LT(least, 0.01) << path.filename() << " block " << n;
      EXPECT_GE(best, 0) << path.filename() << " block " << n;
      EXPECT_LE(best, 4 * 1152) << path.filename() << " block " << n;
    }
  }
}
