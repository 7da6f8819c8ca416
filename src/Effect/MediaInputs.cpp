/*
 * Builds the input effects and ties the movie-like ones to the items they share. Movie, audio and
 * scene inputs hand the addresses of their own items to a common base, through which play
 * position, speed and source can be reached without the concrete class. Either the file or the
 * scene pointer is null, depending on the source. The base is constructed before the items, so
 * whatever touches an item waits for the constructor body.
 */
#include "Effect/MediaInputs.h"

#include "Effect/EffectService.h"
#include "Effect/MovementBase.h"
#include "Effect/Movements.h"
#include "Resource/FigureResource.h"

namespace Effect {

// Stores addresses and reads nothing through them, because the derived classes pass members that
// are not constructed yet.
InputMovieEffect::InputMovieEffect(EffectItemNumber& playPosition, EffectItemNumber& speed, EffectItemFile* file,
                                   EffectItemScene* scene, EffectItemCheck* loop, int streamKind)
    : playPositionItem(&playPosition), speedItem(&speed), fileItem(file), sceneItem(scene), loopItem(loop),
      streamKind(streamKind)
{}

void InputMovieEffect::setupPlayPosition()
{
  playPositionItem->setMovement(&Movements::movieRange());
  // The lookup is made when the filter runs, not here; a range movement that is not found is left
  // out of the list.
  playPositionItem->movementFilter = [](std::vector<MovementDefine*>& list) {
    if (MovementDefine* range = EffectService::findMovementDefine(Movements::movieRange().name))
      list.push_back(range);
  };
}

InputMultiTrackMovieEffect::InputMultiTrackMovieEffect(EffectItemNumber& playPosition, EffectItemNumber& speed,
                                                       EffectItemFile* file, EffectItemCheck* loop, int streamKind,
                                                       EffectItemInteger& track)
    : InputMovieEffect(playPosition, speed, file, nullptr, loop, streamKind), trackItem(&track)
{}

MovieLoad::MovieLoad()
    : EffectClass(L"動画ファイル", EffectType::Input, MediaType::VideoAudio),
      InputMultiTrackMovieEffect(playPosition, speed, &file, &loop, 1, track)
{
  speed.notify = 1;
  file.notify = 1;
  track.notify = 1;
  setupPlayPosition();
}

AudioLoad::AudioLoad()
    : EffectClass(L"音声ファイル", EffectType::Input, MediaType::Audio),
      InputMultiTrackMovieEffect(playPosition, speed, &file, &loop, 2, track)
{
  speed.notify = 1;
  file.notify = 1;
  track.notify = 1;
  setupPlayPosition();
}

SceneLoad::SceneLoad()
    : EffectClass(L"シーン", EffectType::Input, MediaType::VideoAudio),
      InputMovieEffect(playPosition, speed, nullptr, &scene, &loop, 1)
{
  speed.notify = 1;
  scene.notify = 1;
  setupPlayPosition();
}

int SceneLoad::queryMedia(int code) { return code == 0 ? 1 : 0; }

ImageLoad::ImageLoad() : EffectClass(L"画像ファイル", EffectType::Input, MediaType::Video)
{
  file.notify = 1;
  sequence.notify = 1;
}

const std::wregex& ImageLoad::numberedFilePattern()
{
  // The lazy prefix still needs one character and the digits must touch the last extension:
  // "shot0012.png" gives "shot", "0012" and ".png", while "0012.png" gives "0", "012" and ".png".
  static const std::wregex pattern(L"^(.+?)([0-9]+)(\\.[^.]+)$");
  return pattern;
}

// Keeps the address of the list, not a copy, so the list has to outlive the effect.
FigureLoad::FigureLoad()
    : EffectClass(L"図形", EffectType::Input, MediaType::Video), figureList(&Resource::FigureResource::getFigureList())
{
  figure.notify = 1;
}

const std::wstring& ModelLoad::objFileFilter()
{
  static const std::wstring filter = makeFileFilter(L"ObjFile (*.obj)");
  return filter;
}

ModelLoad::ModelLoad() : EffectClass(L"モデルファイル", EffectType::Input, MediaType::Video) {}

// The numbered-file pattern and the filter record exist before the registry is filled.
namespace {
const bool builtEarly = (ImageLoad::numberedFilePattern(), ModelLoad::objFileFilter(), true);
}

} // namespace Effect
