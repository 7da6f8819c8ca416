// The timing of the movie and audio inputs on real files: the source time of each frame for
// pictures and sound at 30 and 30000/1001 frames a second, speed, loop and reverse play, the edits
// that fit the object to its media or keep the media in place, and the track item.
#include <gtest/gtest.h>

#include <cmath>

#include "Cache/CacheService.h"
#include "Dialog/AnswerSeam.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectService.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Item/EffectEvent.h"
#include "Effect/Movement/Movements.h"
#include "Event/EventService.h"
#include "EventLoop.h"
#include "Media/Audio/AudioBuffer.h"
#include "MediaTestSupport.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputPlugin.h"
#include "Plugin/InputService.h"
#include "Render/ObjectContext.h"
#include "Setting/SettingService.h"
#include "TestSupport.h"
#include "Undo/UndoService.h"

using namespace MediaTest;
using Effect::EffectEvent;

namespace {
// A reader of ".mtk" files of the given track count (multi-track information present).
class TrackReader : public Plugin::InputPlugin {
public:
  TrackReader() : InputPlugin(L"Track Reader", Plugin::makeInputFilter({L"Mtk (*.mtk)", L"*.mtk"}), L"", 3) {}
  std::shared_ptr<Plugin::InputFile> open(const std::wstring& name, std::int32_t) override
  {
    auto file = std::make_shared<Plugin::InputFile>();
    file->flags = Plugin::InputFile::kVideo | Plugin::InputFile::kAudio;
    if (name.find(L"multi") != std::wstring::npos) {
      file->flags |= Plugin::InputFile::kMultiTrack;
      file->videoTrackCount = 1;
      file->audioTrackCount = 3;
    }
    file->videoFrameCount = 300;
    file->rate = 30;
    file->scale = 1;
    file->audioSampleRate = 48000;
    file->audioSampleCount = 480000;
    return file;
  }
};

class MediaTiming : public ::testing::Test {
protected:
  void SetUp() override
  {
    Setting::SettingService::acquire();
    Event::EventService::acquire();
    Undo::UndoService::acquire();
    edit = &Edit::EditService::acquire();
    services = std::make_unique<Services>();
    services->input().registerPlugin("class TrackReader", [] { return std::make_shared<TrackReader>(); });
    services->input().updateExtTypeList();
    Effect::EffectService::acquire();
  }
  void TearDown() override
  {
    Effect::EffectService::release();
    services.reset();
    Edit::EditService::release();
    Undo::UndoService::release();
    Event::EventService::release();
    Setting::SettingService::release();
  }

  Edit::Scene& scene() { return *edit->getCurrentScene(); }

  // A raw AVI of `frames` frames at rate / scale, with a second of 48 kHz sound per 30 frames
  // whose left sample n is n / 2^20 (a ramp that tells where a read starts).
  std::wstring movie(const char* name, int frames, std::uint32_t rate = 30, std::uint32_t scale = 1)
  {
    AviSpec spec;
    for (int k = 0; k < frames; ++k) {
      spec.frames.push_back(std::string(8 * 4 * 3, char(k)));
    }
    spec.rate = rate;
    spec.scale = scale;
    const std::uint32_t samples = std::uint32_t(std::llround(double(frames) * scale / rate * 48000));
    std::string pcm;
    for (std::uint32_t i = 0; i < samples; ++i) {
      put16(pcm, std::uint16_t(i >> 5));
      put16(pcm, 0);
    }
    spec.audioFormat = waveFormat(1, 2, 48000, 16);
    spec.audioRate = 48000 * 4;
    spec.audioScale = 4;
    spec.audioSampleSize = 4;
    spec.audioLength = samples;
    for (std::size_t at = 0; at < pcm.size(); at += 48000 * 4) {
      spec.audioChunks.push_back(pcm.substr(at, 48000 * 4));
    }
    TestSupport::writeFile(dir / name, buildAvi(spec));
    return wide(dir / name);
  }

