// The AVI writer's files, read back by ffprobe and ffmpeg and walked chunk by chunk.
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "Media/Image/PixelFormat.h"
#include "MediaTestSupport.h"
#include "Plugin/File/AviFileSave.h"
#include "Plugin/File/AviFileSaveFile.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputService.h"
#include "TestSupport.h"

namespace {

using namespace ExportTest;
using Plugin::AviFileSaveFile;

// One writer and one read-ahead serve the exports of a test, so a second save() starts with
// whatever the first left in them, which the padding test relies on. Every save() writes to the
// same out.avi, so an earlier file has to be read before the next export.
struct AviExport : ::testing::Test {
  SharedBuffers buffers;
  TestSupport::TempDir dir{"tavrin2-avi"};
  Plugin::OutputReadAhead readAhead;
  Plugin::AviFileSave writer;

  // Exports frames 0..last of a scene of the size with the writer's settings.
  std::filesystem::path save(const Plugin::OutputScene& s, std::uint64_t pieceThreshold = 0x7DFFFFFF,
                             bool cancelled = false)
  {
    // The source is a local that readAhead reaches through a plain pointer. The pointer has to be
    // set before the job runs, and both it and what was read ahead have to be dropped before this
    // function returns.
    ToneSource source(s);
    readAhead.source = &source;
    const std::filesystem::path file = dir / "out.avi";
    AviFileSaveFile job(file.wstring(), true, s, readAhead, writer);
    // Both settings have to be in place before job.save() starts. With cancel already set the
    // export still reports success and leaves a complete file without frames.
    job.pieceThreshold = pieceThreshold;
    job.cancel = cancelled;
    EXPECT_TRUE(job.save());
    readAhead.video.clear();
    readAhead.audio.clear();
    readAhead.source = nullptr;
    return file;
  }
};

// Joins the frames as ffmpeg's raw output has them, one after another without gaps, so one
// comparison covers the whole video. rawFrame gives packed rows: the 1001-pixel rows of the
// padding test count 3003 bytes here, not 3004.
std::vector<std::uint8_t> expectedVideo(const Plugin::OutputScene& s, std::uint32_t format, std::int32_t count)
{
  std::vector<std::uint8_t> all;
  for (std::int32_t f = 0; f < count; ++f) {
    const auto frame = rawFrame(*makeFrame(f, format, s.width, s.height));
    all.insert(all.end(), frame.begin(), frame.end());
  }
  return all;
}

// One row of the format table: the texts for the writer's settings, the format the expected frames
// are rendered in, and ffmpeg's names. pixFmt serves three ends: the value ffprobe must report,
// the format to decode to and the name of the test.
struct Formats {
  const wchar_t* video;
  const wchar_t* audio;
  std::uint32_t format;
  const char* pixFmt;
  const char* codec;
  const char* sampleFmt;
};

struct AviFormats : AviExport, ::testing::WithParamInterface<Formats> {};

TEST_P(AviFormats, ThirtyFramesReadBackByFfmpegAsTheyWereRendered)
{
  const Formats& c = GetParam();
  const Plugin::OutputScene s = scene(64, 36, 29);
  writer.VideoType = c.video;
  writer.AudioType = c.audio;
  const auto file = save(s);

  auto streams = probe(file);
  ASSERT_EQ(streams.size(), 2u);
  auto& video = streams[0];
  auto& audio = streams[1];
  EXPECT_EQ(video["nb_read_frames"], "30");
  EXPECT_EQ(video["pix_fmt"], c.pixFmt);
  EXPECT_EQ(video["r_frame_rate"], "30000/1001");
  EXPECT_EQ(video["width"], "64");
  EXPECT_EQ(video["height"], "36");
  EXPECT_EQ(audio["codec_name"], c.codec);
  EXPECT_EQ(audio["channels"], "2");
  EXPECT_EQ(audio["sample_rate"], "48000");

  const Decoded decoded = decode(file, c.pixFmt, c.sampleFmt);
  EXPECT_TRUE(decoded.video == expectedVideo(s, c.format, 30)) << "frames differ";
  // The fifth character of the codec name tells float from integer: pcm_f32le has an f there and
  // passes 3, pcm_s16le has an s and passes 1.
  const auto expected = expectedAudio(s, 0, 30, c.codec[4] == 'f' ? 3 : 1);
  EXPECT_EQ(decoded.audio.size(), expected.size());
  EXPECT_TRUE(decoded.audio == expected) << "samples differ";
}

// The name suffix comes from pixFmt. GoogleTest wants letters, digits and underscores there and
// each name once, so a second row with bgr24 would need another naming rule.
INSTANTIATE_TEST_SUITE_P(
    Types, AviFormats,
    ::testing::Values(Formats{L"RGB24bit", L"PCM16bit", Media::FORMAT_B8G8R8X8_UNORM, "bgr24", "pcm_s16le", "s16le"},
                      Formats{L"RGBA32bit", L"PCM(float)32bit", Media::FORMAT_B8G8R8A8_UNORM, "bgra", "pcm_f32le",
                              "f32le"},
                      Formats{L"YUY2", L"PCM16bit", Media::FORMAT_YUY2, "yuyv422", "pcm_s16le", "s16le"}),
    [](const auto& info) { return std::string(info.param.pixFmt); });

// A width whose 24-bit rows are padded: the frames read back as rendered and every row's padding
// byte is 0, also after a wider export left other bytes in the writer's buffer.
TEST_F(AviExport, PaddedRowsReadBackAsRenderedWithZeroPadding)
{
  // 1100 x 3 = 3300 bytes is a multiple of 4, so these rows have no padding and are longer than
  // the 3004 bytes of the next export. Picture bytes can thus lie where the next export has its
  // padding.
  save(scene(1100, 300, 0));
  const Plugin::OutputScene s = scene(1001, 300, 2);
  const auto file = save(s);
  const Decoded decoded = decode(file, "bgr24", "s16le");
  EXPECT_TRUE(decoded.video == expectedVideo(s, Media::FORMAT_B8G8R8X8_UNORM, 3)) << "frames differ";

  const std::string bytes = TestSupport::readFile(file);
  const auto pieces = walkRiff(bytes);
  ASSERT_EQ(pieces.size(), 1u);
  const Chunk* movi = pieces[0].find("movi");
  ASSERT_TRUE(movi);
  constexpr std::uint32_t rowBytes = 3004; // 1001 x 3 rounded up to 4
  int padded = 0, nonZero = 0;
  for (const Chunk& c : movi->children)
    if (c.id == "00db") {
      EXPECT_EQ(c.size, rowBytes * 300);
      // The picture starts 8 bytes into the chunk, after id and size. Row 0 ends with byte 3003,
      // its one padding byte, row 1 with byte 6007.
      for (std::uint32_t y = 0; y < 300; ++y, ++padded)
        nonZero += bytes[c.offset + 8 + y * rowBytes + rowBytes - 1] != 0;
    }
  // Without this count the test would also pass if no 00db chunk were found.
  EXPECT_EQ(padded, 3 * 300);
  EXPECT_EQ(nonZero, 0);
}

// Holds the headers against values worked out from the scene: 30 frames of 64 x 36 at 30000/1001
// with 48,000 Hz stereo sound. Chunk offsets point at the chunk's id, so payloads are read 8 bytes
// later.
TEST_F(AviExport, HeaderFieldsIndexAndTheAlignmentOfMovi)
{
  const Plugin::OutputScene s = scene(64, 36, 29);
  const std::string bytes = TestSupport::readFile(save(s));
  const auto pieces = walkRiff(bytes);
  ASSERT_EQ(pieces.size(), 1u);
  const Chunk& riff = pieces[0];
  EXPECT_EQ(riff.type, "AVI ");
  const Chunk* hdrl = riff.find("hdrl");
  ASSERT_TRUE(hdrl);

  const Chunk* avih = hdrl->find("avih");
  ASSERT_TRUE(avih);
  const auto main = read<AviFileSaveFile::MainHeader>(bytes, avih->offset + 8);
  EXPECT_EQ(avih->size, 56u);
  // 1,000,000 x 1001 / 30000 = 33,366.67, and the fraction is cut off, not rounded.
  EXPECT_EQ(main.microSecPerFrame, 33366u);
  EXPECT_EQ(main.flags, 0x810u);
  EXPECT_EQ(main.totalFrames, 30u);
  EXPECT_EQ(main.streams, 2u);
  EXPECT_EQ(main.width, 64u);
  EXPECT_EQ(main.height, 36u);

  const std::uint32_t frameBytes = 64 * 3 * 36;
  const auto video = read<AviFileSaveFile::StreamHeader>(bytes, hdrl->find("strl", 0)->find("strh")->offset + 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&video.type), 4), "vids");
  EXPECT_EQ(video.scale, 1001u);
  EXPECT_EQ(video.rate, 30000u);
  EXPECT_EQ(video.length, 30u);
  EXPECT_EQ(video.suggestedBufferSize, frameBytes);
  EXPECT_EQ(video.frame[2], 64);
  EXPECT_EQ(video.frame[3], 36);
  const auto audio = read<AviFileSaveFile::StreamHeader>(bytes, hdrl->find("strl", 1)->find("strh")->offset + 8);
  // Sound is counted in units of 2 channels x 2 bytes: 192,000 / 4 = 48,000 a second.
  EXPECT_EQ(audio.scale, 4u);
  EXPECT_EQ(audio.rate, 192000u);
  EXPECT_EQ(audio.sampleSize, 4u);
  EXPECT_EQ(audio.length, std::uint32_t(Plugin::frameToSample(30, s)));
  // A video frame lasts 48,000 x 1001 / 30000 = 1601.6 samples, so the largest audio chunk holds
  // 1602 samples of 4 bytes.
  EXPECT_EQ(audio.suggestedBufferSize, 1602u * 4);

  // The placeholders of the super indexes and of the OpenDML header stay JUNK in a small file.
  EXPECT_EQ(hdrl->find("strl", 0)->find("JUNK")->size, 1624u);
  EXPECT_EQ(hdrl->find("strl", 1)->find("JUNK")->size, 1624u);
  EXPECT_EQ(hdrl->find("JUNK")->size, 260u);

  const Chunk* movi = riff.find("movi");
  ASSERT_TRUE(movi);
  ASSERT_EQ(movi->children.size(), 60u);
  EXPECT_EQ(movi->children[0].offset % 2048, 0u);
  EXPECT_EQ(movi->children[0].id, "00db");
  EXPECT_EQ(movi->children[1].id, "01wb");
  // The alignment JUNK before "movi" is zeros.
  const Chunk* pad = &riff.children[1];
  ASSERT_EQ(pad->id, "JUNK");
  EXPECT_EQ(bytes.substr(pad->offset + 8, pad->size), std::string(pad->size, '\0'));

  const Chunk* idx1 = riff.find("idx1");
  ASSERT_TRUE(idx1);
  ASSERT_EQ(idx1->size, 60u * 16);
  // An idx1 entry has 16 bytes: id, flags, offset, size. The offset counts from the list type
  // "movi", 8 bytes into the list, so the first chunk, 12 bytes in, has offset 4.
  for (std::size_t i = 0; i < 60; ++i) {
    const std::uint32_t flags = read<std::uint32_t>(bytes, idx1->offset + 8 + 16 * i + 4);
    const std::uint32_t offset = read<std::uint32_t>(bytes, idx1->offset + 8 + 16 * i + 8);
    EXPECT_EQ(flags, 0x10u);
    EXPECT_EQ(movi->offset + 8 + offset, movi->children[i].offset) << i;
  }
}

