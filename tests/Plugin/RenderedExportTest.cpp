// Export through the real render workers: a scene whose frames show their number as a colour and
// whose sound tells its sample number, written as AVI or MP4 and read back by ffmpeg.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "Dialog/AnswerSeam.h"
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Effect/EffectClass.h"
#include "Effect/EffectService.h"
#include "ExportTestSupport.h"
#include "GpuTestSupport.h"
#include "Media/Audio/AudioBuffer.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/PixelFormat.h"
#include "MediaTestSupport.h"
#include "Platform/UserFolders.h"
#include "Plugin/File/AviFileSave.h"
#include "Plugin/File/AviFileSaveFile.h"
#include "Plugin/Host/ExternalOutputPlugin.h"
#include "Plugin/RenderWorkerSource.h"
#include "Render/AudioObjectContext.h"
#include "Render/ObjectContext.h"
#include "Render/RenderAudioWorker.h"
#include "Render/RenderVideoWorker.h"
#include "Setting/SettingService.h"
#include "System/Text.h"
#include "TestSupport.h"

namespace {

using namespace ExportTest;

// Frame n in one colour: red 40 + 5n, green 200 - 4n, blue 96 (of 255), opaque.
class FrameColourInput : public Effect::EffectClass<FrameColourInput> {
public:
  FrameColourInput() : EffectClass(L"番号テスト", Effect::EffectType::Input, Effect::MediaType::Video) {}
  Effect::VideoImage inputVideo(Render::ObjectContext& context) override
  {
    if (onFrame)
      onFrame(context.frame);
    auto image = std::make_shared<Media::ResourceBuffer>(std::uint32_t(context.scene->width),
                                                         std::uint32_t(context.scene->height));
    const auto c = colour(context.frame);
    const float rgba[4] = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f};
    image->clear(rgba);
    return image;
  }
  static std::array<int, 3> colour(int frame) { return {40 + 5 * frame, 200 - 4 * frame, 96}; }
  // Runs on the render thread as a frame is drawn.
  static inline std::function<void(int frame)> onFrame;
};

// Scene sample n as a sawtooth of whole 16-bit steps, the right channel mirrored, so the export's
// samples can be checked exactly: left (n mod 200 - 100) x 128 / 32768.
class SampleNumberInput : public Effect::EffectClass<SampleNumberInput> {
public:
  SampleNumberInput() : EffectClass(L"音声番号テスト", Effect::EffectType::Input, Effect::MediaType::Audio) {}
  Effect::AudioSamples inputAudio(Render::AudioObjectContext& context) override
  {
    auto samples = std::make_shared<Media::AudioBuffer>(std::uint32_t(context.sampleCount), 2);
    for (std::int32_t i = 0; i < context.sampleCount; ++i) {
      const float v = float(left(context.firstSample + i)) / 32768.0f;
      samples->channel(0)[i] = v;
      samples->channel(1)[i] = -v;
    }
    return samples;
  }
  static int left(std::int64_t n) { return int(n % 200 - 100) * 128; }
};

struct RenderedExport : ::testing::Test {
  SharedBuffers buffers;
  Dialog::AnswerSeam boxes;
  TestSupport::TempDir dir{"tavrin2-rendered"};
  std::unique_ptr<Edit::EditService> edit;
  std::unique_ptr<Render::RenderVideoWorker> worker;
  std::unique_ptr<Render::RenderAudioWorker> audio;
  Plugin::OutputScene s;

  void SetUp() override
  {
    Setting::SettingService::acquire();
    GpuTest::service();
    Effect::EffectService::acquire().registerEffect<FrameColourInput>();
    Effect::EffectService::acquire().registerEffect<SampleNumberInput>();
    edit = std::make_unique<Edit::EditService>(nullptr, nullptr);
    Edit::Scene& scene = *edit->getCurrentScene();
    scene.width = 64;
    scene.height = 36;
    scene.videoRate = 30000;
    scene.videoScale = 1001;
    scene.audioRate = 48000;
    scene.createLayerObject(L"番号テスト", 0, 0, 29);
    scene.createLayerObject(L"音声番号テスト", 1, 0, 29);
    scene.updateLayers();
    s = Plugin::OutputScene::from(scene);
    worker = std::make_unique<Render::RenderVideoWorker>(GpuTest::service(), edit.get());
    audio = std::make_unique<Render::RenderAudioWorker>(edit.get());
  }
  void TearDown() override
  {
    audio.reset();
    worker.reset();
    edit.reset();
    Effect::EffectService::release();
    Setting::SettingService::release();
  }

