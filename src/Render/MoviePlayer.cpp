#include "Render/MoviePlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "Cache/CacheService.h"
#include "Dialog/MessageBox.h"
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Event/EventService.h"
#include "Media/Audio/AudioBuffer.h"
#include "Media/Audio/XAudio2Service.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "Render/RenderAudioWorker.h"
#include "Render/RenderVideoWorker.h"
#include "System/Log.h"
#include "System/PerformanceCounter.h"
#include "System/Text.h"

namespace Render {

namespace {

std::mutex& interfaceMutex()
{
  static std::mutex m;
  return m;
}

MoviePlayer::UserInterface& userInterface()
{
  static MoviePlayer::UserInterface ui;
  return ui;
}

MoviePlayer::UserInterface currentInterface()
{
  std::lock_guard lock(interfaceMutex());
  return userInterface();
}

// A setting the UI thread may change while a render thread reads it.
std::int32_t readSetting(const std::int32_t& setting)
{
  return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(setting)).load(std::memory_order_relaxed);
}

constexpr double kLeadTime = 0.333;      // the clock starts this far before the first frame
constexpr double kBufferedLead = 1800.0; // ... and this far with a buffered start
constexpr double kEarlyWindow = 0.016;   // a frame due this soon is waited for within the tick
constexpr double kEndMargin = 0.05;      // playback ends this long after the last frame's time
constexpr double kUnderrunLead = 1.0;    // the sound restarts this far ahead after running dry
constexpr int kRequestsPerTick = 4;
constexpr int kPresentsPerTick = 4;

} // namespace

void MoviePlayer::setUserInterface(UserInterface ui)
{
  std::lock_guard lock(interfaceMutex());
  userInterface() = std::move(ui);
}

MoviePlayer::MoviePlayer(Edit::EditService& editService, Event::EventService* eventService,
                         Media::XAudio2Service* audio, RenderVideoWorker& videoWorker, RenderAudioWorker& audioWorker)
    : editService_(editService), eventService_(eventService), audio_(audio), videoWorker_(videoWorker),
      audioWorker_(audioWorker)
{
  if (eventService_) {
    eventService_->objectEdited.add(this, [this](const Event::EventService::ObjectPtr&) { stop(false); });
    eventService_->sceneChanged.add(this, [this](int) { stop(false); });
  }
  editService_.setPlaybackStop([this] { stop(false); });
}

MoviePlayer::~MoviePlayer()
{
  try {
    stop(false);
  } catch (const std::exception& e) {
    System::Log::error("Render::MoviePlayer::~MoviePlayer", "%s", e.what());
  }
  editService_.setPlaybackStop(nullptr);
  if (eventService_)
    eventService_->removeListener(this);
}

double MoviePlayer::frameTime(std::int64_t frame) const { return double(scale_) * double(frame) / double(rate_); }

double MoviePlayer::getClock() const
{
  const double ticks = double(System::PerformanceCounter::now() - clockOrigin_.load());
  return ticks * clockSpeed / double(System::PerformanceCounter::frequency());
}

void MoviePlayer::setClock(double seconds)
{
  const double ticks = seconds / clockSpeed * double(System::PerformanceCounter::frequency());
  clockOrigin_.store(System::PerformanceCounter::now() - std::llround(ticks));
}

