// Output plug-ins: the shipped MP4 writer (Plugin/mp4.tvo2 beside the program) exports a scene
// that ffprobe and ffmpeg read back, its settings dialog sets what it writes, and the host's
// callbacks hand over frames and sound as the export range holds them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ExportTestSupport.h"
#include "MediaTestSupport.h"
#include "Platform/UserFolders.h"
#include "Plugin/Host/ExternalOutputPlugin.h"
#include "SilentServer.h"
#include "TestSupport.h"

using namespace ExportTest;
using Plugin::ExternalOutputFile;
using Plugin::ExternalOutputPlugin;

namespace {
std::wstring shippedWriter()
{
  return MediaTest::wide(std::filesystem::path(Platform::executablePath()).parent_path() / "Plugin" / "mp4.tvo2");
}

struct Mp4Export : ::testing::Test {
  SharedBuffers buffers;
  Media::SharedRawAudioBuffer audio;
  TestSupport::TempDir dir{"tavrin2-mp4"};
  Plugin::OutputReadAhead readAhead;
  ExternalOutputPlugin writer{shippedWriter()};

  Mp4Export() { Media::SharedRawAudioBuffer::publish(&audio); }
  ~Mp4Export() override { Media::SharedRawAudioBuffer::publish(nullptr); }

  std::string save(const Plugin::OutputScene& s, const std::filesystem::path& file, const std::set<int>& missing = {})
  {
    ToneSource source(s);
    source.missingVideo = missing;
    readAhead.source = &source;
    ExternalOutputFile job(file.wstring(), true, s, readAhead, writer);
    std::string error;
    try {
      EXPECT_TRUE(job.save());
    } catch (const std::exception& e) {
      error = e.what();
    }
    readAhead.video.clear();
    readAhead.audio.clear();
    readAhead.source = nullptr;
    return error;
  }
};
} // namespace

TEST_F(Mp4Export, AnOddSizedSceneReadsBackWithItsFramesAndSound)
{
  EXPECT_EQ(writer.name, L"MP4 File Output (H.264/AAC)");
  EXPECT_EQ(writer.flags, Plugin::OutputPlugin::kVideo | Plugin::OutputPlugin::kAudio | Plugin::OutputPlugin::kSetting);
  const Plugin::OutputScene s = scene(65, 37, 59);
  const std::filesystem::path file = dir / "out.mp4";
  ASSERT_EQ(save(s, file), "");
  const auto streams = probe(file);
  ASSERT_EQ(streams.size(), 2u);
  const Stream& video = streams[0];
  EXPECT_EQ(video.at("codec_name"), "h264");
  // The scene's own size, in the chroma layout that takes odd sizes; the matrix and range are
  // tagged.
  EXPECT_EQ(video.at("pix_fmt"), "yuv444p");
  EXPECT_EQ(video.at("width"), "65");
  EXPECT_EQ(video.at("height"), "37");
  EXPECT_EQ(video.at("color_space"), "smpte170m");
  EXPECT_EQ(video.at("color_range"), "tv");
  EXPECT_EQ(video.at("nb_read_frames"), "60");
  EXPECT_EQ(video.at("r_frame_rate"), "30000/1001");
  const Stream& sound = streams[1];
  EXPECT_EQ(sound.at("codec_name"), "aac");
  EXPECT_EQ(sound.at("sample_rate"), "48000");
  EXPECT_EQ(sound.at("channels"), "2");
  EXPECT_NEAR(std::stod(sound.at("duration")), 60 * 1001 / 30000.0, 0.03);

  // The pictures as rendered (lossy: the mean difference stays small), and the tone's level.
  const Decoded decoded = decode(file, "bgr24", "f32le");
  ASSERT_EQ(decoded.video.size(), std::size_t(65 * 37 * 3 * 60));
  for (int f : {0, 29, 59}) {
    const auto expected = makeFrame(f, 88, 65, 37);
    double difference = 0;
    for (int y = 0; y < 37; ++y) {
      for (int x = 0; x < 65; ++x) {
        difference += std::abs(int(decoded.video[std::size_t(((f * 37 + y) * 65 + x) * 3 + 1)]) -
                               int(expected->row(std::uint32_t(y))[4 * x + 1]));
      }
    }
    EXPECT_LT(difference / (65 * 37), 6.0) << "frame " << f;
  }
  const auto* samples = reinterpret_cast<const float*>(decoded.audio.data());
  const std::size_t count = decoded.audio.size() / 8;
  // The last AAC frame is whole in the stream (ffmpeg's decode keeps its padding).
  EXPECT_GE(count, 96096u);
  EXPECT_LT(count, 96096u + 1024);
  double left = 0, right = 0;
  for (std::size_t i = 4800; i < 40000; ++i) {
    left = std::max(left, double(samples[2 * i]));
    right = std::max(right, double(-samples[2 * i + 1]));
  }
  EXPECT_NEAR(left, 0.5, 0.05);
  EXPECT_NEAR(right, 0.25, 0.05);
}