  // An object of the movie input over frames start..end with the file given as a drop.
  std::shared_ptr<Edit::Object> dropped(const std::wstring& path, int start = 0, int end = 9,
                                        const wchar_t* effect = L"動画ファイル")
  {
    std::shared_ptr<Edit::Object> object;
    {
      Edit::UpdateSection section(*edit);
      object = scene().createLayerObject(effect, 0, start, end);
      scene().updateLayers();
      EffectEvent event;
      event.code = Effect::kFileDropped;
      event.section = &section;
      event.object = object.get();
      event.effect = object->chain.at(0);
      event.argument.pointer = const_cast<wchar_t*>(path.c_str());
      event.effect->itemEvent(event);
    }
    return object;
  }

  bool send(const std::shared_ptr<Edit::Object>& object, int code, EffectEvent::Argument argument)
  {
    Edit::UpdateSection section(*edit);
    EffectEvent event;
    event.code = code;
    event.section = &section;
    event.object = object.get();
    event.effect = object->chain.at(0);
    event.argument = argument;
    return event.effect->itemEvent(event);
  }
  bool itemChanged(const std::shared_ptr<Edit::Object>& object, Effect::EffectItem& item)
  {
    EffectEvent::Argument a;
    a.pointer = &item;
    return send(object, Effect::kItemChanged, a);
  }

  Render::ObjectContext at(const std::shared_ptr<Edit::Object>& object, double frame)
  {
    Render::ObjectContext context;
    context.scene = &scene();
    context.frame = int(std::floor(frame));
    context.time = frame;
    context.setCurrent(object);
    return context;
  }

  static Effect::MovieLoad& movieOf(const std::shared_ptr<Edit::Object>& object)
  {
    return dynamic_cast<Effect::MovieLoad&>(*object->chain.at(0));
  }
  static void setAll(Effect::EffectItemNumber& item, double value)
  {
    for (int i = 0; i < item.pointCount(); ++i) {
      item.setValue(value, i);
    }
  }

  Dialog::AnswerSeam boxes;
  Edit::EditService* edit = nullptr;
  std::unique_ptr<Services> services;
  TestSupport::TempDir dir;
};
} // namespace

TEST_F(MediaTiming, ADroppedMovieFitsItsObjectAndPlaysEachFrameOnce)
{
  for (const auto& [rate, scale] : {std::pair{30u, 1u}, std::pair{30000u, 1001u}}) {
    scene().videoRate = int(rate);
    scene().videoScale = int(scale);
    scene().audioRate = 48000;
    const auto path = movie(rate == 30 ? "a30.avi" : "a2997.avi", 45, rate, scale);
    auto object = dropped(path, 0, 9);
    Effect::MovieLoad& in = movieOf(object);
    const double duration = 45.0 * scale / rate;
    // The range becomes the whole file and the object its length.
    EXPECT_EQ(in.playPosition.valueAt(0), 0.0);
    EXPECT_NEAR(in.playPosition.valueAt(1), duration, 0.001);
    EXPECT_EQ(object->endFrame - object->startFrame + 1, 45);
    EXPECT_EQ(in.withAudio.value, 1);
    // Frame k of the object shows frame k of the file; sound starts where the picture does.
    for (int k : {0, 1, 29, 44}) {
      auto context = at(object, k);
      EXPECT_NEAR(in.getVideoTime(context), double(k) * scale / rate, 1e-9);
      EXPECT_EQ(services->caches().getImageCache().getFrameImage(path, 0, in.getVideoTime(context))->row(0)[0], k);
      auto sound = in.readFrameAudio(context);
      ASSERT_TRUE(sound) << k;
      const auto range = context.getAudioSampleRange();
      EXPECT_EQ(sound->samples(), std::uint32_t(range.sampleCount));
      // The ramp's value at the first sample of the frame (48 kHz source, 48 kHz scene).
      EXPECT_NEAR(sound->channel(0)[0], float(range.sampleOffset >> 5) / 32768.0f, 1e-6) << k;
    }
    // Past the end pictures hold the last frame and sound stops.
    auto beyond = at(object, 60);
    EXPECT_NEAR(in.getVideoTime(beyond), duration, 1e-9);
    EXPECT_GE(in.getAudioTime(beyond), duration);
    EXPECT_FALSE(in.readFrameAudio(beyond));
    Edit::UpdateSection section(*edit);
    scene().clearLayers();
  }
}