  // The render workers' frames, always as images of rows (never bitmaps): the writer converts them.
  struct RowsSource : Plugin::OutputRenderSource {
    Plugin::RenderWorkerSource& inner;
    explicit RowsSource(Plugin::RenderWorkerSource& source) : inner(source) {}
    void requestVideo(std::int32_t frame, std::uint32_t format, bool straight, VideoStore store) override
    {
      inner.requestVideo(frame, format, straight, std::move(store));
    }
    void waitVideo() override { inner.waitVideo(); }
    void requestAudio(std::int32_t frame, AudioStore store) override { inner.requestAudio(frame, std::move(store)); }
    void waitAudio() override { inner.waitAudio(); }
  };

  // The export of the scene with the video type (read-ahead depth 4).
  std::filesystem::path save(const wchar_t* type, bool rowsOnly = false)
  {
    Plugin::OutputReadAhead readAhead;
    Plugin::RenderWorkerSource source(worker.get(), audio.get());
    RowsSource rows(source);
    readAhead.source = rowsOnly ? static_cast<Plugin::OutputRenderSource*>(&rows) : &source;
    Plugin::AviFileSave writer;
    writer.VideoType = type;
    const auto file = dir / "rendered.avi";
    Plugin::AviFileSaveFile job(file.wstring(), true, s, readAhead, writer);
    job.setVideoReadAhead(4);
    EXPECT_TRUE(job.save());
    readAhead.video.clear();
    readAhead.audio.clear();
    return file;
  }

  // The render of every frame in the format, as ffmpeg's raw output lays it out.
  std::vector<std::uint8_t> rendered(std::uint32_t format)
  {
    std::vector<std::uint8_t> all;
    std::mutex mutex;
    for (int f = 0; f < 30; ++f)
      worker->requestRenderingFrame(Render::RenderTaskType::OneOff, f,
                                    [&](std::int32_t, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
                                      const auto raw = rawFrame(*buffer.convertToImage(format, true));
                                      std::lock_guard lock(mutex);
                                      all.insert(all.end(), raw.begin(), raw.end());
                                    });
    worker->taskThread().waitTasks();
    return all;
  }
};

TEST_F(RenderedExport, RgbFramesAndSoundAreTheScenesRender)
{
  ASSERT_EQ(s.lastFrame, 29);
  const std::vector<std::uint8_t> rgb = rendered(Media::FORMAT_B8G8R8X8_UNORM);
  ASSERT_EQ(rgb.size(), 30u * 64 * 36 * 3);
  for (int f = 0; f < 30; f += 7) {
    const auto c = FrameColourInput::colour(f);
    const std::uint8_t* p = &rgb[std::size_t(f) * 64 * 36 * 3 + (18 * 64 + 32) * 3];
    EXPECT_NEAR(p[2], c[0], 1) << f;
    EXPECT_NEAR(p[1], c[1], 1) << f;
    EXPECT_NEAR(p[0], c[2], 1) << f;
  }
  const auto file = save(L"RGB24bit");
  const auto streams = probe(file);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].at("nb_read_frames"), "30");
  EXPECT_EQ(streams[0].at("pix_fmt"), "bgr24");
  EXPECT_EQ(streams[0].at("r_frame_rate"), "30000/1001");
  EXPECT_EQ(streams[1].at("codec_name"), "pcm_s16le");
  EXPECT_EQ(streams[1].at("channels"), "2");
  const Decoded decoded = decode(file, "bgr24", "s16le");
  EXPECT_TRUE(decoded.video == rgb) << "frames differ from the render";
  // Frames of 1601 or 1602 samples, 48048 in all, every one the scene's.
  std::vector<std::uint8_t> sound;
  for (std::int64_t n = 0; n < 48048; ++n)
    for (const int v : {SampleNumberInput::left(n), -SampleNumberInput::left(n)}) {
      sound.push_back(std::uint8_t(v & 0xFF));
      sound.push_back(std::uint8_t((v >> 8) & 0xFF));
    }
  ASSERT_EQ(decoded.audio.size(), sound.size());
  std::size_t firstWrong = 0;
  while (firstWrong < sound.size() && decoded.audio[firstWrong] == sound[firstWrong])
    ++firstWrong;
  EXPECT_EQ(firstWrong, sound.size()) << "first wrong sample " << firstWrong / 4;
}