// Every size is written as it is; only sizes that 4:2:0 cannot hold take 4:4:4.
TEST_F(Mp4Export, TheFileHasTheScenesSizeOddOrEven)
{
  struct Case {
    int width, height;
    const char* pixelFormat;
  };
  for (const Case c :
       {Case{641, 361, "yuv444p"}, Case{641, 360, "yuv444p"}, Case{640, 361, "yuv444p"}, Case{640, 360, "yuv420p"}}) {
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    const std::filesystem::path file = dir / (size + ".mp4");
    ASSERT_EQ(save(scene(c.width, c.height, 2), file), "") << size;
    const auto streams = probe(file);
    ASSERT_FALSE(streams.empty()) << size;
    EXPECT_EQ(streams[0].at("width") + "x" + streams[0].at("height"), size);
    EXPECT_EQ(streams[0].at("pix_fmt"), c.pixelFormat) << size;
    EXPECT_EQ(streams[0].at("nb_read_frames"), "3") << size;
    EXPECT_EQ(decode(file, "bgr24", "").video.size(), std::size_t(c.width) * std::size_t(c.height) * 3 * 3) << size;
  }
}

// A name that reads as an address is a file's name: the movie goes into that file, not to the
// address.
TEST_F(Mp4Export, ANameLikeAnAddressIsWrittenAsAFile)
{
  TestSupport::SilentServer server;
  ASSERT_GT(server.port(), 0);
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  std::filesystem::create_directories(dir / "http:" / host);
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const std::string error = save(scene(32, 16, 2), "http://" + host + "/out.mp4");
  std::filesystem::current_path(here);
  EXPECT_EQ(error, "");
  EXPECT_EQ(server.connections(), 0);
  const auto streams = probe(dir / "http:" / host / "out.mp4");
  ASSERT_FALSE(streams.empty());
  EXPECT_EQ(streams[0].at("nb_read_frames"), "3");
}

TEST_F(Mp4Export, AFrameThatCannotBeRenderedFailsTheExport)
{
  EXPECT_NE(save(scene(32, 16, 9), dir / "broken.mp4", {4}).find("getVideo() failed."), std::string::npos);
}

TEST_F(Mp4Export, TheSettingsDialogChoosesQualityAndPreset)
{
  const std::filesystem::path settings =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
      "/tavrin2/ffmpeg-output.ini";
  std::filesystem::remove(settings);
  EXPECT_EQ(writer.getSettingText(), L"H.264 (crf 20, veryfast) / AAC 192kbps");
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    dialog->findChild<QSpinBox*>("quality")->setValue(30);
    dialog->findChild<QComboBox*>("preset")->setCurrentText("fast");
    dialog->accept();
  });
  writer.showSetting();
  EXPECT_EQ(writer.getSettingText(), L"H.264 (crf 30, fast) / AAC 192kbps");
  const std::filesystem::path file = dir / "fast.mp4";
  ASSERT_EQ(save(scene(32, 16, 9), file), "");
  // x264 writes its options into the stream.
  EXPECT_NE(TestSupport::readFile(file).find("crf=30.0"), std::string::npos);
  std::filesystem::remove(settings);
}

TEST(ExternalOutputFile, TheFirstFrameOfASampleIsFoundIn64Bits)
{
  Plugin::OutputScene s = scene(8, 8, 100000);
  struct Case {
    std::int64_t sample;
    std::int64_t frame;
  };
  // 30000/1001 at 48 kHz: sample x 30000 passes 32 bits after 71583 samples.
  for (const Case c : {Case{0, 0}, Case{1601, 0}, Case{1602, 1}, Case{96000, 59}, Case{48000LL * 3600, 107892}}) {
    EXPECT_EQ(ExternalOutputFile::sampleToFrame(c.sample, s), c.frame) << c.sample;
  }
}

namespace {
// A writer given as a table: it asks for frame 1 in a format the host does not give, then for
// frame 2 in 24-bit BGR, and keeps what it was handed.
struct AskedFrames {
  std::vector<std::uint8_t> refused, plain;
};
AskedFrames g_asked;

std::vector<std::uint8_t> handedBytes(void* data)
{
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return bytes ? std::vector<std::uint8_t>(bytes, bytes + Media::SharedDibBuffer::output().header.biSizeImage)
               : std::vector<std::uint8_t>{};
}

bool askTwoFormats(OUTPUT_INFO* info)
{
  g_asked.refused = handedBytes(info->func_get_video(1, 0x41424752)); // "RGBA"
  g_asked.plain = handedBytes(info->func_get_video(2, 0));
  return true;
}
} // namespace

TEST(ExternalOutputFile, ARefusedFormatHandsOverZerosAndTheExportGoesOn)
{
  SharedBuffers buffers;
  OUTPUT_PLUGIN_TABLE table{1, L"Format Probe", L"Probe (*.probe)\0*.probe\0", L"", &askTwoFormats, nullptr, nullptr};
  ExternalOutputPlugin writer(&table);
  const Plugin::OutputScene s = scene(8, 4, 9);
  ToneSource source(s);
  Plugin::OutputReadAhead readAhead;
  readAhead.source = &source;
  g_asked = {};
  {
    ExternalOutputFile job(L"/nonexistent/out.probe", true, s, readAhead, writer);
    EXPECT_NO_THROW(EXPECT_TRUE(job.save()));
  }
  readAhead.video.clear();
  readAhead.source = nullptr;
  ASSERT_EQ(g_asked.refused.size(), std::size_t(24 * 4)); // 8 x 3 bytes, rows of 24 bytes
  EXPECT_TRUE(std::all_of(g_asked.refused.begin(), g_asked.refused.end(), [](std::uint8_t b) { return b == 0; }));
  ASSERT_EQ(g_asked.plain.size(), std::size_t(24 * 4));
  EXPECT_FALSE(std::all_of(g_asked.plain.begin(), g_asked.plain.end(), [](std::uint8_t b) { return b == 0; }));
}