void MoviePlayer::play(bool bufferedStart)
{
  const std::shared_ptr<Edit::Scene> scene = editService_.getCurrentScene();
  if (!scene || scene->playing || playing_ || scene->videoRate <= 0 || scene->videoScale <= 0)
    return;
  scene_ = scene;
  rate_ = scene->videoRate;
  scale_ = scene->videoScale;
  startFrame_ = std::max(scene->cursorFrame, 0);
  endFrame_ = std::max(scene->getLastFrame(), startFrame_);
  const double startTime = frameTime(startFrame_);
  endTime_ = frameTime(endFrame_);
  const double b = double(std::max(BufferTime, 0)) / 1000.0;
  bufferFrames_ = std::max<std::int32_t>(2, std::int32_t(std::lround(rate_ * b / scale_)));
  audioBufferFrames_ = std::max<std::int32_t>(2, std::int32_t(std::lround(std::max(b, 1.0) * rate_ / scale_)));
  nextVideoFrame_ = nextAudioFrame_ = startFrame_;
  holdTime_ = startTime;
  bufferedStart_ = bufferedStart;
  lastPresented_ = startFrame_ - 1;
  statistics_ = {};

  resetLevelMeters(rate_, scale_);
  const UserInterface ui = currentInterface();
  if (audio_) {
    audio_->createPlayer(scene->audioRate);
    audio_->setVolume(Volume);
    if (!audio_->hasVoice() && ui.noSound)
      ui.noSound(System::utf8ToWide(audio_->getFailureText()));
  }
  setClock(startTime - (bufferedStart ? kBufferedLead : kLeadTime));
  videoWorker_.skipMark = 0;

  timer_.setInterval(12);
  if (ui.addWaitHandle) {
    ui.addWaitHandle(timer_.getHandle(), [this] { onTimer(); });
    timerRegistered_ = true;
  }
  scene->playPosition = startFrame_;
  scene->playing = true;
  if (Cache::CacheService* caches = Cache::CacheService::Get())
    caches->setPlaying(true);
  playing_ = true;
  if (eventService_)
    eventService_->playing.call(true);
  if (ui.setPlayingCursor)
    ui.setPlayingCursor(true);
}

void MoviePlayer::onTimer()
{
  timer_.acknowledge();
  // The loop that serves the handle has no one to hand a failure to: it ends playback and is
  // shown like any other failure the program goes on after.
  try {
    tick();
  } catch (const std::exception& e) {
    try {
      stop(false);
    } catch (...) {
    }
    Dialog::showExceptionReport(e);
  }
}

void MoviePlayer::tick()
{
  if (!playing_)
    return;
  updateVideo();
  if (!playing_)
    return;
  submitAudio();
  if (!playing_)
    return;
  if (getClock() > endTime_ + kEndMargin) {
    scene_->playPosition = endFrame_;
    statistics_.dropped += endFrame_ - lastPresented_;
    lastPresented_ = endFrame_;
    stop(true);
    return;
  }
  if (!bufferedStart_)
    return;
  const UserInterface ui = currentInterface();
  const bool voice = audio_ && audio_->hasVoice();
  // Without a voice nothing would ever start: the clock's release ends the buffering instead.
  if ((voice && audio_->isPlaying()) || (!voice && getClock() >= holdTime_)) {
    bufferedStart_ = false;
    if (ui.setProgress)
      ui.setProgress(L"", L"", 0.0f);
    return;
  }
  float fraction;
  {
    std::lock_guard lock(frameMutex_);
    fraction = float(frames_.size()) / float(bufferFrames_);
  }
  wchar_t detail[32];
  std::swprintf(detail, 32, L"(%3.1f%%)", double(fraction) * 100.0);
  if (ui.setProgress)
    ui.setProgress(L"バッファリング中", detail, fraction);
}

void MoviePlayer::releaseClock()
{
  // Idle means nothing waiting and nothing being rendered: a frame still in the making (the only
  // frame of a one-frame scene) would otherwise miss its time.
  const auto idle = [](const Worker::WorkerThread& tasks) { return tasks.getQueueSize() == 0 && !tasks.isBusy(); };
  if (getClock() < holdTime_ && idle(videoWorker_.taskThread()) && idle(audioWorker_.taskThread()))
    setClock(holdTime_);
}

void MoviePlayer::updateVideo()
{
  if (!playing_)
    return;
  {
    std::lock_guard lock(frameMutex_);
    if (nextVideoFrame_ > endFrame_) {
      releaseClock();
    } else {
      if (std::int32_t(frames_.size()) >= bufferFrames_)
        releaseClock();
      const std::int64_t n =
          std::int64_t(bufferFrames_) - std::int64_t(frames_.size()) - std::int64_t(videoWorker_.queuedFrames());
      for (std::int64_t i = 0; i < std::min<std::int64_t>(n, kRequestsPerTick) && nextVideoFrame_ <= endFrame_; ++i)
        videoWorker_.requestRenderingFrame(
            RenderTaskType::Playback, nextVideoFrame_++,
            [this](std::int32_t f, Media::RenderBuffer& buffer, Anchor::AnchorList& anchors) {
              onVideoFrame(f, buffer, anchors);
            },
            RenderVideoWorker::FrameUse::ReadPixels);
    }
  }
  presentFrames();
}

