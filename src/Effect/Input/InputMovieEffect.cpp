/*
 * Turns a scene frame into a time in a source file or scene, and keeps that mapping in place when
 * the object or its media is edited. Media facts are read once per generation and cached under a
 * mutex. Picture and sound requests take the range from them, compute a raw position from the
 * speed, loop or reverse it, then clamp it or turn it into silence. Edit events run the same
 * formulas with the earlier timing to rewrite the play position or the object's length. Code that
 * changes the file has to clear the generation before it asks for the media facts.
 */
#include "Effect/Input/InputMovieEffect.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Cache/CacheKey.h"
#include "Cache/CacheService.h"
#include "Dialog/ToolTip.h"
#include "Edit/EditService.h"
#include "Edit/FrameRate.h"
#include "Edit/LayerEntry.h"
#include "Edit/Object.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectEvent.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemFile.h"
#include "Effect/Item/EffectItemInteger.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Movement/MovementBase.h"
#include "Effect/Movement/MovementDefine.h"
#include "Effect/Movement/Movements.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputPlugin.h"
#include "Plugin/InputService.h"
#include "Render/ObjectContext.h"
#include "Setting/SettingService.h"
#include "System/FileName.h"
#include "System/Text.h"
#include "Undo/UndoService.h"

namespace Effect {

namespace {
// Speeds of at most this magnitude leave the object's length alone.
constexpr double kSmallestFittingSpeed = 0.09999989718198776;

// Compares the name's text, not the pointer. An item without a movement, or whose movement has no
// name, matches nothing.
bool movedBy(const EffectItemNumber& item, const wchar_t* name)
{
  return item.movement && item.movement->name && std::wcscmp(item.movement->name, name) == 0;
}

// Id 0 stands for no scene. The shared pointer keeps the scene alive while the caller reads it.
std::shared_ptr<Edit::Scene> sceneOf(std::int32_t id)
{
  Edit::EditService* edit = Edit::EditService::Get();
  return edit && id != 0 ? edit->getProject().findScene(id) : nullptr;
}

// The scene's frame rate as rate / scale (30 / 1 without a scene).
void sceneRate(const Edit::Scene* scene, int& rate, int& scale)
{
  // Rate and scale fall back separately, so callers can divide by either one without a zero check.
  rate = scene && scene->videoRate > 0 ? scene->videoRate : 30;
  scale = scene && scene->videoScale > 0 ? scene->videoScale : 1;
}

// Without a setting service the range counts as not fixed.
bool fixedTimeRange()
{
  const Setting::SettingService* settings = Setting::SettingService::Get();
  return settings && settings->FixedMovieTimeRange != 0;
}
} // namespace

InputMovieEffect::InputMovieEffect(EffectItemNumber& playPosition, EffectItemNumber& speed, EffectItemFile* file,
                                   EffectItemScene* scene, EffectItemCheck* loop, int kind)
    : playPositionItem(&playPosition), speedItem(&speed), fileItem(file), sceneItem(scene), loopItem(loop),
      streamKind(kind)
{}

// The filter captures nothing and looks the movement up by name at each call, so it does not
// depend on this object's lifetime. If the lookup finds nothing, the list stays as it was.
void InputMovieEffect::setupPlayPosition()
{
  playPositionItem->setMovement(&Movements::movieRange());
  playPositionItem->movementFilter = [](std::vector<MovementDefine*>& list) {
    if (MovementDefine* range = EffectService::findMovementDefine(Movements::movieRange().name))
      list.push_back(range);
  };
}

bool InputMovieEffect::positionIsRange() const { return movedBy(*playPositionItem, L"再生範囲"); }

// For these two movements the source time is computed from elapsed frames and speed. With other
// movements the item's value is the source time itself and the speed does not enter into it.
bool InputMovieEffect::positionIsTimed() const { return movedBy(*playPositionItem, L"移動無し") || positionIsRange(); }

bool InputMovieEffect::speedIsFixed() const { return movedBy(*speedItem, L"移動無し"); }

std::shared_ptr<EffectBase> InputMovieEffect::selfEffect(EffectEvent& event) const { return event.effect; }

// Takes no lock itself; getMediaInfo calls it while holding mediaMutex_, so it must not call back
// into getMediaInfo or clearMediaGeneration.
InputMovieEffect::MediaInfo InputMovieEffect::readMediaInfo() const
{
  MediaInfo info;
  // Taken before the file is opened: if the generation moves on during the reading, the stored
  // number is already out of date and the next call reads again.
  info.generation = Plugin::InputService::getMediaGeneration();
  if (sceneItem) {
    info.hasVideo = info.hasAudio = true;
    if (auto scene = sceneOf(sceneItem->value); scene && scene->videoRate > 0 && scene->videoScale > 0) {
      // Frames count from 0, so the last one is included by adding 1: last frame 299 at 30 / 1
      // gives 300 * 1 / 30 = 10 seconds.
      info.duration = double(scene->getLastFrame() + 1) * scene->videoScale / scene->videoRate;
      info.frameRate = double(scene->videoRate) / scene->videoScale;
    }
    // A missing scene leaves the duration at 0 and so is invalid, although both stream flags are
    // set.
    info.valid = info.duration != 0.0;
    return info;
  }
  Plugin::InputService* input = Plugin::InputService::Get();
  auto file = fileItem && input ? input->getInputFile(fileItem->path, streamKind) : nullptr;
  if (!file) {
    // The result carries the generation although it is not valid, so a file that failed to open is
    // not tried again until the generation changes or is cleared.
    return info;
  }
  info.hasVideo = file->hasVideo();
  info.hasAudio = file->hasAudio();
  info.yuy2 = info.hasVideo && file->pixelFormat == 107;
  info.yc48 = info.hasVideo && file->pixelFormat == 13;
  // Without this flag the track count stays 0, which getTrack treats like a single track.
  if (file->flags & Plugin::InputFile::kMultiTrack) {
    info.trackCount = streamKind == 2 ? file->audioTrackCount : std::max(file->videoTrackCount, file->audioTrackCount);
  }
  if (streamKind == 2) {
    info.duration = file->audioSampleRate > 0 ? double(file->audioSampleCount) / file->audioSampleRate : 0.0;
  } else {
    // The rate is frames per second times scale: 300 frames at 30000 / 1001 last 300 * 1001 /
    // 30000 = 10.01 seconds.
    info.duration = file->rate > 0 ? double(file->videoFrameCount) * file->scale / file->rate : 0.0;
    info.frameRate = file->scale > 0 ? double(file->rate) / file->scale : 0.0;
  }
  // Looks at the stream and not at the duration, so a valid file can still report a duration of 0
  // when its rate is 0.
  info.valid = streamKind == 2 ? info.hasAudio : info.hasVideo;
  return info;
}

InputMovieEffect::MediaInfo InputMovieEffect::getMediaInfo()
{
  if (sceneItem) {
    return readMediaInfo(); // a scene is looked up at every call
  }
  // Held during the whole reading, so a second thread waits for the result instead of reading the
  // file too. The copy returned stays consistent after the lock is released.
  std::lock_guard<std::mutex> lock(mediaMutex_);
  // Generation 0 marks both the initial state and a cleared one.
  if (media_.generation == 0 || media_.generation != Plugin::InputService::getMediaGeneration()) {
    media_ = readMediaInfo();
  }
  return media_;
}

// The cached facts do not remember which path they came from, so this call is what makes a changed
// path take effect.
void InputMovieEffect::clearMediaGeneration()
{
  std::lock_guard<std::mutex> lock(mediaMutex_);
  media_.generation = 0;
}

// Both ends are in source seconds with 0 <= first <= second <= duration. With a duration of 10,
// points 3 and 12 give 3 to 10, while 8 and 5 give the empty range 8 to 8.
std::pair<double, double> InputMovieEffect::getPlayRange(const MediaInfo& info) const
{
  const double duration = info.duration;
  if (!positionIsRange()) {
    return {0.0, duration};
  }
  const double p0 = playPositionItem->valueAt(0);
  const double p1 = playPositionItem->valueAt(1);
  const double lo = p0 > duration ? duration : p0 > 0.0 ? p0 : 0.0;
  // An end of 0 or less, or one beyond the media, means up to the media's end.
  const double hi = p1 > 0.0 && p1 <= duration ? std::max(p1, lo) : duration;
  return {lo, hi};
}

// The result is not limited to the media; applyLoop and the callers take care of that. The rate
// and scale must not be 0.
double InputMovieEffect::getPlayPosition(const Timing& timing, int rate, int scale, double x) const
{
  const double perFrame = double(scale) / double(rate);
  const double p0 = playPositionItem->valueAt(0);
  if (speedIsFixed()) {
    // With start 100, position 2, speed 200 and 30 / 1, frame 160 gives 2 + 60 / 30 * 2 = 6
    // seconds.
    return p0 + (x - timing.start) * perFrame * speedItem->valueAt(0) / 100.0;
  }
  // The speed is constant within each section, at the value of the section's first point.
  static const std::vector<int> none;
  const std::vector<int>& sections = timing.sections ? *timing.sections : none;
  // Counts the section boundaries at or before the frame, so a frame right on a boundary belongs
  // to the section that begins there. The boundaries are relative to the object's start and must
  // be in ascending order.
  const int c =
      int(std::upper_bound(sections.begin(), sections.end(), int(std::trunc(x)) - timing.start) - sections.begin());
  // Boundary 0 is the object's start, and boundary i is the stored entry i - 1 turned into a scene
  // frame.
  auto boundary = [&](int i) {
    if (i <= 0)
      return timing.start;
    if (i > int(sections.size()))
      return timing.end;
    return timing.start + sections[std::size_t(i - 1)];
  };
  double result = p0;
  // Adds up the sections already passed in full, then the part of the current one. With a boundary
  // at 30, speeds 100 and 200, start 0 and 30 / 1, frame 45 gives 1 second plus 15 / 30 * 2 = 1
  // second, so 2 seconds after the start position.
  for (int i = 0; i < c; ++i) {
    result += speedItem->valueAt(i) / 100.0 * double(boundary(i + 1) - boundary(i)) * perFrame;
  }
  return result + speedItem->valueAt(c) / 100.0 * (x - boundary(c)) * perFrame;
}

double InputMovieEffect::getPlayPosition(const Render::ObjectContext& context, double x) const
{
  int rate = 30, scale = 1;
  sceneRate(context.scene, rate, scale);
  Timing timing;
  // Without an object the time counts from frame 0 and there are no sections.
  if (context.object) {
    timing = {context.object->startFrame, context.object->endFrame, &context.object->sections};
  }
  return getPlayPosition(timing, rate, scale, x);
}

double InputMovieEffect::applyLoop(double t, std::pair<double, double> range) const
{
  const auto [lo, hi] = range;
  // The direction comes from the first speed point alone, also when later sections have other
  // speeds.
  const bool reverse = speedItem->valueAt(0) < 0.0 && positionIsTimed();
  if (loopItem && loopItem->value) {
    const double length = hi - lo;
    // An empty range has nothing to repeat, and fmod by 0 would give NaN.
    if (length <= 0.0) {
      return lo;
    }
    // The remainder keeps the sign of t - lo, so both signs need handling below.
    const double a = std::fmod(t - lo, length);
    if (reverse) {
      // Wraps into the length that ends at lo, because the range's length is added afterwards. For
      // range 2 to 6, one second of reverse play has t = 1, stays 1 here and becomes 5, one second
      // before the end; at the start t = 2 becomes 6.
      t = a > 0.0 ? a - length + lo : a + lo;
    } else {
      // Wraps into lo up to but not including hi: for range 2 to 6, t = 9 has remainder 3 and
      // becomes 5.
      t = a < 0.0 ? a + length + lo : a + lo;
    }
  }
  // Reverse play starts at the range end and runs towards its start.
  if (reverse) {
    t += hi - lo;
  }
  return t;
}

double InputMovieEffect::sourceTime(const Render::ObjectContext& context) const
{
  // A before-frame render shows the pictures of its frame, held while its time goes on.
  const bool held = context.heldFrame >= 0;
  if (positionIsTimed()) {
    return getPlayPosition(context, held ? double(context.heldFrame) : context.time);
  }
  return double(float(held ? playPositionItem->getValueAtFrame(context, context.heldFrame)
                           : playPositionItem->getValue(context)));
}

// Unlike for sound, the range's end itself is a possible answer here.
double InputMovieEffect::getVideoTime(const Render::ObjectContext& context)
{
  const MediaInfo info = getMediaInfo();
  const auto range = getPlayRange(info);
  const double t = applyLoop(sourceTime(context), range);
  // Pictures hold the first or last frame outside the range.
  return t > range.second ? range.second : std::max(t, range.first);
}

double InputMovieEffect::getAudioTime(const Render::ObjectContext& context)
{
  const MediaInfo info = getMediaInfo();
  const auto range = getPlayRange(info);
  const double t = applyLoop(sourceTime(context), range);
  // The range's end already counts as outside. The answer lies past the duration, so a caller
  // detects silence by comparing with the duration, even where the play range ends earlier than
  // the media.
  return t < range.first || t >= range.second ? info.duration + 1.0 : t;
}

// Signed, 1.0 being normal speed. It takes the value at the section's first point, as
// getPlayPosition does.
double InputMovieEffect::getPlaySpeed(const Render::ObjectContext& context) const
{
  const int k = context.section.index;
  const double s = speedItem->valueAt(k) / 100.0;
  // A position curve that falls in this section plays the sound backwards.
  if (!positionIsTimed() && playPositionItem->valueAt(k + 1) < playPositionItem->valueAt(k)) {
    return -s;
  }
  return s;
}

// The source seconds that would have passed since the object's start had the current section's
// speed applied throughout, without sign: frame 60 of an object from 0 at 200 percent and 30 / 1
// gives 2 * 60 / 30 = 4.
double InputMovieEffect::getElapsedAtSpeed(const Render::ObjectContext& context) const
{
  int rate = 30, scale = 1;
  sceneRate(context.scene, rate, scale);
  const int start = context.object ? context.object->startFrame : 0;
  return std::abs(speedItem->valueAt(context.section.index) / 100.0) * (context.time - start) * scale / rate;
}

std::wstring InputMovieEffect::mediaName() const
{
  if (sceneItem) {
    return Cache::makeSceneFileName(sceneItem->value);
  }
  return fileItem ? fileItem->path : std::wstring();
}

// The multi-track class overrides this with the chosen track.
std::int32_t InputMovieEffect::mediaTrack(const MediaInfo&) const { return 0; }

std::unique_ptr<Media::AudioBuffer> InputMovieEffect::readFrameAudio(const Render::ObjectContext& context)
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  const MediaInfo info = getMediaInfo();
  if (!caches || !info.valid) {
    return nullptr;
  }
  const double time = getAudioTime(context);
  // Catches both the end of the media and getAudioTime's answer for times outside the play range.
  if (time >= info.duration) {
    return nullptr;
  }
  const auto range = context.getAudioSampleRange();
  // The cache gets the sample offset together with the source time that the object's start would
  // have at this speed, not the time of this frame. At 200 percent from position 0, frame 60 at 30
  // / 1 has time 4 and elapsed 4, so the base is 0. Within a section of forward play without
  // looping the base stays the same from frame to frame.
  return caches->getAudioCache().readAudio(mediaName(), mediaTrack(info), {range.sampleOffset, range.rate},
                                           std::uint32_t(std::max(range.sampleCount, 0)),
                                           time - getElapsedAtSpeed(context), getPlaySpeed(context));
}

