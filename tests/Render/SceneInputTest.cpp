// The scene input shows another scene of the project, picture and sound, at its play position; a
// scene reached inside its own render shows nothing there and says so once. The audio-buffer
// input takes over the sound mixed before it.
#include <future>
#include <map>

#include "AudioTestSupport.h"
#include "Cache/CacheService.h"
#include "Edit/EditService.h"
#include "Edit/Project.h"
#include "Effect/Input/BufferInputs.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Input/WaveImageInput.h"
#include "Effect/Output/OutputEffects.h"
#include "Event/EventService.h"
#include "LogCapture.h"
#include "Media/Audio/AudioBuffer.h"
#include "MediaTestSupport.h"
#include "Render/RenderService.h"
#include "RenderTestSupport.h"
#include "Undo/UndoService.h"

using AudioTest::ramp;
using RenderTest::kBlack;
using RenderTest::kGreen;
using RenderTest::kRed;
using RenderTest::near;
using RenderTest::Pixel;

namespace {

class SceneInput : public AudioTest::AudioFixture {
protected:
  void SetUp() override
  {
    AudioFixture::SetUp();
    Event::EventService::acquire();
    Undo::UndoService::acquire();
    edit = &Edit::EditService::acquire();
    Render::RenderService::acquire();
    services = std::make_unique<MediaTest::Services>();
    scene->videoRate = 30;
    scene->videoScale = 1;
  }
  void TearDown() override
  {
    services.reset();
    Render::RenderService::release();
    Edit::EditService::release();
    Undo::UndoService::release();
    Event::EventService::release();
    AudioFixture::TearDown();
  }
  // A scene of the project, 320 x 240 at 30 frames a second and 48 kHz.
  std::shared_ptr<Edit::Scene> projectScene(int id)
  {
    auto made = edit->getProject().getOrCreateScene(id);
    made->width = 320;
    made->height = 240;
    made->videoRate = 30;
    made->videoScale = 1;
    made->audioRate = 48000;
    return made;
  }
  // An object in a scene; the scene's layers are brought up to date.
  static std::shared_ptr<Edit::Object> add(Edit::Scene& in, const wchar_t* name, int layer, int start = 0, int end = 99)
  {
    auto object = in.createLayerObject(name, layer, start, end);
    EXPECT_TRUE(object) << "no object of the effect";
    in.updateLayers();
    return object;
  }
  static std::shared_ptr<Edit::Object> showing(Edit::Scene& in, int layer, int id, double dx = 0)
  {
    auto object = add(in, L"シーン", layer);
    dynamic_cast<Effect::SceneLoad&>(*object->chain.at(0)).scene.value = id;
    set(dynamic_cast<Effect::BasicOutput&>(*object->chain.at(1)).x, dx);
    return object;
  }
  static std::shared_ptr<Edit::Object> solidIn(Edit::Scene& in, int layer, Pixel colour, int start = 0, int end = 99)
  {
    auto object = add(in, L"単色テスト", layer, start, end);
    input(*object).width = input(*object).height = 40;
    input(*object).color = colour;
    return object;
  }
  // A frame of a project scene rendered by the render service's worker, as the preview does;
  // a render that does not end within a minute fails the test.
  RenderTest::Frame renderScene(const std::shared_ptr<Edit::Scene>& which, int frame)
  {
    Render::RenderVideoWorker& video = Render::RenderService::Get()->getVideoWorker();
    auto done = std::async(std::launch::async, [&] {
      std::shared_ptr<Media::ImageBuffer> image;
      video.renderSceneImage(which, frame, [&image](std::shared_ptr<Media::ImageBuffer> made) { image = made; });
      video.objectThread().waitTasks();
      return image;
    });
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "the render does not end";
      std::abort(); // the render thread cannot be taken back
    }
    auto image = done.get();
    if (!image) {
      ADD_FAILURE() << "no image";
      return {};
    }
    return RenderTest::decode(image);
  }
  // The sound of a project scene's frame rendered by the render service's audio worker.
  std::shared_ptr<Render::RenderAudioWorker::RenderingBuffer> sceneSound(const std::shared_ptr<Edit::Scene>& which,
                                                                         int frame)
  {
    auto buffer = std::dynamic_pointer_cast<Render::RenderAudioWorker::RenderingBuffer>(
        Render::RenderService::Get()->getAudioWorker().renderSceneAudio(which, frame));
    if (!buffer || !buffer->done.wait(60000)) {
      ADD_FAILURE() << "the sound does not end";
      std::abort();
    }
    return buffer;
  }
  // The warnings of a scene met inside its own render, each placed in the render section.
  static int recursionWarnings(const TestSupport::LogCapture& log)
  {
    int n = 0;
    for (const auto& line : log.at("WARN"))
      if (line.text.rfind("recursive scene.", 0) == 0) {
        EXPECT_EQ(line.place, "Render::RenderWorkerBase::RenderSection::RenderSection") << line.text;
        ++n;
      }
    return n;
  }

