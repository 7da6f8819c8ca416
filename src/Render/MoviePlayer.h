#pragma once
// Real-time playback of the current scene. The player keeps frames requested ahead from the video
// and audio render workers (playback tasks), queues what they deliver, presents video frames when
// their time comes on a clock of its own, feeds the sound to the audio output, computes the level
// meter values of every audio frame and stops at the end of the scene. Everything except the two
// render callbacks runs on the UI thread, driven by a 12 ms timer served by the message loop.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Setting/SectionBinding.h"
#include "Sync/Timer.h"
#include "System/AlignedBuffer.h"
#include "System/Config.h"

namespace Edit {
class EditService;
class Scene;
} // namespace Edit
namespace Event {
class EventService;
}
namespace Anchor {
class AnchorList;
}
namespace Media {
class AudioBuffer;
class ImageBuffer;
class RenderBuffer;
class XAudio2Service;
struct FrameCaptureHolder;
} // namespace Media

namespace Render {

class RenderVideoWorker;
class RenderAudioWorker;

class MoviePlayer {
public:
  // What the level meter shows of one audio frame, per channel in dB (-60 .. 60).
  struct LevelChannel {
    float peak = -60.0f; // shown peak (falls by the decay per frame)
    float rms = -60.0f;  // over the last 0.4 s
    float hold = -60.0f; // peak held for 3 s
    float unused = -60.0f;
  };
  struct LevelRecord {
    std::int32_t frame = 0;
    LevelChannel left, right;
  };

  // Counts of the running (or last) playback, for whoever watches it.
  struct Statistics {
    std::int32_t presented = 0; // frames shown
    std::int32_t dropped = 0;   // frames of the play range whose time passed unshown
    std::int32_t underruns = 0; // times the audio output ran dry and restarted
  };

  // What the window layer installs: the loop that serves the timer's handle, the footer's
  // progress text and the mouse cursor.
  struct UserInterface {
    std::function<void(int handle, std::function<void()> callback)> addWaitHandle;
    std::function<void(int handle)> removeWaitHandle;
    // An empty text ends the progress display.
    std::function<void(const std::wstring& text, const std::wstring& detail, float fraction)> setProgress;
    // The application-starting cursor while playing, the arrow after.
    std::function<void(bool playing)> setPlayingCursor;
    // Playback starts without a sound device: the reason, told to the user once per run.
    std::function<void(const std::wstring& reason)> noSound;
  };
  static void setUserInterface(UserInterface ui);

  // Settings "Player".
  std::int32_t Volume = 100;                    // percent, clamped to 0 .. 100 by the output
  std::int32_t BufferTime = 500;                // milliseconds of video requested ahead
  std::int32_t VisibleLevelMeter = 1;           // 0: no level computation
  std::int32_t LevelMeterOnlyPlayback = 0;      // read by the level meter display
  std::int32_t LevelMeterThresholdRed = -3;     // dB, read by the level meter display
  std::int32_t LevelMeterThresholdYellow = -20; // dB, read by the level meter display

  // The audio output may be missing (playback is then silent).
  MoviePlayer(Edit::EditService& editService, Event::EventService* eventService, Media::XAudio2Service* audio,
              RenderVideoWorker& videoWorker, RenderAudioWorker& audioWorker);
  ~MoviePlayer();
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;

  // Starts playback of the current scene from its cursor frame; nothing when it already plays.
  // A buffered start holds the clock until the frame buffer is full and shows the progress.
  void play(bool bufferedStart);
  // Stops playback: the cursor goes back to where playback started (restoreCursor) or to the last
  // frame shown. When it returns no playback callback runs any more.
  void stop(bool restoreCursor);
  bool isPlaying() const { return playing_.load(); }
  // The timer's work.
  void tick();

  // The render callbacks of the playback requests (on the render threads).
  void onVideoFrame(std::int32_t frame, Media::RenderBuffer& buffer, Anchor::AnchorList& anchors);
  void onAudioFrame(std::int32_t frame, Media::AudioBuffer& buffer);