// Name, track, offset, base time and speed are formed as in readFrameAudio, so the two have to
// change together or the blocks loaded ahead would not match the later read.
void InputMovieEffect::prefetchFrameAudio(const Render::ObjectContext& context, double aheadSeconds)
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  const MediaInfo info = getMediaInfo();
  if (!caches || !info.valid) {
    return;
  }
  const double time = getAudioTime(context);
  if (time >= info.duration) {
    return;
  }
  const auto range = context.getAudioSampleRange();
  const double speed = getPlaySpeed(context);
  // Held in 64 bits so that adding the look-ahead cannot overflow before the total is limited to
  // 32 bits below.
  std::int64_t count = std::max(range.sampleCount, 0);
  // Reverse or standing play asks for the current frame's samples alone.
  if (aheadSeconds > 0.0 && speed > 0.0 && range.rate > 0) {
    // Target samples up to the media's end, less a sample: no block past the end is asked for.
    const double toEnd = (info.duration - time) / speed * range.rate - 1.0;
    // With duration 10, time 9, speed 1 and 48000 samples a second, toEnd is 47999. For a frame of
    // 1600 samples and 2 seconds ahead this gives min(96000, 46399), so 47999 samples in total.
    const double ahead = std::min(aheadSeconds * range.rate, toEnd - double(count));
    if (ahead >= 1.0)
      count += std::int64_t(ahead);
  }
  caches->getAudioCache().prefetchAudio(mediaName(), mediaTrack(info), {range.sampleOffset, range.rate},
                                        std::uint32_t(std::min<std::int64_t>(count, UINT32_MAX)),
                                        time - getElapsedAtSpeed(context), speed);
}