  Edit::EditService* edit = nullptr;
  std::unique_ptr<MediaTest::Services> services;
};

} // namespace

TEST_F(SceneInput, ShowsTheSceneFrameAtItsPlayPosition)
{
  auto nested = projectScene(2);
  nested->background = {0, 0, 1, 1};
  solidIn(*nested, 0, kRed, 0, 4);
  solidIn(*nested, 0, kGreen, 5, 9);
  auto object = showing(*scene, 0, 2);
  object->startFrame = 10; // the scene starts with the object
  object->endFrame = 99;
  scene->updateLayers();
  auto& input = dynamic_cast<Effect::SceneLoad&>(*object->chain.at(0));

  const Pixel blue{0, 0, 1, 1};
  struct Case {
    int frame;
    Pixel centre;
  } cases[] = {{11, kRed}, {16, kGreen}};
  for (const Case& c : cases) {
    const auto image = render(c.frame);
    EXPECT_TRUE(near(image.at(960, 540), c.centre)) << c.frame;
    EXPECT_TRUE(near(image.at(960 + 100, 540), blue)) << c.frame;         // the scene's background
    EXPECT_TRUE(near(image.at(960 + 100, 540 + 121), kBlack)) << c.frame; // beside the scene
  }
  // At half speed frame 16 of the object shows scene frame 3.
  set(input.speed, 50);
  EXPECT_TRUE(near(render(16).at(960, 540), kRed));
  // No scene, or one the project does not hold: nothing.
  for (int id : {0, 9}) {
    input.scene.value = id;
    EXPECT_TRUE(near(render(11).at(960, 540), kBlack)) << id;
  }
  input.scene.value = 2;
  nested->name = L"タイトル";
  EXPECT_EQ(input.getDisplayName(), L"タイトル");
  nested->name.clear();
  EXPECT_EQ(input.getDisplayName(), L"シーン");
}

