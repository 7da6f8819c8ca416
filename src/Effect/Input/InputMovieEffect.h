#pragma once
// Everything about time that the movie, audio, scene and waveform inputs share: the media
// information of the file or scene, the play position and speed, looping and reverse play, the
// source time of a frame for pictures and for sound, keeping the source in place when the object
// is trimmed, fitting the object's length to the media, and the media information tool tip.
//
// The information is read once per media generation (the input service's counter, which changes
// when the open files are closed); render threads and the UI thread read it under one lock.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Effect/EffectTypes.h"

namespace Render {
struct ObjectContext;
}
namespace Media {
class AudioBuffer;
}
namespace Edit {
class Object;
}

namespace Effect {

class EffectItemNumber;
class EffectItemFile;
class EffectItemScene;
class EffectItemCheck;
struct EffectEvent;

class InputMovieEffect {
public:
  // One consistent reading of the media.
  struct MediaInfo {
    double duration = 0.0;  // seconds
    double frameRate = 0.0; // frames a second; 0 for audio files
    std::int32_t trackCount = 0;
    std::int32_t generation = 0; // 0: read again
    bool hasVideo = false;
    bool hasAudio = false;
    bool yuy2 = false;
    bool yc48 = false;
    bool valid = false;
  };
  // The object as an edit saw it before (start, end, section boundaries).
  struct Timing {
    int start = 0;
    int end = 0;
    const std::vector<int>* sections = nullptr;
  };

  InputMovieEffect(EffectItemNumber& playPosition, EffectItemNumber& speed, EffectItemFile* file,
                   EffectItemScene* scene, EffectItemCheck* loop, int streamKind);
  virtual ~InputMovieEffect() = default;

  // Gives the play position the "再生範囲" movement and offers it in its movement menu.
  void setupPlayPosition();

  // The information, read again when the media generation changed; valid means the media has
  // the stream of this input (sound for the audio kind, pictures for the video kind).
  MediaInfo getMediaInfo();
  bool updateMediaInfo() { return getMediaInfo().valid; }
  // Makes the next use read the information again.
  void clearMediaGeneration();

  std::pair<double, double> getPlayRange(const MediaInfo& info) const;
  // The source time before looping at a (fractional) frame x of the scene, with the timing of
  // the object (or of the given old timing).
  double getPlayPosition(const Render::ObjectContext& context, double x) const;
  double getPlayPosition(const Timing& timing, int rate, int scale, double x) const;
  double applyLoop(double t, std::pair<double, double> range) const;
  double getVideoTime(const Render::ObjectContext& context);
  // Times outside the range give duration + 1: no sound.
  double getAudioTime(const Render::ObjectContext& context);
  double getPlaySpeed(const Render::ObjectContext& context) const;
  double getElapsedAtSpeed(const Render::ObjectContext& context) const;

  // The sound of the context's frame (its sample range at the scene's rate) through the audio
  // cache; none without valid media or outside the play range. The prefetch asks ahead, also for
  // the sound of the next aheadSeconds (forward play, up to the end of the media), so the blocks of
  // the frames that follow load beside them.
  std::unique_ptr<Media::AudioBuffer> readFrameAudio(const Render::ObjectContext& context);
  void prefetchFrameAudio(const Render::ObjectContext& context, double aheadSeconds = 0.0);

  // Item events; each returns whether it handled the event.
  bool keepMediaOnRangeChange(EffectEvent& event);
  bool fitObjectLength(EffectEvent& event, bool reset);
  bool fitLengthToSpeed(EffectEvent& event);
  bool setDroppedFile(EffectEvent& event);
  bool checkFile(EffectEvent& event);
  bool showMediaInformation();
  // The text of the media information tool tip (empty for an input without a file).
  std::wstring makeMediaInformationText();

  // Whether the play position is moved by "移動無し" or "再生範囲", and which of them.
  bool positionIsTimed() const;
  bool positionIsRange() const;
  bool speedIsFixed() const;

  EffectItemNumber* playPositionItem;
  EffectItemNumber* speedItem;
  EffectItemFile* fileItem;
  EffectItemScene* sceneItem;
  EffectItemCheck* loopItem;
  int streamKind; // 1 video, 2 audio

protected:
  // The information of the file or scene as it is now.
  MediaInfo readMediaInfo() const;
  // The owning effect (for undo records), set by the class that mixes this in.
  virtual std::shared_ptr<EffectBase> selfEffect(EffectEvent& event) const;
  // The name the caches know the media by (the file, or the scene's "*" name) and its track.
  std::wstring mediaName() const;
  virtual std::int32_t mediaTrack(const MediaInfo& info) const;

private:
  double sourceTime(const Render::ObjectContext& context) const;
  bool canFit(const Edit::Object& object, const MediaInfo& info) const;
  void applyFit(EffectEvent& event, int frames, bool anchorAtEnd, bool record);

  mutable std::mutex mediaMutex_;
  MediaInfo media_;
};

// Adds the track choice of multi-track media files.
class EffectItemInteger;
class InputMultiTrackMovieEffect : public InputMovieEffect {
public:
  InputMultiTrackMovieEffect(EffectItemNumber& playPosition, EffectItemNumber& speed, EffectItemFile* file,
                             EffectItemCheck* loop, int streamKind, EffectItemInteger& track);
  // The track to read: the item's value below the file's track count, 0 for a single track.
  std::int32_t getTrack(const MediaInfo& info) const;
  std::int32_t mediaTrack(const MediaInfo& info) const override { return getTrack(info); }
  // Track item maximum and control from the information.
  void refreshTrackItem();
  // The same after a new file; the setting window is built again when the control comes or goes.
  void refreshTrackControl(EffectEvent& event);
  EffectItemInteger* trackItem;
};

} // namespace Effect