// When an edge moves or the object is split, the play position is rewritten so that the remaining
// frames keep showing the same source times.
bool InputMovieEffect::keepMediaOnRangeChange(EffectEvent& event)
{
  // With a loop or a changing speed or position, no single start and end could describe the
  // remaining part. The fixed-range setting holds the range for moved edges, but not for a split.
  if (!event.section || !event.object || !positionIsTimed() || !speedIsFixed() || (loopItem && loopItem->value) ||
      (positionIsRange() && fixedTimeRange() && (event.code == kStartFrameMoved || event.code == kEndFrameMoved))) {
    return false;
  }
  const MediaInfo info = getMediaInfo();
  if (!info.valid) {
    return false;
  }
  Edit::Object& object = *event.object;
  // Starts from the object as it is now; the branches below put back what the edit changed. A
  // split takes the whole timing from the object that was cut, a moved edge just its earlier
  // frame.
  Timing old{object.startFrame, object.endFrame, &object.sections};
  if (event.code == kObjectSplit) {
    const Edit::Object* before = event.cutObject();
    if (!before) {
      return false;
    }
    old = {before->startFrame, before->endFrame, &before->sections};
  } else if (event.code == kStartFrameMoved) {
    old.start = event.argument.integer;
  } else if (event.code == kEndFrameMoved) {
    old.end = event.argument.integer;
  }
  int rate = 30, scale = 1;
  sceneRate(event.section->scene.get(), rate, scale);
  const auto [lo, hi] = getPlayRange(info);
  const bool startMoved = object.startFrame != old.start;
  const bool endMoved = object.endFrame != old.end;
  const double unchanged = positionIsRange() ? lo : playPositionItem->valueAt(0);
  double d = unchanged;
  double f = hi;
  // Forward play: an object of frames 0 to 299 from position 0 at 100 percent and 30 / 1 whose
  // start moves to 60 gets position 60 / 30 = 2. The end frame is inclusive, hence the + 1: an end
  // moved to 149 gives 150 / 30 = 5.
  if (speedItem->valueAt(0) >= 0.0) {
    if (startMoved) {
      d = getPlayPosition(old, rate, scale, object.startFrame);
    }
    if (endMoved) {
      f = getPlayPosition(old, rate, scale, object.endFrame + 1);
    }
  } else {
    // Reverse play begins at the range's end, so the object's end belongs to the range's start.
    // With range 0 to 10 at -100 percent and 30 / 1, an end moved from 299 to 149 gives -5 + 10 -
    // 0 = 5, so the range becomes 5 to 10.
    if (endMoved) {
      d = getPlayPosition(old, rate, scale, object.endFrame + 1) + hi - d;
    }
    // The object's start belongs to the range's end: in the same example a start moved from 0 to
    // 60 gives -2 + 10 - 0 = 8, so the range becomes 0 to 8.
    if (startMoved) {
      f = getPlayPosition(old, rate, scale, object.startFrame) + hi - d;
    }
  }
  // The record is pushed before setValue changes the position below. A split pushes none here.
  if (event.code != kObjectSplit) {
    if (Undo::UndoService* undo = Undo::UndoService::Get()) {
      event.section->beginUndoStep();
      undo->pushEffectUpdate(selfEffect(event));
    }
  }
  event.section->notifyObjectEdited = true;
  event.section->notifyLayerEdited = true;
  event.section->refreshTimeSetting = true;
  event.section->refreshColorSetting = true;
  event.section->refreshSettingValues = true; // the play position's rows show the new range
  // The inner max keeps the upper bound from falling below 0, since std::clamp requires ordered
  // bounds. The same holds for the range's end, which also may not come before the new start.
  const double first = std::clamp(d, 0.0, std::max(info.duration, 0.0));
  playPositionItem->setValue(first, 0);
  if (positionIsRange()) {
    playPositionItem->setValue(std::clamp(f, first, std::max(info.duration, first)), 1);
  }
  if (event.code == kStartFrameMoved || event.code == kEndFrameMoved) {
    // Has to follow setValue, because the fit measures the range from the position just written.
    // It shortens an object that was pulled out beyond its media.
    fitObjectLength(event, false);
  }
  return true;
}

