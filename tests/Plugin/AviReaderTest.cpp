// The AVI reader on files written by ffmpeg and on files built by hand for the index layouts and
// stream headers ffmpeg does not write: every frame against ffmpeg's own decode, random reads
// against sequential ones, audio blocks against ffmpeg's s16 decode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "LogCapture.h"
#include "Media/Audio/AudioBuffer.h"
#include "Media/Codec/RiffFile.h"
#include "Media/Codec/VideoDecompressor.h"
#include "Media/Image/ImageBuffer.h"
#include "MediaTestSupport.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputPlugin.h"
#include "Plugin/InputService.h"
#include "TestSupport.h"

using namespace MediaTest;

namespace {
// Also the count in the "-frames:v 10" of the commands below. testsrc has no end of its own, so
// the two have to change together.
constexpr int kFrames = 10;
const std::string kPicture = "-f lavfi -i testsrc=size=64x48:rate=30";

// Compares frame k of the file with ffmpeg's decode; the reference row of frame k starts at
// k * width * height * bytes (packed, no padding).
void expectFrame(const Media::ImageBuffer& image, const std::string& reference, int k, int bytesPerPixel, int tolerance,
                 const std::string& what)
{
  // Reference rows lie without gaps: a 64 x 48 bgr24 frame has 9216 bytes, so row 1 of frame 2
  // starts at 2 x 9216 + 192 = 18,624. Our rows come from image.row(), whatever their padding.
  const std::size_t w = image.width(), h = image.height();
  const std::size_t frameBytes = w * h * std::size_t(bytesPerPixel);
  ASSERT_GE(reference.size(), frameBytes * std::size_t(k + 1)) << what;
  int worst = 0;
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* ours = image.row(std::uint32_t(y));
    const auto* theirs = reinterpret_cast<const std::uint8_t*>(reference.data()) + frameBytes * std::size_t(k) +
                         y * w * std::size_t(bytesPerPixel);
    for (std::size_t x = 0; x < w; ++x) {
      // Our 24-bit frames carry a fourth byte that ffmpeg's bgr24 has not.
      const std::size_t ourPixel = image.format() == 88 ? 4 : std::size_t(bytesPerPixel);
      // Runs over the reference's bytes, so the fourth byte of our 24-bit pixels is not compared.
      for (int c = 0; c < bytesPerPixel; ++c) {
        worst = std::max(worst, std::abs(int(ours[x * ourPixel + std::size_t(c)]) -
                                         int(theirs[x * std::size_t(bytesPerPixel) + std::size_t(c)])));
      }
    }
  }
  EXPECT_LE(worst, tolerance) << what << " frame " << k;
}
} // namespace

