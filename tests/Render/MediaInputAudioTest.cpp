// The sound of the movie and audio file inputs in a frame's mix: files made by ffmpeg, read
// through the audio cache at the object's play position and speed, compared with ffmpeg's own
// decode of the same files.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "Effect/Input/MediaInputs.h"
#include "MediaTestSupport.h"

namespace {

// Left and right differ, so a swapped or doubled channel shows.
const char* const kTone = "'aevalsrc=0.5*sin(2*PI*440*t)|0.25*sin(2*PI*660*t):s=48000:d=2'";

class MediaInputAudio : public AudioTest::AudioFixture {
protected:
  void SetUp() override
  {
    AudioFixture::SetUp();
    services = std::make_unique<MediaTest::Services>();
  }
  void TearDown() override
  {
    services.reset();
    AudioFixture::TearDown();
  }

  // Sample i of the file as ffmpeg decodes it (s16, two channels).
  struct Reference {
    std::string s16;
    float at(std::size_t i, int channel) const
    {
      const std::size_t at = (i * 2 + std::size_t(channel)) * 2;
      if (at + 2 > s16.size())
        return 0.0f;
      std::int16_t v;
      std::memcpy(&v, s16.data() + at, 2);
      return float(v) / 32768.0f;
    }
  };

  std::unique_ptr<MediaTest::Services> services;
};

} // namespace

TEST_F(MediaInputAudio, FileSoundIsReadAtThePlayPositionAndSpeed)
{
  const auto files =
      MediaTest::ffmpegFiles(std::string("-f lavfi -i color=c=0x3366CC:size=64x48:rate=30 -f lavfi -i ") + kTone,
                             {{"tone.wav", "-map 1:a -c:a pcm_s16le"},
                              {"tone-movie.avi", "-map 0:v -map 1:a -t 2 -c:v mjpeg -c:a pcm_s16le"}});
  const Reference wav{MediaTest::ffmpegAudio(files[0], 2)};
  const Reference avi{MediaTest::ffmpegAudio(files[1], 2)};
  ASSERT_EQ(wav.s16.size(), 96000u * 4);

  struct Case {
    const char* what;
    const wchar_t* effect;
    const Reference* reference;
    int start, frame;
    std::function<void(Edit::Object&)> adjust;
    // Output sample i against the reference: first + i at speed 1, the mean of the two
    // source samples first + 2i and first + 2i + 1 at speed 200; -1: silence.
    std::int64_t first;
    bool doubleSpeed = false;
  };
  auto audioItems = [](Edit::Object& o) -> Effect::AudioLoad& { return dynamic_cast<Effect::AudioLoad&>(*o.chain[0]); };
  const std::vector<Case> cases = {
      {"音声ファイル from its start", L"音声ファイル", &wav, 0, 15, nullptr, 24000},
      {"an object starting later reads from its own start", L"音声ファイル", &wav, 10, 25, nullptr, 24000},
      // Only the first point: a second point would end the play range.
      {"再生位置 1 s", L"音声ファイル", &wav, 0, 15,
       [&](Edit::Object& o) { audioItems(o).playPosition.setValue(1.0, 0); }, 72000},
      {"再生速度 200 averages source pairs", L"音声ファイル", &wav, 0, 15,
       [&](Edit::Object& o) { set(audioItems(o).speed, 200.0); }, 48000, true},
      {"past the file's end is silent", L"音声ファイル", &wav, 0, 70, nullptr, -1},
      {"動画ファイル with sound", L"動画ファイル", &avi, 0, 15, nullptr, 24000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene->clearLayers();
    auto object = place(c.effect, 0, c.start, c.start + 99);
    const std::filesystem::path& file = c.reference == &wav ? files[0] : files[1];
    if (auto* movie = dynamic_cast<Effect::MovieLoad*>(object->chain.at(0).get()))
      movie->file.path = MediaTest::wide(file);
    else
      audioItems(*object).file.path = MediaTest::wide(file);
    if (c.adjust)
      c.adjust(*object);
    scene->updateLayers();
    const auto buffer = mix(c.frame);
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->samples(), 1600u);
    int wrong = 0;
    float worst = 0.0f;
    for (std::uint32_t i = 0; i < 1600; ++i) {
      for (int ch = 0; ch < 2; ++ch) {
        float expected = 0.0f;
        if (c.first >= 0 && c.doubleSpeed)
          expected = (c.reference->at(std::size_t(c.first + 2 * i), ch) +
                      c.reference->at(std::size_t(c.first + 2 * i + 1), ch)) /
                     2.0f;
        else if (c.first >= 0)
          expected = c.reference->at(std::size_t(c.first + i), ch);
        const float d = std::abs(buffer->channel(ch)[i] - expected);
        worst = std::max(worst, d);
        wrong += d > 1e-6f;
      }
    }
    EXPECT_EQ(wrong, 0) << "worst difference " << worst;
    // The tone is really there (a reference of zeros would pass the comparison).
    if (c.first >= 0) {
      EXPECT_GT(std::abs(buffer->channel(0)[100]) + std::abs(buffer->channel(0)[500]), 0.05f);
    }
  }
}