// The fitted length comes from one speed over one stretch of source, so moving positions, changing
// speeds, loops and objects divided into sections are refused.
bool InputMovieEffect::canFit(const Edit::Object& object, const MediaInfo& info) const
{
  return positionIsTimed() && speedIsFixed() && !(loopItem && loopItem->value) && object.sections.empty() && info.valid;
}

// The caller must have checked that the event has a section and an object.
void InputMovieEffect::applyFit(EffectEvent& event, int frames, bool anchorAtEnd, bool record)
{
  Edit::UpdateSection& section = *event.section;
  Edit::Scene* scene = section.scene.get();
  if (!scene) {
    return;
  }
  // The event holds a plain pointer, while the undo record and the section take the shared one
  // from the layer. If the layer has another object at that frame, nothing is changed.
  auto object = scene->getLayerEntry(event.object->layerIndex).findObjectAt(event.object->startFrame);
  if (!object || object.get() != event.object) {
    return;
  }
  if (record) {
    if (Undo::UndoService* undo = Undo::UndoService::Get()) {
      section.beginUndoStep();
      undo->pushObjectUpdate(object);
    }
  }
  // For a dropped file the length is still set, but the section's refresh and notification flags
  // are left alone.
  if (event.code != kFileDropped) {
    section.updateLayers = true;
    section.notifyObjectEdited = true;
    section.editedObject = object;
    section.notifyLayerEdited = true;
    section.refreshTimeSetting = true;
    section.refreshColorSetting = true;
  }
  scene->fitObjectLength(*object, frames, anchorAtEnd);
}

