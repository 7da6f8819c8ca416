#pragma once
// The inputs that take their content from a file or another scene: movie, audio, scene, image,
// figure and model. Each class here holds its items in display and file order; what it renders
// is the processing side's.
#include <map>
#include <regex>

#include "Effect/EffectClass.h"
#include "Effect/EffectItemCheck.h"
#include "Effect/EffectItemColor.h"
#include "Effect/EffectItemFile.h"
#include "Effect/EffectItemInteger.h"
#include "Effect/EffectItemNumber.h"
#include "Effect/EffectItemYUV.h"

namespace Effect {

// The part the movie-like inputs share: which of their items are play position, speed, file,
// scene and loop, and the kind of stream they play.
class InputMovieEffect {
public:
  InputMovieEffect(EffectItemNumber& playPosition, EffectItemNumber& speed, EffectItemFile* file,
                   EffectItemScene* scene, EffectItemCheck* loop, int streamKind);
  virtual ~InputMovieEffect() = default;

  // Gives the play position the "再生範囲" movement and offers it in its movement menu.
  void setupPlayPosition();

  EffectItemNumber* playPositionItem;
  EffectItemNumber* speedItem;
  EffectItemFile* fileItem;
  EffectItemScene* sceneItem;
  EffectItemCheck* loopItem;
  int streamKind; // 1 video, 2 audio
};

// Adds the track choice of multi-track media files.
class InputMultiTrackMovieEffect : public InputMovieEffect {
public:
  InputMultiTrackMovieEffect(EffectItemNumber& playPosition, EffectItemNumber& speed, EffectItemFile* file,
                             EffectItemCheck* loop, int streamKind, EffectItemInteger& track);
  EffectItemInteger* trackItem;
};

class MovieLoad : public EffectClass<MovieLoad>, public InputMultiTrackMovieEffect {
public:
  MovieLoad();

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

  EffectItemNumber playPosition{&items, L"再生位置", 0, 0, 100000, 0.001};
  EffectItemNumber speed{&items, L"再生速度", 100, -2000, 2000, 0.01};
  EffectItemScene scene{&items, L"シーン", 0, 0, 1000000};
  EffectItemCheck loop{&items, L"ループ再生", false};
};

class ImageLoad : public EffectClass<ImageLoad> {
public:
  ImageLoad();

  // Splits a file name into prefix, digits and extension: "^(.+?)([0-9]+)(\.[^.]+)$".
  static const std::wregex& numberedFilePattern();

  EffectItemFile file{&items, L"ファイル", L"", L""};
  EffectItemNumber displayNumber{&items, L"表示番号", 0, 0, 10000, 1};
  EffectItemCheck sequence{&items, L"連番ファイル", false};

  // Sequence state, filled by the processing side.
  std::wstring sequencePrefix;
  std::wstring sequenceExtension;
  std::map<int, std::wstring> sequenceFiles;
  int firstNumber = 0;
  int lastNumber = 0;
};

class FigureLoad : public EffectClass<FigureLoad> {
public:
  FigureLoad();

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

  // "ObjFile (*.obj)".
  static const std::wstring& objFileFilter();

  EffectItemFile file{&items, L"ファイル", L"", objFileFilter()};
  EffectItemCheck adjustAxes{&items, L"座標系を調整", false};
};

} // namespace Effect