TEST_F(RenderedExport, Yuy2FramesDecodeToTheRenderWithinTwo)
{
  const std::vector<std::uint8_t> rgb = rendered(Media::FORMAT_B8G8R8X8_UNORM);
  const Decoded decoded = decode(save(L"YUY2"), "bgr24", "");
  ASSERT_EQ(decoded.video.size(), rgb.size());
  int worst = 0;
  for (std::size_t i = 0; i < rgb.size(); ++i)
    worst = std::max(worst, std::abs(int(decoded.video[i]) - int(rgb[i])));
  EXPECT_LE(worst, 2);
}

// The export reads each frame while the next renders; the file is the one written a frame at a
// time, byte for byte.
TEST_F(RenderedExport, FramesInFlightWriteTheFileOfOneFrameAtATime)
{
  worker->overlapFrames = false;
  const std::string single = TestSupport::readFile(save(L"RGB24bit"));
  EXPECT_EQ(worker->overlappedFrames.load(), 0u);
  worker->overlapFrames = true;
  const std::string overlapped = TestSupport::readFile(save(L"RGB24bit"));
  EXPECT_GT(worker->overlappedFrames.load(), 0u);
  ASSERT_GT(single.size(), 30u * 64 * 36 * 3);
  EXPECT_TRUE(single == overlapped);
}

// Frames come as the bytes of their bitmaps, converted straight from the read-back: the file is
// the one written from images of rows, byte for byte (rows of 65 pixels end in padding).
TEST_F(RenderedExport, BitmapsFromTheReadBackWriteTheFileOfConvertedRows)
{
  edit->getCurrentScene()->width = 65;
  s = Plugin::OutputScene::from(*edit->getCurrentScene());
  for (const wchar_t* type : {L"RGB24bit", L"RGBA32bit"}) {
    const std::string rows = TestSupport::readFile(save(type, true));
    const std::string bitmaps = TestSupport::readFile(save(type));
    ASSERT_GT(rows.size(), 30u * 65 * 36 * 3);
    EXPECT_TRUE(rows == bitmaps) << System::wideToUtf8(type);
  }
}

// Cancelled while the writer waits for frame 5, with frames 6 to 9 asked for ahead: those are
// dropped unrendered, and the file holds the five frames the footer counted, with their sound.
TEST_F(RenderedExport, ACancelledMp4DropsTheFramesAheadAndKeepsEveryFrameCounted)
{
  worker->overlapFrames = false; // frame 4 reaches the writer before frame 5 is drawn
  Media::SharedRawAudioBuffer sharedAudio;
  Media::SharedRawAudioBuffer::publish(&sharedAudio);
  Plugin::OutputReadAhead readAhead;
  Plugin::RenderWorkerSource source(worker.get(), audio.get());
  readAhead.source = &source;
  Plugin::ExternalOutputPlugin mp4(
      MediaTest::wide(std::filesystem::path(Platform::executablePath()).parent_path() / "Plugin" / "mp4.tvo2"));
  const auto file = dir / "cancel.mp4";
  std::set<int> drawn;
  {
    Plugin::ExternalOutputFile job(file.wstring(), true, s, readAhead, mp4);
    std::mutex mutex;
    FrameColourInput::onFrame = [&](int frame) {
      {
        std::lock_guard lock(mutex);
        drawn.insert(frame);
      }
      if (frame != 5)
        return;
      // The writer asks for frame 5 and the four after it (its read-ahead is 8).
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!readAhead.video.isPending(9) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_TRUE(readAhead.video.isPending(9));
      job.requestCancel();
    };
    EXPECT_TRUE(job.save());
    worker->taskThread().waitTasks();
    FrameColourInput::onFrame = nullptr;
    EXPECT_EQ(job.framesDone.load(), 5u);
  }
  readAhead.video.clear();
  readAhead.audio.clear();
  Media::SharedRawAudioBuffer::publish(nullptr);
  EXPECT_EQ(drawn, (std::set<int>{0, 1, 2, 3, 4, 5}));

  const auto streams = probe(file);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].at("nb_read_frames"), "5");
  const Decoded decoded = decode(file, "bgr24", "s16le");
  EXPECT_EQ(decoded.video.size(), 5u * 64 * 36 * 3);
  // The sound of five frames; the last AAC frame is whole in the decode.
  const std::size_t samples = decoded.audio.size() / 4;
  EXPECT_GE(samples, std::size_t(Plugin::frameToSample(5, s)));
  EXPECT_LT(samples, std::size_t(Plugin::frameToSample(5, s)) + 1024);
}

} // namespace