// With reset, the play position returns to the whole media and the object may grow or shrink.
// Without it, the position stays and the object can just become shorter.
bool InputMovieEffect::fitObjectLength(EffectEvent& event, bool reset)
{
  if (!event.section || !event.object) {
    return false;
  }
  const MediaInfo info = getMediaInfo();
  if (!canFit(*event.object, info)) {
    return false;
  }
  const auto [lo, hi] = getPlayRange(info);
  double start = positionIsRange() ? lo : playPositionItem->valueAt(0);
  double end = hi;
  if (reset) {
    playPositionItem->setValue(0.0, 0);
    if (positionIsRange()) {
      playPositionItem->setValue(info.duration, 1);
    }
    event.section->refreshSettingValues = true; // the play position's rows show the media's range
    start = 0.0;
    end = info.duration;
  }
  const double s = speedItem->valueAt(0) / 100.0;
  // Also keeps a speed of 0 out of the division below.
  if (std::abs(s) <= kSmallestFittingSpeed) {
    return false;
  }
  int rate = 30, scale = 1;
  sceneRate(event.section->scene.get(), rate, scale);
  // The absolute value makes reverse speeds count like forward ones: 10 seconds at 200 percent and
  // 30 / 1 need 10 / 2 * 30 = 150 frames. The result is at least one frame.
  const int frames = std::max(1, int(std::lround(std::abs((end - start) / s) * rate / scale)));
  if (!reset && frames >= event.object->endFrame - event.object->startFrame + 1) {
    return false; // only a shorter media shortens the object
  }
  // For moved edges keepMediaOnRangeChange has already pushed its effect record, so no object
  // record is added here; a drop adds none either.
  const bool record = event.code != kFileDropped && event.code != kStartFrameMoved && event.code != kEndFrameMoved;
  applyFit(event, frames, event.code == kStartFrameMoved, record);
  return true;
}