// The quotients are cut off: 1,000,000 x 1001 / 24000 = 41,708.33 gives 41708. The third case
// gives 3,000,000,000, above the signed limit of 2,147,483,647 but within an unsigned 32-bit
// field.
TEST_F(AviExport, MicrosecondsPerFrameOfTheFrameRate)
{
  struct Case {
    std::int32_t rate, scale;
    std::uint32_t micro;
  };
  // 3000 x 1,000,000 passes 32-bit signed arithmetic.
  const Case cases[] = {{30000, 1001, 33366}, {30, 1, 33333}, {1, 3000, 3000000000u}, {24000, 1001, 41708}};
  for (const Case& c : cases) {
    Plugin::OutputScene s = scene(8, 8, 0);
    s.rate = c.rate;
    s.scale = c.scale;
    s.audioRate = 8; // a frame of 3,000 s holds 24,000 samples
    const std::string bytes = TestSupport::readFile(save(s));
    // walkRiff's result is a temporary that lasts to the end of this statement. The header is
    // copied out by then, so no chunk pointer outlives it.
    const auto main =
        read<AviFileSaveFile::MainHeader>(bytes, walkRiff(bytes)[0].find("hdrl")->find("avih")->offset + 8);
    EXPECT_EQ(main.microSecPerFrame, c.micro) << c.rate << "/" << c.scale;
  }
}