// Reads each file in order against ffmpeg's decode, then in a jumping order against the images of
// the first pass, then past the end. The first pass has a tolerance, the jumps are compared byte
// for byte, because the reader has to give the same picture however it got there.
TEST(AviReader, EveryFrameMatchesFfmpegSequentiallyAndAtRandom)
{
  struct Case {
    const char* name;
    const char* codec;
    int format;            // the pixel format the reader reports
    const char* reference; // ffmpeg's pixel format of the same layout
    int bytes;             // of the reference
    int tolerance;
  };
  // Files whose samples reach the reported format unchanged must match exactly. The mjpeg, mpeg4
  // and 4:2:0 ffv1 files have to be converted to YUY2 and may differ by 2. With "-g 4" a frame of
  // mpeg4.avi such as 7 can depend on those before it, so a jump there may have to decode from an
  // earlier key frame.
  const Case cases[] = {
      {"raw24.avi", "-frames:v 10 -c:v rawvideo -pix_fmt bgr24", 88, "bgr24", 3, 0},
      {"raw32.avi", "-frames:v 10 -c:v rawvideo -pix_fmt bgra", 87, "bgra", 4, 0},
      {"yuy2.avi", "-frames:v 10 -c:v rawvideo -pix_fmt yuyv422", 107, "yuyv422", 2, 0},
      {"mjpeg.avi", "-frames:v 10 -c:v mjpeg -pix_fmt yuvj422p -q:v 3", 107, "yuyv422", 2, 2},
      {"mpeg4.avi", "-frames:v 10 -c:v mpeg4 -g 4 -q:v 4", 107, "yuyv422", 2, 2},
      {"huffyuv.avi", "-frames:v 10 -c:v huffyuv -pix_fmt yuv422p", 107, "yuyv422", 2, 0},
      {"huffyuv-rgb.avi", "-frames:v 10 -c:v huffyuv -pix_fmt bgra", 87, "bgra", 4, 0},
      {"ffv1.avi", "-frames:v 10 -c:v ffv1 -pix_fmt yuv420p", 107, "yuyv422", 2, 2},
      {"ffv1-rgb.avi", "-frames:v 10 -c:v ffv1 -pix_fmt bgr0", 87, "bgra", 4, 0},
      {"utvideo.avi", "-frames:v 10 -c:v utvideo -pix_fmt yuv422p", 107, "yuyv422", 2, 0},
      {"utvideo-rgb.avi", "-frames:v 10 -c:v utvideo -pix_fmt gbrp", 87, "bgra", 4, 0},
  };
  std::vector<Output> outputs;
  for (const Case& c : cases) {
    outputs.push_back({c.name, c.codec});
  }
  // outputs, paths, decodes and references share the index of cases, so their order has to stay
  // the same.
  const auto paths = ffmpegFiles(kPicture, outputs);
  std::vector<Decode> decodes;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    decodes.emplace_back(paths[i], cases[i].reference);
  }
  const auto references = ffmpegVideo(decodes);
  Services services;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto& path = paths[i];
    const std::string& reference = references[i];
    auto file = services.input().getInputFile(wide(path), 1);
    ASSERT_TRUE(file) << c.name;
    EXPECT_EQ(file->plugin->name, L"AVI/AVI2 File Reader");
    EXPECT_EQ(file->pixelFormat, c.format) << c.name;
    EXPECT_EQ(file->width, 64);
    EXPECT_EQ(file->height, 48);
    EXPECT_EQ(file->videoFrameCount, kFrames) << c.name;
    EXPECT_EQ(file->rate / file->scale, 30u);
    std::vector<std::shared_ptr<Media::ImageBuffer>> sequential;
    for (int k = 0; k < kFrames; ++k) {
      sequential.push_back(file->readVideo(k));
      ASSERT_TRUE(sequential.back()) << c.name << " frame " << k;
      expectFrame(*sequential.back(), reference, k, c.bytes, c.tolerance, c.name);
    }
    // Goes back (7 to 2), forward over a gap (2 to 9), to the start, twice to the same frame (5,
    // 5) and one step on (5 to 6).
    for (int k : {7, 2, 9, 0, 5, 5, 6, 3}) {
      auto image = file->readVideo(k);
      ASSERT_TRUE(image);
      EXPECT_EQ(0, std::memcmp(image->data(), sequential[std::size_t(k)]->data(), image->size()))
          << c.name << " random frame " << k;
    }
    // Past the end gives the last frame, before the start the first.
    auto last = file->readVideo(1000);
    EXPECT_EQ(0, std::memcmp(last->data(), sequential.back()->data(), last->size())) << c.name;
  }
}

namespace {
// Our samples of a block as s16 next to ffmpeg's, over the block's second of samples (silence
// past the end of ffmpeg's decode); the largest difference in either channel.
int blockDifference(const Media::AudioBlockBuffer& block, const std::string& reference, int n, int rate)
{
  int worst = 0;
  const auto* s = reinterpret_cast<const std::int16_t*>(reference.data());
  const std::size_t total = reference.size() / 4;
  // A block of the wrong length returns 1,048,576, more than two 16-bit samples can differ, so it
  // fails at the tolerances the callers use.
  if (block.samples() != std::uint32_t(rate)) {
    return 1 << 20;
  }
  for (std::uint32_t i = 0; i < block.samples(); ++i) {
    // Block n starts n seconds into the stream. With 110,250 samples at 44,100 Hz, block 2 covers
    // 88,200 to 132,299: its first 22,050 samples are compared with ffmpeg's, the rest must be
    // silence, as must all of block 3.
    const std::size_t at = std::size_t(n) * std::size_t(rate) + i;
    for (int c = 0; c < 2; ++c) {
      const int theirs = at < total ? s[2 * at + std::size_t(c)] : 0;
      // Undoes the scaling of 16-bit samples to float, so the 16-bit formats can be held to a
      // difference of 0.
      const int ours = int(std::lround(block.channel(c)[i] * 32768.0f));
      worst = std::max(worst, std::abs(ours - theirs));
    }
  }
  return worst;
}

// The channels differ in pitch and level, so a swap shows. The half second at the end gives a
// block that is part sound, part silence.
const std::string kTone = "-f lavfi -i 'aevalsrc=sin(440*2*PI*t)|0.5*sin(660*2*PI*t):s=44100:d=2.5'";
} // namespace