// Leaves the play position alone and, unlike fitObjectLength without reset, can also lengthen the
// object.
bool InputMovieEffect::fitLengthToSpeed(EffectEvent& event)
{
  if (!event.section || !event.object) {
    return false;
  }
  const MediaInfo info = getMediaInfo();
  if (!canFit(*event.object, info)) {
    return false;
  }
  const auto [lo, hi] = getPlayRange(info);
  const double s = speedItem->valueAt(0) / 100.0;
  if (std::abs(s) <= kSmallestFittingSpeed) {
    return false;
  }
  int rate = 30, scale = 1;
  sceneRate(event.section->scene.get(), rate, scale);
  // A range of 2 to 8 at 50 percent and 30 / 1 needs 6 / 0.5 * 30 = 360 frames.
  const int frames = std::max(1, int(std::lround(std::abs((hi - lo) / s) * rate / scale)));
  applyFit(event, frames, false, true);
  return true;
}

bool InputMovieEffect::setDroppedFile(EffectEvent& event)
{
  // Without this the fit below could still measure the earlier file. An event without a path
  // leaves the item's file as it is.
  clearMediaGeneration();
  if (fileItem && event.path()) {
    fileItem->setFilePath(System::FileName::toExpandedPath(event.path()));
  }
  // The drop counts as handled whether or not the length could be fitted.
  fitObjectLength(event, true);
  return true;
}