  // The image of the frame being shown and its number, or none: as a screen shows it (opaque
  // B8G8R8X8 rows from a 16-bit float frame, else R8G8B8A8 clamped).
  std::shared_ptr<Media::ImageBuffer> getPresentedImage(std::int32_t* frame = nullptr) const;
  // Takes every level record of frames up to the one shown; the last taken becomes the current
  // record. False when none was taken.
  bool takeLevels(std::int32_t frame);
  LevelRecord getCurrentLevel() const;

  // The level meters: reset for a scene rate, and one audio frame's values.
  void resetLevelMeters(std::int32_t rate, std::int32_t scale);
  void updateLevels(std::int32_t frame, const Media::AudioBuffer& buffer);

  // The clock in seconds of scene time.
  double getClock() const;
  Statistics getStatistics() const { return statistics_; }

  // How fast the clock runs against real time (1 by default); tests play scenes faster than real
  // time with it. Changed only while stopped.
  double clockSpeed = 1.0;

  // Limits of what is queued in the audio output.
  static constexpr std::size_t kMaxSubmittedBuffers = 64;
  static constexpr std::int32_t kMaxQueuedBytes = 3840000;

private:
  struct FrameEntry {
    std::int32_t frame = 0;
    std::unique_ptr<Media::FrameCaptureHolder> holder;
  };
  struct AudioEntry {
    std::int32_t frame = 0;
    System::AlignedBuffer data;
  };
  struct PeakMeter {
    float hold = -60.0f;
    float shown = -60.0f;
    float decay = 0.0f;
    std::int32_t holdFrame = 0;
    std::int32_t holdLength = 1;
  };
  struct RmsMeter {
    std::size_t position = 0;
    std::vector<float> ring;
  };

  void updateVideo();
  void presentFrames();
  void updateAudio();
  void submitAudio();
  void releaseClock();
  void setClock(double seconds);
  void onTimer();
  void clearLevels();
  void recycle(FrameEntry& entry);
  double frameTime(std::int64_t frame) const;

  Edit::EditService& editService_;
  Event::EventService* eventService_;
  Media::XAudio2Service* audio_;
  RenderVideoWorker& videoWorker_;
  RenderAudioWorker& audioWorker_;

  System::Config::Section section_{"Player"};
  System::Config::Int pVolume_{section_, "Volume", &Volume, 100};
  System::Config::Int pBufferTime_{section_, "BufferTime", &BufferTime, 500};
  System::Config::Int pVisibleLevelMeter_{section_, "VisibleLevelMeter", &VisibleLevelMeter, 1};
  System::Config::Int pLevelMeterOnlyPlayback_{section_, "LevelMeterOnlyPlayback", &LevelMeterOnlyPlayback, 0};
  System::Config::Int pLevelMeterThresholdRed_{section_, "LevelMeterThresholdRed", &LevelMeterThresholdRed, -3};
  System::Config::Int pLevelMeterThresholdYellow_{section_, "LevelMeterThresholdYellow", &LevelMeterThresholdYellow,
                                                  -20};
  Setting::SectionBinding binding_{section_};

  mutable std::mutex frameMutex_;
  mutable std::mutex audioMutex_;
  mutable std::mutex levelMutex_;

  LevelRecord currentLevel_;
  PeakMeter peak_[2];
  RmsMeter rms_[2];

  // The counter value that stands for time 0 (written on the UI thread, read by the video
  // callback too).
  std::atomic<std::int64_t> clockOrigin_{0};
  Sync::Timer timer_;
  bool timerRegistered_ = false;

  std::deque<FrameEntry> frames_;
  FrameEntry presented_;
  std::vector<std::unique_ptr<Media::FrameCaptureHolder>> spareHolders_;
  std::deque<AudioEntry> audioQueue_;
  std::deque<LevelRecord> levelQueue_;

  std::atomic<bool> playing_{false};
  std::shared_ptr<Edit::Scene> scene_;
  std::int32_t rate_ = 30, scale_ = 1;
  std::int32_t nextVideoFrame_ = 0, nextAudioFrame_ = 0;
  std::int32_t startFrame_ = 0, endFrame_ = 0;
  double holdTime_ = 0.0, endTime_ = 0.0;
  std::int32_t bufferFrames_ = 2, audioBufferFrames_ = 2;
  bool bufferedStart_ = false;
  std::int32_t lastPresented_ = -1;
  Statistics statistics_;
};

} // namespace Render
