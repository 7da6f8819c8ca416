// The audio decompressor on the data of files made by ffmpeg: input that ends inside a block or a
// frame waits for the next append, so feeding a stream in any pieces gives the same samples as
// feeding it whole; an append beyond the input buffer is refused.
#include <gtest/gtest.h>

#include "Media/Codec/AudioDecompressor.h"
#include "MediaTestSupport.h"
#include "TestSupport.h"

using namespace MediaTest;

namespace {
struct Stream {
  std::string format; // the "fmt " chunk
  std::string data;
};

Stream streamOf(const std::filesystem::path& wav)
{
  const std::string bytes = TestSupport::readFile(wav);
  const std::size_t fmt = findChunk(bytes, "fmt ");
  const std::size_t data = findChunk(bytes, "data");
  EXPECT_NE(fmt, std::string::npos);
  EXPECT_NE(data, std::string::npos);
  const std::uint32_t dataSize =
      std::min<std::uint32_t>(get32(bytes, data + 4), std::uint32_t(bytes.size() - data - 8));
  return {bytes.substr(fmt + 8, get32(bytes, fmt + 4)), bytes.substr(data + 8, dataSize)};
}

const std::uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Every decoded byte of the stream appended in pieces of the given size, decoding after each.
std::string decodeInPieces(const Stream& stream, std::size_t piece)
{
  Media::AudioDecompressor decompressor;
  EXPECT_TRUE(decompressor.open(bytesOf(stream.format), std::uint32_t(stream.format.size())));
  std::string out;
  for (std::size_t at = 0; at < stream.data.size(); at += piece) {
    const std::size_t n = std::min(piece, stream.data.size() - at);
    decompressor.insertSourceData(bytesOf(stream.data) + at, std::uint32_t(n));
    decompressor.decode(at + n >= stream.data.size());
    std::string decoded(decompressor.remaining(), '\0');
    decompressor.take(reinterpret_cast<std::uint8_t*>(decoded.data()), std::uint32_t(decoded.size()));
    out += decoded;
  }
  return out;
}
} // namespace

TEST(AudioDecompressor, PartialBlocksAndFramesWaitForTheNextAppend)
{
  const auto files = ffmpegFiles("-f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=1.5'",
                                 {{"pieces-ima.wav", "-ac 2 -c:a adpcm_ima_wav"},
                                  {"pieces-ms.wav", "-ac 2 -c:a adpcm_ms"},
                                  {"pieces-mp3.wav", "-ac 2 -c:a libmp3lame -b:a 128k -f wav"}});
  for (const auto& file : files) {
    const Stream stream = streamOf(file);
    const std::string whole = decodeInPieces(stream, stream.data.size());
    // About 1.5 s of 16-bit stereo (the MP3 encoder adds its delay).
    EXPECT_NEAR(double(whole.size()), 1.5 * 44100 * 4, 0.05 * 44100 * 4) << file.filename();
    // Pieces that end inside blocks and frames, smaller and larger than one.
    for (std::size_t piece : {std::size_t(333), std::size_t(5000)}) {
      EXPECT_EQ(decodeInPieces(stream, piece), whole) << file.filename() << " in pieces of " << piece;
    }
  }
}

TEST(AudioDecompressor, AnAppendBeyondTheInputBufferIsRefused)
{
  const Stream stream = streamOf(ffmpegFile("refuse-ima.wav", "-f lavfi -i sine=sample_rate=8000:duration=1 -c:a "
                                                              "adpcm_ima_wav"));
  Media::AudioDecompressor decompressor;
  ASSERT_TRUE(decompressor.open(bytesOf(stream.format), std::uint32_t(stream.format.size())));
  // The input holds two seconds of output: 8000 samples of two bytes a second.
  const std::string big(2 * 8000 * 2 + 1, '\0');
  const std::string text =
      TestSupport::exceptionText([&] { decompressor.insertSourceData(bytesOf(big), std::uint32_t(big.size())); });
  EXPECT_NE(text.find("not enough source buffer."), std::string::npos) << text;
  EXPECT_NE(text.find("Media::AudioDecompressor::insertSourceData"), std::string::npos) << text;
  // What fits is taken.
  decompressor.insertSourceData(bytesOf(big), std::uint32_t(big.size() - 1));
  EXPECT_EQ(decompressor.room(), 0u);
}

TEST(AudioDecompressor, FormatsWithoutADecoderAreRefused)
{
  // Integer PCM and float need no decoder; an unknown tag, an extensible format of an unknown
  // GUID and a format cut before its fixed fields have none.
  std::string extensible = waveFormat(0xFFFE, 2, 44100, 16, 4, 176400, std::string(22, '\0'));
  for (const std::string& format :
       {waveFormat(1, 2, 44100, 16), waveFormat(3, 2, 44100, 32), waveFormat(0x7777, 2, 44100, 16), extensible,
        waveFormat(0x11, 2, 44100, 4).substr(0, 12)}) {
    Media::AudioDecompressor decompressor;
    EXPECT_FALSE(decompressor.open(bytesOf(format), std::uint32_t(format.size())));
    EXPECT_FALSE(decompressor.isOpen());
  }
}
