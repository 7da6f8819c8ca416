#pragma once
// The inputs that take their content from a file or another scene: movie, audio, scene, image,
// figure and model. Each class here holds its items in display and file order; what it renders
// is the processing side's.
#include <atomic>
#include <map>
#include <mutex>
#include <regex>

#include "Effect/EffectClass.h"
#include "Effect/Input/InputMovieEffect.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemFile.h"
#include "Effect/Item/EffectItemInteger.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemYUV.h"

namespace Render {
class RenderWorkerBase;
}
namespace Edit {
class Object;
}

namespace Effect {

class MovieLoad : public EffectClass<MovieLoad>, public InputMultiTrackMovieEffect {
public:
  MovieLoad();

  VideoImage inputVideo(Render::ObjectContext& context) override;
  void preInputVideo(Render::ObjectContext& context) override;
  std::wstring getDisplayName() override;
  int queryMedia(int code) override;
  std::shared_ptr<Media::WaveformBuffer> getWaveform() override;
  double getWaveformPosition(Render::ObjectContext& context) override;
  // The sound of the frame through the audio cache, and its prefetch.
  AudioSamples inputAudio(Render::AudioObjectContext& context) override;
  void preInputAudio(Render::AudioObjectContext& context) override;
  bool itemEvent(EffectEvent& event) override;
  // The file row asks for the media information (code 100); the play position's row shows frame
  // numbers while the window shows positions so; the file row of a YUV movie offers the YUV
  // settings when the object draws its picture.
  void customizeItemControls(Component::EffectSetting& block) override;
  bool acceptsDroppedFile(const std::wstring& path) override;
  void updateItemVisibility() override;

  // The play position shown as a frame number counted from 1 ("DisplayPositionByFrame"): a
  // position (or a step, when `step`) in seconds to the number, and back; unchanged without a
  // frame rate.
  static double toFrameNumber(double seconds, bool step, double frameRate);
  static double fromFrameNumber(double number, bool step, double frameRate);
  // Whether the object draws a picture: its input is of video, or of video and audio followed by
  // an effect of video (or video and audio). The YUV settings are offered only then.
  static bool drawsVideo(const Edit::Object& object);

  EffectItemNumber playPosition{&items, L"再生位置", 0, 0, 100000, 0.001, EffectItemKind::PlayPosition};
  EffectItemNumber speed{&items, L"再生速度", 100, -2000, 2000, 0.01};
  EffectItemFile file{&items, L"ファイル", L"", L""};
  EffectItemInteger track{&items, L"トラック", 0, 0, 0};
  EffectItemCheck loop{&items, L"ループ再生", false};
  EffectItemInteger withAudio{&items, L"音声付き", 0, 0, 1, false, EffectItemKind::HiddenInteger};
  EffectItemYUV yuv{&items, L"YUV"};
};

class AudioLoad : public EffectClass<AudioLoad>, public InputMultiTrackMovieEffect {
public:
  AudioLoad();

  std::wstring getDisplayName() override;
  std::shared_ptr<Media::WaveformBuffer> getWaveform() override;
  double getWaveformPosition(Render::ObjectContext& context) override;
  // The sound of the frame through the audio cache, and its prefetch.
  AudioSamples inputAudio(Render::AudioObjectContext& context) override;
  void preInputAudio(Render::AudioObjectContext& context) override;
  bool itemEvent(EffectEvent& event) override;
  // The file row asks for the media information (code 100).
  void customizeItemControls(Component::EffectSetting& block) override;
  bool acceptsDroppedFile(const std::wstring& path) override;
  void updateItemVisibility() override;

  EffectItemNumber playPosition{&items, L"再生位置", 0, 0, 100000, 0.001};
  EffectItemNumber speed{&items, L"再生速度", 100, -2000, 2000, 0.01};
  EffectItemFile file{&items, L"ファイル", L"", L""};
  EffectItemInteger track{&items, L"トラック", 0, 0, 0};
  EffectItemCheck loop{&items, L"ループ再生", false};
};

class SceneLoad : public EffectClass<SceneLoad>, public InputMovieEffect {
public:
  SceneLoad();
  int queryMedia(int code) override;
  // The scene's frame at the play position, rendered through the image cache on the walk, and
  // its sound through the audio cache. A scene reached again inside its own render (directly or
  // through other scenes) shows nothing there: its frame would wait for the render it is part of.
  VideoImage inputVideo(Render::ObjectContext& context) override;
  void preInputVideo(Render::ObjectContext& context) override;
  AudioSamples inputAudio(Render::AudioObjectContext& context) override;
  void preInputAudio(Render::AudioObjectContext& context) override;
  std::wstring getDisplayName() override;
  // A new speed refits the length; a new scene refits it from the scene's start; trims keep the
  // shown frames in place; code 100 shows the scene's information.
  bool itemEvent(EffectEvent& event) override;
  // The scene row asks for that information.
  void customizeItemControls(Component::EffectSetting& block) override;