TEST_F(AviExport, AnExportOfNoFramesStillOpens)
{
  const auto file = save(scene(64, 36, 29), 0x7DFFFFFF, true);
  const std::string bytes = TestSupport::readFile(file);
  const auto pieces = walkRiff(bytes);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_TRUE(pieces[0].find("movi")->children.empty());
  EXPECT_EQ(pieces[0].find("idx1")->size, 0u);
  // The 12 bytes of the list header end on the 2048 boundary, so a first chunk would start aligned
  // just as in a file with frames.
  EXPECT_EQ(pieces[0].find("movi")->offset % 2048, 2048u - 12);
  // ffprobe opens it and finds both streams, without frames.
  auto streams = probe(file);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0]["codec_name"], "rawvideo");
  EXPECT_EQ(streams[0]["width"], "64");
  EXPECT_EQ(streams[0]["duration_ts"], "0");
  EXPECT_EQ(streams[1]["codec_name"], "pcm_s16le");
}

TEST_F(AviExport, ASmallPieceThresholdGivesOpenDmlPiecesThatReadersFollow)
{
  const Plugin::OutputScene s = scene(64, 36, 29);
  // About four frames with their audio per piece.
  const std::uint64_t threshold = 64 * 1024;
  // Largest size of one frame in the file: 8 + 6912 for the picture and 8 + 6408 for 1602 samples,
  // 13,336 bytes. Five frames take at least 66,660 bytes, so a piece passes the threshold of
  // 65,536 with its fifth frame at the latest.
  const std::uint64_t frameChunks = 8 + 64 * 3 * 36 + 8 + 1602 * 4;
  const auto file = save(s, threshold);
  const std::string bytes = TestSupport::readFile(file);
  const auto pieces = walkRiff(bytes);
  ASSERT_GE(pieces.size(), 3u);
  std::uint32_t frames = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pieces[i].type, i == 0 ? "AVI " : "AVIX");
    const Chunk* movi = pieces[i].find("movi");
    ASSERT_TRUE(movi);
    EXPECT_EQ(movi->children[0].offset % 2048, 0u);
    std::uint32_t videoChunks = 0;
    std::uint64_t chunksEnd = 0;
    for (const Chunk& c : movi->children) {
      videoChunks += c.id == "00db";
      // The standard indexes behind the chunks are left out, because the threshold is held against
      // the end of the frame data, counted from the start of the piece.
      if (c.id == "00db" || c.id == "01wb")
        chunksEnd = c.offset + 8 + c.size - pieces[i].offset;
    }
    // A piece ends after the frame whose chunks took it past the threshold.
    if (i + 1 < pieces.size()) {
      // The last piece ends with the export and may be shorter, so it is exempt. Without its last
      // frame a piece must be back at the threshold or below, otherwise it was closed a frame too
      // late.
      EXPECT_GT(chunksEnd, threshold);
      EXPECT_LE(chunksEnd - frameChunks, threshold);
    }
    frames += videoChunks;
    // Each piece ends its "movi" with one standard index per stream.
    const Chunk* ix00 = movi->find("ix00");
    ASSERT_TRUE(ix00);
    EXPECT_EQ(read<std::uint32_t>(bytes, ix00->offset + 12), videoChunks); // entries in use
    EXPECT_TRUE(movi->find("ix01"));
    EXPECT_EQ(pieces[i].find("idx1") != nullptr, i == 0);
  }
  EXPECT_EQ(frames, 30u);

  const Chunk* hdrl = pieces[0].find("hdrl");
  for (int stream = 0; stream < 2; ++stream) {
    const Chunk* indx = hdrl->find("strl", stream)->find("indx");
    ASSERT_TRUE(indx) << stream;
    EXPECT_EQ(read<std::uint32_t>(bytes, indx->offset + 12), pieces.size()); // entries in use
  }
  const Chunk* odml = hdrl->find("odml");
  ASSERT_TRUE(odml);
  // dmlh counts the frames of all pieces, avih just those of the first.
  EXPECT_EQ(read<std::uint32_t>(bytes, odml->find("dmlh")->offset + 8), 30u);
  const std::uint32_t firstPieceFrames =
      read<AviFileSaveFile::MainHeader>(bytes, hdrl->find("avih")->offset + 8).totalFrames;
  EXPECT_LT(firstPieceFrames, 30u);

  EXPECT_EQ(probe(file)[0]["nb_read_frames"], "30");
  // The program's own reader follows the pieces too.
  MediaTest::Services services;
  auto input = services.input().getInputFile(file.wstring(), 1);
  ASSERT_TRUE(input);
  EXPECT_EQ(input->videoFrameCount, 30);
  EXPECT_EQ(input->audioSampleCount, Plugin::frameToSample(30, s));
  for (std::int32_t k = 0; k < 30; ++k) {
    auto image = input->readVideo(k);
    ASSERT_TRUE(image) << k;
    EXPECT_TRUE(rawFrame(*image) == rawFrame(*makeFrame(k, Media::FORMAT_B8G8R8X8_UNORM, 64, 36))) << k;
  }
  const Decoded decoded = decode(file, "bgr24", "s16le");
  EXPECT_TRUE(decoded.video == expectedVideo(s, Media::FORMAT_B8G8R8X8_UNORM, 30));
  EXPECT_TRUE(decoded.audio == expectedAudio(s, 0, 30, 1));
}

TEST_F(AviExport, FailuresEndTheExportWithTheirError)
{
  // One frame per piece: the 101st piece is refused.
  EXPECT_NE(TestSupport::exceptionText([&] { save(scene(16, 16, 100), 1000); }).find("exceeded super index entry max."),
            std::string::npos);
  // A frame that cannot be rendered is named, not left out.
  const Plugin::OutputScene s = scene(16, 16, 9);
  ToneSource source(s);
  source.missingVideo = {5};
  readAhead.source = &source;
  AviFileSaveFile job((dir / "missing.avi").wstring(), true, s, readAhead, writer);
  const std::string text = TestSupport::exceptionText([&] { job.save(); });
  EXPECT_NE(text.find("export frame could not be rendered."), std::string::npos) << text;
  EXPECT_NE(text.find("frame = 5"), std::string::npos) << text;
  // The failed export can leave frames in the read-ahead, and the source ends with this test body,
  // before the fixture does.
  readAhead.video.clear();
  readAhead.audio.clear();
  readAhead.source = nullptr;
}

} // namespace