void MoviePlayer::recycle(FrameEntry& entry)
{
  if (entry.holder)
    spareHolders_.push_back(std::move(entry.holder));
}

void MoviePlayer::presentFrames()
{
  for (int i = 0; i < kPresentsPerTick && playing_; ++i) {
    std::int32_t f;
    {
      std::unique_lock lock(frameMutex_);
      if (frames_.empty())
        return;
      f = frames_.front().frame;
      const double due = frameTime(f);
      double clock = getClock();
      if (due > clock + kEarlyWindow)
        return;
      if (due > clock) {
        // Only this thread takes frames out, so the front stays while the lock is let go. The
        // wait sleeps: a spinning UI thread takes a core from the renderers playback waits for.
        lock.unlock();
        while ((clock = getClock()) < due)
          std::this_thread::sleep_for(std::chrono::duration<double>((due - clock) / clockSpeed));
        lock.lock();
      } else if (clock > frameTime(std::int64_t(f) + 1) && frames_.size() > 1) {
        // Its successor is due already and waiting: skipped (counted as dropped when the next
        // frame is shown).
        scene_->playPosition = f;
        recycle(frames_.front());
        frames_.pop_front();
        continue;
      }
      scene_->playPosition = f;
      recycle(presented_);
      presented_ = std::move(frames_.front());
      frames_.pop_front();
    }
    statistics_.presented += 1;
    statistics_.dropped += std::max(f - lastPresented_ - 1, 0);
    lastPresented_ = std::max(lastPresented_, f);
    // Called with the frame lock released: a listener may read the frame or stop playback.
    if (eventService_)
      eventService_->frameShown.call(int(RenderTaskType::Playback), f);
  }
}

void MoviePlayer::onVideoFrame(std::int32_t frame, Media::RenderBuffer& buffer, Anchor::AnchorList&)
{
  if (!playing_)
    return;
  std::unique_ptr<Media::FrameCaptureHolder> holder;
  {
    std::lock_guard lock(frameMutex_);
    const auto clockFrame = std::int32_t(std::lround(getClock() * rate_ / scale_));
    videoWorker_.skipMark = clockFrame;
    if (frame + 1 < clockFrame && !frames_.empty())
      return; // late on arrival
    if (!spareHolders_.empty()) {
      holder = std::move(spareHolders_.back());
      spareHolders_.pop_back();
    }
  }
  if (!holder) {
    holder = std::make_unique<Media::FrameCaptureHolder>();
    holder->display = true;
  }
  // The copy is made outside the lock, so the UI thread never waits for the read-back.
  Media::captureFrameImage(*holder, buffer);
  std::lock_guard lock(frameMutex_);
  frames_.push_back({frame, std::move(holder)});
}

std::shared_ptr<Media::ImageBuffer> MoviePlayer::getPresentedImage(std::int32_t* frame) const
{
  std::lock_guard lock(frameMutex_);
  if (!presented_.holder)
    return nullptr;
  if (frame)
    *frame = presented_.frame;
  std::lock_guard image(presented_.holder->mutex);
  return presented_.holder->image;
}