TEST_F(MediaTiming, SpeedLoopAndReversePlay)
{
  const auto path = movie("ten.avi", 300);
  auto object = dropped(path, 0, 10);
  Effect::MovieLoad& in = movieOf(object);
  EXPECT_EQ(object->endFrame, 299);
  // Speed 200 halves the length; speed 5 leaves it alone.
  in.speed.setValue(200, 0);
  EXPECT_TRUE(itemChanged(object, in.speed));
  EXPECT_EQ(object->endFrame - object->startFrame + 1, 150);
  EXPECT_NEAR(in.getVideoTime(at(object, 30)), 2.0, 1e-9);
  EXPECT_EQ(in.getPlaySpeed(at(object, 30)), 2.0);
  // A before-frame render shows the picture of the frame it holds while its time goes on.
  auto held = at(object, 30);
  held.heldFrame = 15;
  EXPECT_NEAR(in.getVideoTime(held), 1.0, 1e-9);
  in.speed.setValue(5, 0);
  EXPECT_FALSE(itemChanged(object, in.speed));
  EXPECT_EQ(object->endFrame - object->startFrame + 1, 150);

  // Backwards: the first frame shows the end of the range, then time runs back; the sound at
  // the range end itself is silent.
  in.speed.setValue(-100, 0);
  EXPECT_NEAR(in.getVideoTime(at(object, 0)), 10.0, 1e-9);
  EXPECT_NEAR(in.getVideoTime(at(object, 30)), 9.0, 1e-9);
  EXPECT_FALSE(in.readFrameAudio(at(object, 0)));
  EXPECT_NEAR(in.getAudioTime(at(object, 30)), 9.0, 1e-9);
  EXPECT_EQ(in.getPlaySpeed(at(object, 30)), -1.0);

  // Loop over a 4-second range of a 10-second object: pictures and sound wrap every 4 s.
  in.speed.setValue(100, 0);
  in.loop.value = 1;
  in.playPosition.setValue(2.0, 0);
  in.playPosition.setValue(6.0, 1);
  {
    Edit::UpdateSection section(*edit);
    scene().changeObjectLength(*object, 300);
  }
  for (const auto& [frame, time] : {std::pair{0, 2.0}, std::pair{60, 4.0}, std::pair{120, 2.0}, std::pair{150, 3.0},
                                    std::pair{239, 2.0 + 119.0 / 30.0}, std::pair{240, 2.0}}) {
    EXPECT_NEAR(in.getVideoTime(at(object, frame)), time, 1e-9) << frame;
    EXPECT_NEAR(in.getAudioTime(at(object, frame)), time, 1e-9) << frame;
  }
}

TEST_F(MediaTiming, TrimmingKeepsTheMediaInPlace)
{
  const auto path = movie("trim.avi", 300);
  auto object = dropped(path, 0, 10);
  Effect::MovieLoad& in = movieOf(object);
  // The start dragged 30 frames to the right: the media starts one second later.
  {
    Edit::UpdateSection section(*edit);
    object->startFrame = 30;
  }
  EffectEvent::Argument previous;
  previous.integer = 0;
  EXPECT_TRUE(send(object, Effect::kStartFrameMoved, previous));
  EXPECT_NEAR(in.playPosition.valueAt(0), 1.0, 1e-9);
  EXPECT_NEAR(in.playPosition.valueAt(1), 10.0, 1e-9);
  EXPECT_NEAR(in.getVideoTime(at(object, 30)), 1.0, 1e-9);
  // The end dragged 60 frames to the left: the range ends two seconds earlier.
  {
    Edit::UpdateSection section(*edit);
    object->endFrame = 239;
  }
  previous.integer = 299;
  EXPECT_TRUE(send(object, Effect::kEndFrameMoved, previous));
  EXPECT_NEAR(in.playPosition.valueAt(1), 8.0, 1e-9);
  // With "FixedMovieTimeRange" a range stays where it is.
  Setting::SettingService::Get()->FixedMovieTimeRange = 1;
  {
    Edit::UpdateSection section(*edit);
    object->startFrame = 60;
  }
  previous.integer = 30;
  EXPECT_FALSE(send(object, Effect::kStartFrameMoved, previous));
  EXPECT_NEAR(in.playPosition.valueAt(0), 1.0, 1e-9);
  Setting::SettingService::Get()->FixedMovieTimeRange = 0;
  // A position curve that runs backwards in a section plays its sound reversed there.
  in.playPosition.setMovement(&Effect::Movements::find(L"直線移動"));
  in.playPosition.setPointCount(2);
  in.playPosition.setValue(5.0, 0);
  in.playPosition.setValue(1.0, 1);
  EXPECT_LT(in.getPlaySpeed(at(object, 100)), 0.0);
}