TEST(AviReader, AudioBlocksMatchFfmpegInEveryOrder)
{
  struct Case {
    const char* name;
    const char* codec;
    int bits;
    int tolerance;
  };
  // The 24-bit and float files get a tolerance of 1, since ffmpeg and blockDifference each bring
  // them down to 16 bits in their own way. The ADPCM files report 16 bits, the depth after
  // decoding.
  const Case cases[] = {
      {"pcm16.avi", "-c:a pcm_s16le", 16, 0},   {"pcm24.avi", "-c:a pcm_s24le", 24, 1},
      {"ima.avi", "-c:a adpcm_ima_wav", 16, 0}, {"msadpcm.avi", "-c:a adpcm_ms", 16, 0},
      {"float.avi", "-c:a pcm_f32le", 32, 1},
  };
  std::vector<Output> outputs;
  for (const Case& c : cases) {
    outputs.push_back({c.name, c.codec});
  }
  const auto paths = ffmpegFiles(kTone, outputs);
  Services services;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string reference = ffmpegAudio(paths[i], 2);
    auto file = services.input().getInputFile(wide(paths[i]), 2);
    ASSERT_TRUE(file) << c.name;
    EXPECT_FALSE(file->hasVideo());
    EXPECT_EQ(file->audioSampleRate, 44100);
    EXPECT_EQ(file->audioChannels, 2);
    EXPECT_EQ(file->audioBits, c.bits) << c.name;
    // 2.5 x 44,100 = 110,250 samples, give or take 1100, because ADPCM is stored in whole blocks
    // and the last one can reach past the tone.
    EXPECT_NEAR(double(file->audioSampleCount), 2.5 * 44100, 1100) << c.name;
    for (int n : {0, 1, 2, 3}) {
      auto block = file->readAudio(n);
      ASSERT_TRUE(block);
      EXPECT_LE(blockDifference(*block, reference, n, 44100), c.tolerance) << c.name << " block " << n;
    }
    // Goes back from 3 to 2, back to 0 and on to 1. A decoder that carries state from block to
    // block must not let it show after a jump.
    for (int n : {2, 0, 1}) {
      EXPECT_LE(blockDifference(*file->readAudio(n), reference, n, 44100), c.tolerance) << c.name << " jump " << n;
    }
  }
}

// Uses the same MP3 data twice: as ffmpeg stores it, where the reader declines, and with the
// header rewritten to a constant rate, where the blocks must match the decode of the untouched
// file.
TEST(AviReader, VariableBitRateAudioIsNotReadButConstantBitRateMp3Is)
{
  const auto vbr = ffmpegFiles(kTone, {{"mp3.avi", "-c:a libmp3lame -b:a 128k"}}).front();
  const std::string reference = ffmpegAudio(vbr, 2);
  std::string bytes = TestSupport::readFile(vbr);
  // ffmpeg writes MP3 with a sample size of 0 (one frame per chunk): not offered.
  Services services;
  EXPECT_FALSE(services.input().getInputFile(wide(vbr), 2));
  // A movie with such sound opens without it.
  const auto movie = ffmpegFiles(kPicture + " -f lavfi -i sine=sample_rate=44100:duration=1",
                                 {{"mjpeg-mp3.avi", "-frames:v 10 -c:v mjpeg -c:a libmp3lame"}})
                         .front();
  auto silent = services.input().getInputFile(wide(movie), 1);
  ASSERT_TRUE(silent);
  EXPECT_TRUE(silent->readVideo(5));
  EXPECT_FALSE(silent->hasAudio());
  // Kind 2 asks for the sound, so the movie that opened with kind 1 is refused here.
  EXPECT_FALSE(services.input().getInputFile(wide(movie), 2));

  // The same frames as a constant-rate stream (sample size 1, 16000 bytes a second), as other
  // writers store MP3: read through the frame parser.
  const std::size_t strh = findChunk(bytes, "strh");
  ASSERT_NE(strh, std::string::npos);
  std::uint32_t total = 0;
  // Adds up the size fields. Searching on from p + 1 keeps the same chunk from being found again.
  for (std::size_t p = findChunk(bytes, "00wb"); p != std::string::npos; p = findChunk(bytes, "00wb", p + 1)) {
    total += get32(bytes, p + 4);
  }
  set32(bytes, strh + 8 + 20, 1);     // scale
  // 128 kbit/s divided by 8 is 16,000 bytes. With a scale of 1 and a sample size of 1 the stream's
  // unit is the byte, so the length is a byte count as well.
  set32(bytes, strh + 8 + 24, 16000); // rate: bytes a second
  set32(bytes, strh + 8 + 32, total); // length in bytes
  set32(bytes, strh + 8 + 44, 1);     // sample size
  const std::size_t strf = findChunk(bytes, "strf");
  set32(bytes, strf + 8 + 8, 16000); // nAvgBytesPerSec
  // nBlockAlign has 16 bits and is set byte by byte, low byte first. set32 would write into the
  // field behind it.
  bytes[strf + 8 + 12] = 1;          // nBlockAlign
  bytes[strf + 8 + 13] = 0;
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "cbr.avi", bytes);
  auto file = services.input().getInputFile(wide(dir / "cbr.avi"), 2);
  ASSERT_TRUE(file);
  // The format reported is that of the decoded sound, 16-bit PCM, not the MP3 tag in the file.
  EXPECT_EQ(file->audioFormatTag, 1);
  EXPECT_EQ(file->audioBits, 16);
  EXPECT_NEAR(double(file->audioSampleCount), 2.5 * 44100, 2000);
  for (int n : {0, 1, 2}) {
    EXPECT_LE(blockDifference(*file->readAudio(n), reference, n, 44100), 1) << "block " << n;
  }
}