TEST_F(SceneInput, ASceneInsideItsOwnRenderShowsNothingThereAndWarnsOnce)
{
  struct Case {
    const char* what;
    int top;                                         // the scene rendered
    std::vector<std::tuple<int, int, double>> links; // scene, shown scene, x of the shown one
    std::vector<std::pair<int, Pixel>> solids;       // scene, colour of a square at its centre
  } cases[] = {
      {"itself", 3, {{3, 3, 100}}, {{3, kRed}}},
      {"through another", 4, {{4, 5, 0}, {5, 4, 100}}, {{5, kGreen}}},
      // The inner scene shows itself at the frame the outer one asks for.
      {"inside a shown scene", 6, {{6, 7, 0}, {7, 7, 100}}, {{7, kRed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSupport::LogCapture log;
    std::map<int, std::shared_ptr<Edit::Scene>> scenes;
    for (const auto& [id, shown, dx] : c.links)
      scenes.emplace(id, projectScene(id));
    for (const auto& [id, colour] : c.solids)
      solidIn(*scenes.at(id), 0, colour);
    for (const auto& [id, shown, dx] : c.links)
      showing(*scenes.at(id), 1, shown, dx);
    const Pixel colour = c.solids.front().second;
    for (int frame : {0, 1}) {
      const auto image = renderScene(scenes.at(c.top), frame);
      ASSERT_EQ(image.width, 320);
      EXPECT_TRUE(near(image.at(160, 120), colour)) << frame;
      EXPECT_TRUE(near(image.at(260, 120), kBlack)) << frame; // where the scene would show itself
    }
    EXPECT_EQ(recursionWarnings(log), 1);
    // The sound of the same scenes ends too.
    EXPECT_EQ(sceneSound(scenes.at(c.top), 0)->samples(), 1600u);
  }
}

TEST_F(SceneInput, SoundOfTheShownScene)
{
  auto nested = projectScene(8);
  auto voice = add(*nested, L"音声テスト", 0, 0, 89);
  toneInput(*voice).useRamp = true;
  toneInput(*voice).level = 1.0f;
  scene->audioRate = 48000;
  auto object = showing(*scene, 0, 8);
  object->startFrame = 30;
  scene->updateLayers();
  // Frame 33 of the outer scene is frame 3 of the shown one: samples 4800 on.
  const auto sound = mix(33);
  ASSERT_TRUE(sound);
  ASSERT_EQ(sound->samples(), 1600u);
  std::uint32_t wrong = 0;
  for (std::uint32_t i = 0; i < 1600; ++i)
    wrong += sound->channel(0)[i] != ramp(4800 + i) || sound->channel(1)[i] != ramp(4800 + i);
  EXPECT_EQ(wrong, 0u);

  // A scene that shows itself: its own sound once, none from the shown copy.
  auto self = projectScene(10);
  auto tone10 = add(*self, L"音声テスト", 0, 0, 89);
  toneInput(*tone10).useRamp = true;
  toneInput(*tone10).level = 1.0f;
  showing(*self, 1, 10);
  TestSupport::LogCapture log;
  const auto own = sceneSound(self, 3);
  EXPECT_EQ(own->channel(0)[0], ramp(4800));
  EXPECT_EQ(recursionWarnings(log), 1);
}

TEST_F(SceneInput, AudioBufferTakesOverTheSoundMixedBeforeIt)
{
  for (bool clear : {true, false}) {
    scene->clearLayers();
    toneInput(*tone(0, 1.0f)).useRamp = true;
    auto taken = place(L"オーディオバッファ", 1);
    dynamic_cast<Effect::AudioBufferLoad&>(*taken->chain.at(0)).clearBuffer.value = clear;
    set(dynamic_cast<Effect::AudioOutput&>(*taken->chain.at(1)).volume, 50);
    const auto sound = mix(0);
    ASSERT_TRUE(sound);
    // Cleared: only this object's half-volume copy; kept: the tone and the copy.
    const float gain = clear ? 0.5f : 1.5f;
    for (std::uint32_t i : {0u, 800u, 1599u})
      EXPECT_NEAR(sound->channel(0)[i], gain * ramp(i), 1e-6) << clear << " " << i;
  }
}

TEST_F(SceneInput, WaveformOfTheScenesOwnSound)
{
  auto own = projectScene(11);
  toneInput(*add(*own, L"音声テスト", 0)).level = 0.45f; // L + R = 0.9: rows 11 and 12 of 16
  auto object = add(*own, L"音声波形表示", 1);
  auto& wave = dynamic_cast<Effect::WaveImageInput&>(*object->chain.at(0));
  EXPECT_EQ(wave.getDisplayName(), L"音声波形表示");
  set(wave.width, 32);
  set(wave.height, 16);
  // The 32 x 16 image at the scene's centre: its pixel (x, y) is (144 + x, 112 + y).
  const auto image = renderScene(own, 2);
  for (int x : {0, 17, 31}) {
    EXPECT_TRUE(near(image.at(144 + x, 115), {1, 1, 1, 1})) << x;
    EXPECT_TRUE(near(image.at(144 + x, 116), {1, 1, 1, 1})) << x;
    EXPECT_TRUE(near(image.at(144 + x, 114), kBlack)) << x;
    EXPECT_TRUE(near(image.at(144 + x, 120), kBlack)) << x;
  }
  // A silent scene: the middle line.
  own->clearLayers();
  object = add(*own, L"音声波形表示", 1);
  auto& quiet = dynamic_cast<Effect::WaveImageInput&>(*object->chain.at(0));
  set(quiet.width, 32);
  set(quiet.height, 16);
  const auto silent = renderScene(own, 2);
  EXPECT_TRUE(near(silent.at(150, 118), {1, 1, 1, 1}));
  EXPECT_TRUE(near(silent.at(150, 119), {1, 1, 1, 1}));
  EXPECT_TRUE(near(silent.at(150, 117), kBlack));
}