TEST_F(MediaTiming, TracksAndMissingFiles)
{
  auto multi = dropped(wide(dir / "multi.mtk"), 0, 9, L"音声ファイル");
  auto& audio = dynamic_cast<Effect::AudioLoad&>(*multi->chain.at(0));
  audio.updateItemVisibility();
  EXPECT_EQ(audio.track.maximum, 2);
  EXPECT_EQ(audio.track.hasControl, 1);
  audio.track.value = 5;
  EXPECT_EQ(audio.getTrack(audio.getMediaInfo()), 2);
  auto single = dropped(wide(dir / "single.mtk"), 20, 29, L"音声ファイル");
  auto& plain = dynamic_cast<Effect::AudioLoad&>(*single->chain.at(0));
  plain.updateItemVisibility();
  EXPECT_EQ(plain.getMediaInfo().trackCount, 0);
  EXPECT_EQ(plain.track.maximum, 0);
  EXPECT_EQ(plain.track.hasControl, 0);
  plain.track.value = 1;
  EXPECT_EQ(plain.getTrack(plain.getMediaInfo()), 0);

  // A file that no reader opens is cleared with the system's message, its name and the reader's
  // reason; the object keeps its length.
  auto object = dropped(movie("ok.avi", 60), 40, 99);
  Effect::MovieLoad& in = movieOf(object);
  const std::wstring broken = wide(dir / "broken.avi");
  in.file.setFilePath(broken);
  TestSupport::writeFile(dir / "broken.avi", std::string("RIFF\x04\0\0\0WAVE", 12));
  boxes.clear();
  EXPECT_FALSE(itemChanged(object, in.file));
  EXPECT_TRUE(in.file.path.empty());
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return !boxes.calls().empty(); }, 2000));
  EXPECT_EQ(boxes.calls()[0].text,
            L"このファイルには対応していません\n\n" + broken + L"\ncan not open file.\nAVI chunk not found.");
  EXPECT_EQ(object->endFrame - object->startFrame + 1, 60);
  EXPECT_FALSE(in.getMediaInfo().valid);
  EXPECT_FALSE(in.inputVideo(*std::make_unique<Render::ObjectContext>(at(object, 45))));

  // The information text of the tool tip.
  in.file.setFilePath(wide(dir / "ok.avi"));
  in.clearMediaGeneration();
  const std::wstring text = in.makeMediaInformationText();
  EXPECT_NE(text.find(L"\nTotalTime: 00:00:02\nVideo: 8 x 4 / 30fps / RGB24bit\nAudio: 48khz / 2ch / PCM16bit\n"
                      L"Plugin: AVI/AVI2 File Reader"),
            std::wstring::npos)
      << std::string(text.begin(), text.end());
  EXPECT_EQ(in.getDisplayName(), L"ok.avi");
}