bool InputMovieEffect::checkFile(EffectEvent& event)
{
  clearMediaGeneration();
  // Fetched first, since a refused file needs it further down.
  const std::wstring earlier = fileItem ? fileItem->takeReplacedPath() : std::wstring();
  if (!fileItem || fileItem->path.empty()) {
    return false;
  }
  // Valid means that the stream of this input exists, so a file with sound alone is refused by a
  // video input.
  if (getMediaInfo().valid) {
    fitObjectLength(event, true);
    return true;
  }
  // A refused choice leaves the item as it was; a path that came otherwise is cleared.
  const std::wstring refused = fileItem->path;
  Plugin::InputService::postUnsupported(refused);
  fileItem->setFilePath(earlier);
  // The check above stored the refused file's facts, so they have to be dropped once the path is
  // put back.
  clearMediaGeneration();
  return false;
}

std::wstring InputMovieEffect::makeMediaInformationText()
{
  if (!fileItem || fileItem->path.empty()) {
    return {};
  }
  const std::wstring& path = fileItem->path;
  Plugin::InputService* input = Plugin::InputService::Get();
  // The stream details come from the open file, the duration from the cached facts. If the file
  // cannot be opened, the text is the path alone.
  auto file = input ? input->getInputFile(path, streamKind) : nullptr;
  if (!file) {
    return path;
  }
  const MediaInfo info = getMediaInfo();
  std::wstring text = path + L"\nTotalTime: " + System::formatTimeSeconds(info.duration) + L"\n";
  if (file->hasVideo()) {
    const wchar_t* format = L"";
    switch (file->pixelFormat) {
    case 10:
      format = L"RGBA64bit(HF64)";
      break;
    case 11:
      format = L"RGBA64bit(PA64)";
      break;
    case 13:
      format = L"YC48";
      break;
    case 87:
      format = L"RGB32bit";
      break;
    case 88:
      format = L"RGB24bit";
      break;
    case 107:
      format = L"YUY2";
      break;
    // Other formats leave the name blank, and the size and frame rate are still shown.
    default:
      break;
    }
    text += System::formatText(
        L"Video: %d x %d / %lsfps / %ls\n", file->width, file->height,
        System::toNumberText(Edit::FrameRate::toNumber(int(file->rate), int(file->scale))).c_str(), format);
  }
  if (file->hasAudio()) {
    const wchar_t* format = file->audioFormatTag == 1 ? L"PCM" : file->audioFormatTag == 3 ? L"PCM(float)" : L"";
    text += System::formatText(L"Audio: %lskhz / %dch / %ls%dbit\n",
                               System::toNumberText(file->audioSampleRate / 1000.0).c_str(), file->audioChannels,
                               format, file->audioBits);
  }
  text += L"Plugin: ";
  if (file->plugin) {
    text += file->plugin->name;
  }
  return text;
}