namespace {
// Frames of 8 x 4 pixels whose content depends on their number, so expectRawPicture can tell which
// one it got. At 24 bits a frame has 8 x 3 x 4 = 96 bytes and its rows need no padding.
std::vector<std::string> rawFrames(int count, std::uint32_t bits = 24, bool topDown = true)
{
  std::vector<std::string> frames;
  for (int k = 0; k < count; ++k) {
    frames.push_back(rawFrame(8, 4, bits, k, topDown));
  }
  return frames;
}

// The picture of rawFrame as the reader delivers it: rows from the top, four bytes a pixel.
void expectRawPicture(const Media::ImageBuffer& image, int frame, const std::string& what)
{
  ASSERT_EQ(image.width(), 8u) << what;
  ASSERT_EQ(image.height(), 4u) << what;
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const std::uint8_t* p = image.row(y) + 4 * x;
      // Pixel x = 3, y = 1 of frame 2 reads 50, 32, 198. Bytes 0 and 2 carry the frame number and
      // byte 1 the row, so both a wrong frame and a flipped picture show. The fourth byte is not
      // looked at here.
      ASSERT_EQ(p[0], std::uint8_t(x * 16 + std::uint32_t(frame))) << what << " frame " << frame;
      ASSERT_EQ(p[1], std::uint8_t(y * 32)) << what;
      ASSERT_EQ(p[2], std::uint8_t(200 - frame)) << what;
    }
  }
}

std::shared_ptr<Plugin::InputFile> openBuilt(Services& services, const TestSupport::TempDir& dir, const char* name,
                                             const AviSpec& spec, int kind = 1)
{
  // The result is null when the reader refuses the file, which some tests expect, so the callers
  // check it before use.
  TestSupport::writeFile(dir / name, buildAvi(spec));
  return services.input().getInputFile(wide(dir / name), kind);
}
} // namespace

TEST(AviReader, EveryIndexLayoutGivesTheSameFrames)
{
  struct Case {
    const char* name;
    AviSpec::Index index;
    int framesPerPiece;
  };
  const Case cases[] = {
      {"relative.avi", AviSpec::RelativeIdx1, 0}, {"absolute.avi", AviSpec::AbsoluteIdx1, 0},
      {"unindexed.avi", AviSpec::NoIndex, 0},     {"opendml.avi", AviSpec::OpenDml, 0},
      {"pieces.avi", AviSpec::OpenDml, 3}, // three RIFF pieces of 3, 3 and 1 frames
  };
  Services services;
  TestSupport::TempDir dir;
  for (const Case& c : cases) {
    AviSpec spec;
    spec.frames = rawFrames(7);
    spec.index = c.index;
    spec.framesPerPiece = c.framesPerPiece;
    auto file = openBuilt(services, dir, c.name, spec);
    ASSERT_TRUE(file) << c.name;
    ASSERT_EQ(file->videoFrameCount, 7) << c.name;
    EXPECT_EQ(file->pixelFormat, 88);
    // In pieces.avi frame 6 is alone in the last piece, 3 and 4 are in the middle one, 0 and 1 in
    // the first, so this order crosses pieces in both directions.
    for (int k : {0, 6, 3, 4, 1}) {
      auto image = file->readVideo(k);
      ASSERT_TRUE(image) << c.name;
      expectRawPicture(*image, k, c.name);
    }
  }
}