TEST(MediaInputs, PlayPositionAsFrameNumbers)
{
  EXPECT_EQ(Effect::MovieLoad::toFrameNumber(1.0, false, 30.0), 31.0);
  EXPECT_EQ(Effect::MovieLoad::fromFrameNumber(1.0, false, 30.0), 0.0);
  EXPECT_EQ(Effect::MovieLoad::toFrameNumber(1.0, true, 30.0), 30.0);
  EXPECT_EQ(Effect::MovieLoad::fromFrameNumber(15.0, true, 30.0), 0.5);
  EXPECT_EQ(Effect::MovieLoad::toFrameNumber(1.5, false, 0.0), 1.5);
}

TEST_F(MediaTiming, ImageSequenceFollowsTheObjectsFrames)
{
  for (int n : {5, 6, 8, 9}) {
    TestSupport::writeFile(dir / ("img00" + std::to_string(n) + ".png"), "");
  }
  TestSupport::writeFile(dir / "img5000.jpg", ""); // another extension: not part of the sequence
  auto object = dropped(wide(dir / "img005.png"), 0, 20, L"画像ファイル");
  auto& image = dynamic_cast<Effect::ImageLoad&>(*object->chain.at(0));
  EXPECT_EQ(image.file.path, wide(dir / "img005.png"));
  // At the frame, or in a before-frame render at the frame it holds (its time going on).
  auto nameAt = [&](int frame, int held = -1) {
    Render::ObjectContext context = at(object, frame);
    context.heldFrame = held;
    const std::wstring p = image.getImagePath(context);
    return std::string(p.begin() + p.rfind(L'/') + 1, p.end());
  };
  // Off: the plain file.
  EXPECT_EQ(nameAt(8), "img005.png");
  image.updateItemVisibility();
  EXPECT_EQ(image.displayNumber.hasControl, 0);
  image.sequence.value = 1;
  EXPECT_TRUE(itemChanged(object, image.sequence));
  image.updateItemVisibility();
  EXPECT_EQ(image.displayNumber.hasControl, 1);
  for (const auto& [frame, name] :
       {std::pair{0, "img005.png"}, std::pair{5, "img005.png"}, std::pair{6, "img006.png"}, std::pair{7, "img006.png"},
        std::pair{8, "img008.png"}, std::pair{9, "img009.png"}, std::pair{15, "img009.png"}}) {
    EXPECT_EQ(nameAt(frame), name) << frame;
  }
  EXPECT_EQ(nameAt(15, 6), "img006.png");
  // A number to show instead of the frame.
  image.displayNumber.setValue(8, 0);
  EXPECT_EQ(nameAt(0), "img008.png");
  // A file added later is seen after the next change of an item.
  TestSupport::writeFile(dir / "img007.png", "");
  image.displayNumber.setValue(7, 0);
  EXPECT_EQ(nameAt(0), "img006.png");
  EXPECT_TRUE(itemChanged(object, image.sequence));
  EXPECT_EQ(nameAt(0), "img007.png");
}

TEST_F(MediaTiming, ChoosingASceneFitsTheObjectToItAndSpeedRefitsIt)
{
  auto shown = edit->getProject().getOrCreateScene(2);
  shown->videoRate = 30;
  shown->videoScale = 1;
  ASSERT_TRUE(shown->createLayerObject(L"図形", 0, 0, 39));
  shown->updateLayers();
  std::shared_ptr<Edit::Object> object;
  {
    Edit::UpdateSection section(*edit);
    object = scene().createLayerObject(L"シーン", 0, 10, 14);
    scene().updateLayers();
  }
  auto& input = dynamic_cast<Effect::SceneLoad&>(*object->chain.at(0));
  input.scene.value = 2;
  EXPECT_TRUE(itemChanged(object, input.scene));
  EXPECT_EQ(object->startFrame, 10);
  EXPECT_EQ(object->endFrame, 49); // the scene's 40 frames
  setAll(input.speed, 200);
  EXPECT_TRUE(itemChanged(object, input.speed));
  EXPECT_EQ(object->endFrame, 29);
  // A scene the project does not hold fits nothing.
  input.scene.value = 9;
  EXPECT_FALSE(itemChanged(object, input.scene));
  EXPECT_EQ(object->endFrame, 29);
}