bool InputMovieEffect::showMediaInformation()
{
  // A scene shows its own tip; false tells the caller that there was no scene or file to describe.
  if (sceneItem) {
    auto scene = sceneOf(sceneItem->value);
    if (!scene) {
      return false;
    }
    scene->showInformationTip();
    return true;
  }
  if (!fileItem || fileItem->path.empty()) {
    return false;
  }
  Dialog::showToolTipAtCursor(makeMediaInformationText(), -1);
  return true;
}

// Passes no scene to the base class, so a multi-track input reads from a file.
InputMultiTrackMovieEffect::InputMultiTrackMovieEffect(EffectItemNumber& playPosition, EffectItemNumber& speed,
                                                       EffectItemFile* file, EffectItemCheck* loop, int kind,
                                                       EffectItemInteger& track)
    : InputMovieEffect(playPosition, speed, file, nullptr, loop, kind), trackItem(&track)
{}

std::int32_t InputMultiTrackMovieEffect::getTrack(const MediaInfo& info) const
{
  // Limits the value for reading and leaves the item unchanged, so the choice survives a file with
  // fewer tracks: with 3 tracks a value of 5 reads track 2.
  return info.trackCount > 1 ? std::min(info.trackCount - 1, trackItem->value) : 0;
}

void InputMultiTrackMovieEffect::refreshTrackItem()
{
  const MediaInfo info = getMediaInfo();
  if (info.valid && info.trackCount > 1) {
    // Tracks count from 0, so the highest choice is one below the count.
    trackItem->maximum = info.trackCount - 1;
    trackItem->hasControl = 1;
  } else {
    trackItem->maximum = 0;
    trackItem->hasControl = 0;
  }
}

void InputMultiTrackMovieEffect::refreshTrackControl(EffectEvent& event)
{
  const uint8_t had = trackItem->hasControl;
  refreshTrackItem();
  // A maximum that changes while the control stays does not rebuild the panels.
  if (trackItem->hasControl != had)
    event.rebuildPanels();
}

} // namespace Effect