TEST(AviReader, RawFramesKeepTheirRowsAndMissingData)
{
  Services services;
  TestSupport::TempDir dir;
  TestSupport::LogCapture log;
  {
    // Bottom-up 32-bit rows; the alpha byte is kept.
    AviSpec spec;
    spec.bits = 32;
    // The spec and rawFrames have to be told the same row order, or the picture would come out
    // upside down.
    spec.topDown = false;
    spec.frames = rawFrames(3, 32, false);
    auto file = openBuilt(services, dir, "bottomup.avi", spec);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->pixelFormat, 87);
    auto image = file->readVideo(2);
    expectRawPicture(*image, 2, "bottom-up");
    // The fourth byte of pixel 3 in the top row is 255 - 3 = 252, so it came from the file and was
    // not filled with a constant.
    EXPECT_EQ(image->row(0)[4 * 3 + 3], 255 - 3);
  }
  {
    // A zero-size chunk repeats the frame before it; a short one is no picture; an index
    // shorter than the header's frame count shortens the video.
    AviSpec spec;
    spec.frames = rawFrames(4);
    // Makes four chunks: full, empty, full and 48 of 96 bytes, under a header that claims 6
    // frames. The short and the empty chunk still count as frames, so the video has 4.
    spec.frames[1].clear();
    spec.frames[3].resize(spec.frames[3].size() / 2); // the first two rows
    spec.headerFrames = 6;
    auto file = openBuilt(services, dir, "gaps.avi", spec);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->videoFrameCount, 4);
    // Frame 1 must show the picture of frame 0, hence the 0 as the expected number.
    expectRawPicture(*file->readVideo(1), 0, "zero-size chunk");
    EXPECT_FALSE(file->readVideo(3)) << "a short chunk";
    expectRawPicture(*file->readVideo(2), 2, "after a short chunk");
    bool logged = false;
    for (const auto& line : log.at("INFO")) {
      logged |= line.text == "invalid video frame num info.";
    }
    EXPECT_TRUE(logged);
  }
}

TEST(AviReader, ChunksThatDoNotHoldTheirFrameAreNoFrames)
{
  Services services;
  TestSupport::TempDir dir;
  {
    // A file cut inside its last chunk (46 of its 96 bytes there), without an index: two frames.
    AviSpec spec;
    spec.frames = rawFrames(3);
    spec.index = AviSpec::NoIndex;
    std::string bytes = buildAvi(spec);
    // Without an index the last chunk's data ends the file, so cutting 50 bytes leaves 46 of its
    // 96.
    bytes.resize(bytes.size() - 50);
    TestSupport::writeFile(dir / "cut.avi", bytes);
    auto file = services.input().getInputFile(wide(dir / "cut.avi"), 1);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->videoFrameCount, 2);
    // Frame 2 is past the end now, so the read gives the last whole frame, number 1.
    expectRawPicture(*file->readVideo(2), 1, "past the cut");
  }
  {
    // 16384 x 16384 frames of 64 bits declared, a few bytes each: nothing is a frame, and the
    // file is refused without a picture being allocated.
    AviSpec spec;
    // One such picture would take 16384 x 16384 x 8 = 2,147,483,648 bytes, one more than a signed
    // 32-bit count can hold, while each chunk brings 512.
    spec.width = spec.height = 16384;
    spec.bits = 64;
    spec.handler = spec.compression = Media::makeFourCC('H', 'F', '6', '4');
    spec.frames.assign(3, std::string(512, '\x7F'));
    auto file = openBuilt(services, dir, "huge.avi", spec);
    EXPECT_FALSE(file) << "opened with " << (file ? file->videoFrameCount : 0) << " frames";
    EXPECT_EQ(Plugin::InputService::lastFailure(), L"can not open file.\nno raw frame holds the whole picture.");
  }
}