  EffectItemNumber playPosition{&items, L"再生位置", 0, 0, 100000, 0.001};
  EffectItemNumber speed{&items, L"再生速度", 100, -2000, 2000, 0.01};
  EffectItemScene scene{&items, L"シーン", 0, 0, 1000000};
  EffectItemCheck loop{&items, L"ループ再生", false};

private:
  // Whether the calling thread's render of the worker is inside the shown scene; warns once.
  bool recursive(const Render::RenderWorkerBase* worker);
  std::atomic<bool> recursionWarned_{false};
};

class ImageLoad : public EffectClass<ImageLoad> {
public:
  ImageLoad();

  VideoImage inputVideo(Render::ObjectContext& context) override;
  void preInputVideo(Render::ObjectContext& context) override;
  std::wstring getDisplayName() override;
  bool itemEvent(EffectEvent& event) override;
  // The file row asks for the media information (code 100).
  void customizeItemControls(Component::EffectSetting& block) override;
  bool acceptsDroppedFile(const std::wstring& path) override;
  void updateItemVisibility() override;

  // Splits a file name into prefix, digits and extension: "^(.+?)([0-9]+)(\.[^.]+)$".
  static const std::wregex& numberedFilePattern();

  // The file shown at the context's frame: the item's path, or the sequence's file of the
  // number shown ("表示番号", or the frame of the object when it is 0 and does not move).
  std::wstring getImagePath(const Render::ObjectContext& context);
  // The tool tip of the image: path, size and reader.
  std::wstring makeImageInformationText();

  EffectItemFile file{&items, L"ファイル", L"", L""};
  EffectItemNumber displayNumber{&items, L"表示番号", 0, 0, 10000, 1};
  EffectItemCheck sequence{&items, L"連番ファイル", false};

private:
  // The sequence table, scanned once after each change by whichever thread needs it first.
  struct Sequence {
    bool scanned = false;
    std::wstring prefix;
    std::wstring suffix;
    std::map<int, std::wstring> digits; // number -> its digit text in the file name
    int first = 0;
    int last = 0;
  };
  void scanSequence(Sequence& sequence) const;
  void invalidateSequence();

  std::mutex sequenceMutex_;
  Sequence sequence_;
};

class FigureLoad : public EffectClass<FigureLoad> {
public:
  FigureLoad();
  VideoImage inputVideo(Render::ObjectContext& context) override;
  std::wstring getDisplayName() override;
  bool itemEvent(EffectEvent& event) override;
  bool acceptsDroppedFile(const std::wstring& path) override;

  // The image's width and height for a size and an aspect (percent); 0 x 0 when a side is below 1.
  static std::pair<std::uint32_t, std::uint32_t> imageSize(float size, float aspect);

  EffectItemFigureSelect figure{&items, L"図形の種類"};
  EffectItemNumber size{&items, L"サイズ", 100, 0, 4000, 1};
  EffectItemNumber aspect{&items, L"縦横比", 0, -100, 100, 0.01};
  EffectItemNumber lineWidth{&items, L"ライン幅", 4000, 0, 4000, 1};
  EffectItemColor color{&items, L"色", 255, 255, 255};
  EffectItemCheck roundCorners{&items, L"角を丸くする", false};
  // The figure list the effect was built with.
  const EffectItemSelect::SharedList* figureList;
};

class ModelLoad : public EffectClass<ModelLoad> {
public:
  ModelLoad();
  // Draws the model from the model cache into the frame with the object's placement (after the
  // chain's filters moved it) and gives no image: the output draws nothing else for it.
  VideoImage inputVideo(Render::ObjectContext& context) override;
  void preInputVideo(Render::ObjectContext& context) override;
  // The file name without its folders, or the effect's name.
  std::wstring getDisplayName() override;
  // A dropped file becomes the path; code 100 shows the full path.
  bool itemEvent(EffectEvent& event) override;
  void customizeItemControls(Component::EffectSetting& block) override;
  bool acceptsDroppedFile(const std::wstring& path) override;

  // The model cache's key: the path, with "*" in front when 座標系を調整 is on.
  std::wstring getCacheKey() const;

  // "ObjFile (*.obj)".
  static const std::wstring& objFileFilter();

  EffectItemFile file{&items, L"ファイル", L"", objFileFilter()};
  EffectItemCheck adjustAxes{&items, L"座標系を調整", false};
};

} // namespace Effect