void MoviePlayer::updateAudio()
{
  if (!playing_ || !audio_)
    return;
  // The sound of the whole play range has been played: that is its end, not an underrun.
  const auto played = [this] {
    std::lock_guard lock(audioMutex_);
    const Worker::WorkerThread& tasks = audioWorker_.taskThread();
    return nextAudioFrame_ > endFrame_ && audioQueue_.empty() && tasks.getQueueSize() == 0 && !tasks.isBusy();
  };
  if (audio_->isPlaying() && (!audio_->hasVoice() || audio_->getVoiceQueuedBuffers() == 0) && !played()) {
    // Ran dry: everything queued is thrown away and the sound restarts a second ahead.
    audio_->stop();
    audio_->clearBuffer();
    Worker::WorkerThread& tasks = audioWorker_.taskThread();
    tasks.cancelTasks(int(RenderTaskType::Playback));
    tasks.waitTasks();
    {
      std::lock_guard lock(audioMutex_);
      audioQueue_.clear();
      holdTime_ = getClock() + kUnderrunLead;
      nextAudioFrame_ = std::int32_t(std::lround(holdTime_ * rate_ / scale_));
    }
    resetLevelMeters(rate_, scale_);
    statistics_.underruns += 1;
  }
  std::lock_guard lock(audioMutex_);
  if (nextAudioFrame_ > endFrame_)
    return;
  const std::int64_t n = std::int64_t(audioBufferFrames_) - std::int64_t(audioQueue_.size()) -
                         std::int64_t(audioWorker_.taskThread().getQueueSize());
  for (std::int64_t i = 0; i < std::min<std::int64_t>(n, kRequestsPerTick) && nextAudioFrame_ <= endFrame_; ++i)
    audioWorker_.requestRenderingFrame(RenderTaskType::Playback, nextAudioFrame_++,
                                       [this](std::int32_t f, Media::AudioBuffer& buffer) { onAudioFrame(f, buffer); });
}

void MoviePlayer::onAudioFrame(std::int32_t frame, Media::AudioBuffer& buffer)
{
  if (!playing_)
    return;
  if (readSetting(VisibleLevelMeter) != 0)
    updateLevels(frame, buffer);
  Media::RawAudioBuffer raw;
  raw.formatTag = Media::kWaveFormatIeeeFloat;
  raw.bitsPerSample = 32;
  raw.channels = 2;
  raw.blockAlign = 8;
  buffer.convertTo(raw);
  std::lock_guard lock(audioMutex_);
  audioQueue_.push_back({frame, std::move(raw.data)});
}

void MoviePlayer::submitAudio()
{
  updateAudio();
  if (!playing_ || !audio_)
    return;
  if (!audio_->isPlaying() && getClock() >= holdTime_)
    audio_->play();
  std::lock_guard lock(audioMutex_);
  while (!audioQueue_.empty() && audio_->hasVoice()) {
    audio_->releasePlayedBuffers();
    if (audio_->getHeldBufferCount() >= kMaxSubmittedBuffers || audio_->getQueuedBytes() >= kMaxQueuedBytes)
      break;
    audio_->submitBuffer(std::move(audioQueue_.front().data));
    audioQueue_.pop_front();
  }
}

void MoviePlayer::stop(bool restoreCursor)
{
  if (!playing_)
    return;
  playing_ = false;
  const std::shared_ptr<Edit::Scene> scene = std::move(scene_);
  scene->playing = false;
  const UserInterface ui = currentInterface();
  if (timerRegistered_ && ui.removeWaitHandle)
    ui.removeWaitHandle(timer_.getHandle());
  timerRegistered_ = false;
  timer_.clear();
  if (audio_)
    audio_->stop();
  // No playback callback runs once both barriers are passed.
  for (Worker::WorkerThread* tasks : {&videoWorker_.taskThread(), &audioWorker_.taskThread()}) {
    tasks->cancelTasks(int(RenderTaskType::Playback));
    tasks->waitTasks();
  }
  if (Cache::CacheService* caches = Cache::CacheService::Get())
    caches->setPlaying(false);
  {
    std::lock_guard lock(frameMutex_);
    for (FrameEntry& entry : frames_)
      recycle(entry);
    frames_.clear();
    recycle(presented_);
    presented_ = {};
  }
  {
    std::lock_guard lock(audioMutex_);
    audioQueue_.clear();
  }
  clearLevels();
  if (audio_)
    audio_->clearBuffer();
  bufferedStart_ = false;
  if (eventService_)
    eventService_->playing.call(false);
  const int cursor = restoreCursor ? scene->cursorFrame : scene->playPosition;
  // A scene that is no longer current keeps its cursor to itself.
  if (editService_.getCurrentScene() == scene)
    editService_.setCursorFrame(cursor);
  else
    scene->cursorFrame = cursor;
  if (ui.setPlayingCursor)
    ui.setPlayingCursor(false);
  if (ui.setProgress)
    ui.setProgress(L"", L"", 0.0f);
}

} // namespace Render