TEST(AviReader, AudioThatNoStreamCanBeIsNotOffered)
{
  // 65535 channels at 65535 Hz: gigabytes a second, past what 32-bit arithmetic counts.
  AviSpec spec;
  spec.frames = rawFrames(2);
  // One sample of all channels takes 65,535 x 2 = 131,070 bytes. Times 65,535 a second that is
  // 8,589,672,450 bytes, more than the 4,294,967,295 an unsigned 32-bit count reaches. The video
  // beside it must stay readable.
  spec.audioFormat = waveFormat(1, 65535, 65535, 16);
  spec.audioRate = 65535;
  spec.audioScale = 1;
  spec.audioSampleSize = 131070;
  spec.audioLength = 1;
  spec.audioChunks = {std::string(64, '\1')};
  Services services;
  TestSupport::TempDir dir;
  auto file = openBuilt(services, dir, "huge-audio.avi", spec);
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->hasAudio());
  EXPECT_FALSE(services.input().getInputFile(wide(dir / "huge-audio.avi"), 2));
}

TEST(AviReader, StreamHeadersThatAreNotUsed)
{
  Services services;
  TestSupport::TempDir dir;
  TestSupport::LogCapture log;
  // Builds one second of sound whose rate and scale stay fixed, so the cases differ in the wave
  // format and the sample size alone.
  auto audioSpec = [](const std::string& format, std::uint32_t sampleSize) {
    AviSpec spec;
    spec.frames = rawFrames(2);
    spec.audioFormat = format;
    spec.audioRate = 48000 * 4;
    spec.audioScale = 4;
    spec.audioSampleSize = sampleSize;
    spec.audioLength = 48000;
    spec.audioChunks = {std::string(48000 * 4, '\x01')};
    return spec;
  };
  struct Case {
    const char* name;
    AviSpec spec;
    bool audio;
  };
  // The sample sizes are 2 channels x bits / 8, such as 4 for 16 bits, but for the 0 of the second
  // case. 8-bit sound is turned down although its size fits the format.
  const Case cases[] = {
      {"pcm16.avi", audioSpec(waveFormat(1, 2, 48000, 16), 4), true},
      {"nosamplesize.avi", audioSpec(waveFormat(1, 2, 48000, 16), 0), false},
      {"pcm8.avi", audioSpec(waveFormat(1, 2, 48000, 8), 2), false},
      {"pcm24.avi", audioSpec(waveFormat(1, 2, 48000, 24), 6), true},
      {"float.avi", audioSpec(waveFormat(3, 2, 48000, 32), 8), true},
  };
  for (const Case& c : cases) {
    auto file = openBuilt(services, dir, c.name, c.spec);
    ASSERT_TRUE(file) << c.name;
    EXPECT_EQ(file->hasAudio(), c.audio) << c.name;
  }
  // A video format of 64 KiB or more is not taken: the file has nothing to read.
  AviSpec big;
  big.frames = rawFrames(1);
  std::string built = buildAvi(big);
  const std::size_t strf = findChunk(built, "strf");
  // Keeps the 40 bytes of the bitmap header and adds zeros up to 65,536. The file is then put
  // together from what stands before the size field, the new size, the enlarged format and the
  // rest, which starts 8 + 40 = 48 bytes after the chunk's id.
  std::string format = built.substr(strf + 8, 40) + std::string(65536 - 40, '\0');
  std::string file = built.substr(0, strf + 4);
  put32(file, std::uint32_t(format.size()));
  file += format + built.substr(strf + 48);
  // The RIFF size leaves out its own 8 bytes. It and both lists around strf have to grow by 65,496
  // bytes, or a walk by sizes would end a list inside the format.
  set32(file, 4, std::uint32_t(file.size() - 8));
  const std::size_t hdrl = findChunk(file, "hdrl");
  set32(file, hdrl + 4, get32(file, hdrl + 4) + 65536 - 40);
  const std::size_t strl = findChunk(file, "strl");
  set32(file, strl + 4, get32(file, strl + 4) + 65536 - 40);
  TestSupport::writeFile(dir / "bigformat.avi", file);
  EXPECT_FALSE(services.input().getInputFile(wide(dir / "bigformat.avi"), 1));
  bool logged = false;
  for (const auto& line : log.at("INFO")) {
    // Text and place are both compared, so a refusal for another reason does not pass.
    logged |= line.text == "invalid stream format size." &&
              line.place == "Plugin::AviFileInput::FileParse::getVideoStreamHeader";
  }
  EXPECT_TRUE(logged);
}

