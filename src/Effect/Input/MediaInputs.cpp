/*
 * Builds the scene, figure and model inputs and holds the image input's file name pattern and the
 * model input's file filter as function-local statics. The constant at the end calls both
 * accessors during static initialisation, so neither is first built later.
 */
#include "Effect/Input/MediaInputs.h"

#include "Effect/EffectService.h"
#include "Effect/Movement/MovementBase.h"
#include "Effect/Movement/Movements.h"
#include "Resource/FigureResource.h"

namespace Effect {

SceneLoad::SceneLoad()
    : EffectClass(L"シーン", EffectType::Input, MediaType::VideoAudio),
      InputMovieEffect(playPosition, speed, nullptr, &scene, &loop, 1)
{
  speed.notify = 1;
  scene.notify = 1;
  setupPlayPosition();
}

int SceneLoad::queryMedia(int code) { return code == 0 ? 1 : 0; }

const std::wregex& ImageLoad::numberedFilePattern()
{
  // The digits are the last run before the extension: "shot12_034.png" splits into "shot12_",
  // "034" and ".png". The prefix takes at least one character, so "034.png" gives "0" and "34".
  static const std::wregex pattern(L"^(.+?)([0-9]+)(\\.[^.]+)$");
  return pattern;
}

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