TEST(AviReader, AudioBlockTenStartsAtItsStreamByte)
{
  // 44.1 kHz 16-bit stereo in uneven chunks: block 10 holds stream bytes 1,764,000 to 1,940,399.
  AviSpec spec;
  spec.frames = rawFrames(1);
  spec.audioFormat = waveFormat(1, 2, 44100, 16);
  spec.audioRate = 44100 * 4;
  spec.audioScale = 4;
  spec.audioSampleSize = 4;
  spec.audioLength = 44100 * 12;
  std::string stream;
  // The two channels together hold the sample number in parts of 15 bits, which stay positive as
  // 16-bit samples. Sample 441,000, the first of block 10, is 13 x 32,768 + 15,016: left 15,016,
  // right 13.
  for (std::uint32_t i = 0; i < 44100u * 12u; ++i) {
    put16(stream, std::uint16_t(i & 0x7FFF));         // left: the sample number
    put16(stream, std::uint16_t((i >> 15) & 0x7FFF)); // right: its high bits
  }
  // 100,003 is no multiple of 4, so chunks break inside a sample. Counted from 0, chunk 17 begins
  // at byte 1,700,051, and block 10 starts 63,949 bytes into it.
  for (std::size_t at = 0; at < stream.size(); at += 100003) {
    spec.audioChunks.push_back(stream.substr(at, 100003));
  }
  Services services;
  TestSupport::TempDir dir;
  auto file = openBuilt(services, dir, "pcm.avi", spec, 2);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->audioSampleCount, 44100 * 12);
  // Block 12 lies wholly past the 12 seconds, yet must come with its full 44,100 samples, silent
  // where they are checked.
  for (int n : {10, 3, 11, 12}) {
    auto block = file->readAudio(n);
    ASSERT_EQ(block->samples(), 44100u);
    for (std::uint32_t i : {0u, 1u, 22050u, 44099u}) {
      const std::uint32_t sample = std::uint32_t(n) * 44100u + i;
      const float left = sample < 44100u * 12u ? float(sample & 0x7FFF) / 32768.0f : 0.0f;
      const float right = sample < 44100u * 12u ? float((sample >> 15) & 0x7FFF) / 32768.0f : 0.0f;
      // Exact comparison works here, because a 15-bit number divided by 32,768 has an exact float.
      EXPECT_EQ(block->channel(0)[i], left) << "block " << n << " sample " << i;
      EXPECT_EQ(block->channel(1)[i], right) << "block " << n << " sample " << i;
    }
  }
}

TEST(AviReader, AFrameTheDecoderRefusesGivesNoPicture)
{
  const auto path = ffmpegFiles(kPicture, {{"mjpeg.avi", "-frames:v 10 -c:v mjpeg -pix_fmt yuvj422p -q:v 3"}}).front();
  std::string bytes = TestSupport::readFile(path);
  // The data of frame 2 overwritten with zeros: no JPEG in it.
  std::size_t at = findChunk(bytes, "00dc");
  for (int k = 0; k < 2; ++k) {
    at = findChunk(bytes, "00dc", at + 1);
  }
  ASSERT_NE(at, std::string::npos);
  // Id and size stay, so the layout of the file is intact and just the picture data is gone.
  std::fill(bytes.begin() + std::ptrdiff_t(at + 8), bytes.begin() + std::ptrdiff_t(at + 8 + get32(bytes, at + 4)),
            '\0');
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "broken.avi", bytes);
  Services services;
  auto good = services.input().getInputFile(wide(path), 1);
  auto broken = services.input().getInputFile(wide(dir / "broken.avi"), 1);
  ASSERT_TRUE(good);
  ASSERT_TRUE(broken);
  // Frame 2 is asked for right after 1 and right after 3, so a picture kept from either neighbour
  // would show. Frames 3 and 0 check that the reader goes on after the failure.
  for (int k : {1, 2, 3, 2, 0}) {
    auto image = broken->readVideo(k);
    if (k == 2) {
      EXPECT_FALSE(image) << "the frame before must not stand in for it";
      continue;
    }
    ASSERT_TRUE(image) << "frame " << k;
    auto reference = good->readVideo(k);
    EXPECT_EQ(0, std::memcmp(image->data(), reference->data(), image->size())) << "frame " << k;
  }
}

// Pictures of 256 rows and more are converted in bands on several threads: the same bytes as one
// thread gives, for the vertical chroma filter of 4:2:0 and for 4:2:2, in bands of unequal height.
TEST(AviReader, PicturesConvertedInBandsEqualOneThreadsPicture)
{
  // 718 rows divide evenly by 2 but not by 3 or 4, so those thread counts cannot give bands of
  // equal height.
  const std::vector<Output> outputs = {{"band420.avi", "-frames:v 2 -c:v mjpeg -pix_fmt yuvj420p -q:v 4"},
                                       {"band422.avi", "-frames:v 2 -c:v mjpeg -pix_fmt yuvj422p -q:v 4"},
                                       {"band-rgb.avi", "-frames:v 2 -c:v ffv1 -pix_fmt bgr0"}};
  const auto paths = ffmpegFiles("-f lavfi -i testsrc2=size=96x718:rate=30", outputs);
  Services services;
  // The thread count is static state of the decompressor, shared with the tests that follow. The
  // destructor sets it back to 0 even when an ASSERT leaves the test early.
  struct Restore {
    ~Restore() { Media::VideoDecompressor::setConversionThreads(0); }
  } restore;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(outputs[i].name);
    auto file = services.input().getInputFile(wide(paths[i]), 1);
    ASSERT_TRUE(file);
    for (int k = 0; k < 2; ++k) {
      // Set anew for each frame, since the loop below leaves it at 4.
      Media::VideoDecompressor::setConversionThreads(1);
      const auto one = file->readVideo(k);
      ASSERT_TRUE(one);
      for (int threads : {2, 3, 4}) {
        Media::VideoDecompressor::setConversionThreads(threads);
        const auto banded = file->readVideo(k);
        ASSERT_TRUE(banded);
        ASSERT_EQ(banded->size(), one->size());
        EXPECT_EQ(0, std::memcmp(banded->data(), one->data(), one->size())) << threads << " threads, frame " << k;
      }
    }
  }
}

TEST(AviReader, RawFramesOfSixtyFourBits)
{
  struct Case {
    const char* name;
    char code[5];
    std::uint32_t bits;
    int format; // 0: no video
  };
  const Case cases[] = {
      {"pa64.avi", "PA64", 64, 11},
      {"hf64.avi", "HF64", 64, 10},
      {"pa64-32.avi", "PA64", 32, 0}, // a bit count that is not the layout's
      {"yuy2-24.avi", "YUY2", 24, 0},
  };
  Services services;
  TestSupport::TempDir dir;
  for (const Case& c : cases) {
    AviSpec spec;
    spec.bits = c.bits;
    spec.handler = spec.compression = Media::makeFourCC(c.code[0], c.code[1], c.code[2], c.code[3]);
    for (int k = 0; k < 3; ++k) {
      std::string frame;
      // Counts 16-bit words: 8 x 4 x 64 / 16 = 128, or 256 bytes a frame. i x 257 repeats i in
      // both bytes and k is added on top, so the frames differ.
      for (std::uint32_t i = 0; i < spec.width * spec.height * c.bits / 16; ++i) {
        put16(frame, std::uint16_t(i * 257 + std::uint32_t(k)));
      }
      spec.frames.push_back(frame);
    }
    auto file = openBuilt(services, dir, c.name, spec);
    if (c.format == 0) {
      EXPECT_FALSE(file) << c.name;
      continue;
    }
    ASSERT_TRUE(file) << c.name;
    EXPECT_EQ(file->pixelFormat, c.format) << c.name;
    for (int k : {2, 0, 1}) {
      auto image = file->readVideo(k);
      ASSERT_TRUE(image);
      // Rows from the top, eight bytes a pixel, as stored.
      for (std::uint32_t y = 0; y < 4; ++y) {
        // A row has 8 pixels x 8 bytes = 64 bytes. The stored bytes themselves are the reference,
        // so a conversion or a change of row order would fail.
        EXPECT_EQ(0, std::memcmp(image->row(y), spec.frames[std::size_t(k)].data() + y * 64, 64))
            << c.name << " frame " << k << " row " << y;
      }
    }
  }
}
