// The script runs of the script effects and movements: an instance of the script's engine per
// evaluation, holding the script lock for the run; a failure logs "script exception: %s" and the
// frame goes on without the effect's image (a movement gives 0).
#include <stdexcept>

#include "Edit/Object.h"
#include "Effect/Control/SceneChange.h"
#include "Effect/Movement/ScriptMovement.h"
#include "Effect/Script/ScriptEffects.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Plugin/Script/ScriptFrameBudget.h"
#include "Plugin/Script/ScriptPlugin.h"
#include "Plugin/Script/ScriptPluginInstance.h"
#include "Plugin/Script/ScriptService.h"
#include "Render/ObjectContext.h"
#include "System/Exception.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Effect {

namespace {

void logScriptException(const char* place, const std::exception& e)
{
  System::Log::warn(place, "script exception: %s", e.what());
}

} // namespace

// The script has no engine: the effect cannot run at all (told once, not per frame).
struct ScriptEffect::NoEngine : std::runtime_error {
  NoEngine()
      : std::runtime_error(Plugin::ScriptService::Get() ? "no default script plugin."
                                                        : "no script engine: Plugin::ScriptService not created.")
  {}
};

void ScriptEffect::reportFailure(const char* place, const std::exception& e)
{
  // The frame's script time is spent or the frame is given up: told once for the frame.
  if (dynamic_cast<const Plugin::ScriptSkipped*>(&e))
    return;
  if (dynamic_cast<const NoEngine*>(&e))
    noteCannotRun(place, e.what());
  else
    logScriptException(place, e);
}

std::shared_ptr<Plugin::ScriptPlugin> ScriptEffect::findEngine(const std::string* key)
{
  return Plugin::ScriptService::require().findScriptPlugin(key ? key->c_str() : nullptr);
}

VideoImage ScriptEffect::runScript(const std::string& text, VideoImage image, Render::ObjectContext& context,
                                   float sceneChangeProgress)
{
  // The resource is held for the run: a reload may replace the text meanwhile.
  const std::shared_ptr<CommonResource> resource = resource_;
  if (!resource->engine)
    throw NoEngine();
  auto instance = resource->engine->createEffectInstance(*this, context);
  instance->setObjectBuffer(std::move(image));
  instance->sceneChangeProgress = sceneChangeProgress;
  instance->executeEffect(text);
  return instance->takeObjectBuffer();
}

VideoImage ScriptInput::inputVideo(Render::ObjectContext& context)
{
  try {
    return runScript(resource_->text, {}, context);
  } catch (const std::exception& e) {
    reportFailure("Effect::ScriptInput::inputVideo", e);
    return {};
  }
}

VideoImage ScriptFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  try {
    const std::shared_ptr<CommonResource> resource = resource_;
    return runScript(resource->text, std::move(image), context);
  } catch (const std::exception& e) {
    reportFailure("Effect::ScriptFilter::filterVideo", e);
    return {};
  }
}

void CameraScript::preInputVideo(Render::ObjectContext& context)
{
  try {
    const std::shared_ptr<CommonResource> resource = resource_;
    runScript(resource->text, {}, context);
  } catch (const std::exception& e) {
    reportFailure("Effect::CameraScript::preInputVideo", e);
  }
}

void SceneChangeScript::preInputVideo(Render::ObjectContext& context) { SceneChange::renderBeforeImage(context); }

void SceneChangeScript::controlVideo(Render::ObjectContext& context)
{
  static const char* const place = "Effect::SceneChangeScript::controlVideo";
  VideoImage before = SceneChange::takeBeforeImage(context, place);
  if (!before)
    return;
  try {
    const std::shared_ptr<CommonResource> resource = resource_;
    const float progress =
        context.object ? SceneChange::progressAt(context.time, context.object->startFrame, context.object->endFrame)
                       : 0;
    runScript(resource->text, std::move(before), context, progress);
  } catch (const std::exception& e) {
    reportFailure(place, e);
  }
}

void SceneChangeScript::getOutputView(OutputView& view, Render::ObjectContext& context) { view = context.view; }

bool SceneChangeScript::drawWithOwnView(const OutputView& view, Media::ResourceBuffer& target, const VideoImage& image,
                                        Media::VertexList* vertexList)
{
  drawWithView(view, target, image, vertexList);
  return true;
}

std::string ScriptEdit::scriptText()
{
  // A conversion per run would be a good part of a short script's run.
  std::lock_guard<std::mutex> lock(textMutex_);
  if (convertedFrom_ != script.text) {
    converted_ = System::wideToUtf8(script.text);
    convertedFrom_ = script.text;
  }
  return converted_;
}

VideoImage ScriptEdit::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  try {
    return runScript(scriptText(), std::move(image), context);
  } catch (const std::exception& e) {
    reportFailure("Effect::ScriptEdit::filterVideo", e);
    return {};
  }
}

double ScriptMovement::getValue(const EffectItemNumber& item, const Render::SectionInfo& section,
                                const Render::ObjectContext& context) const
{
  try {
    const std::shared_ptr<ScriptEffect::CommonResource> info = info_;
    if (!info->engine) {
      if (!cannotRunNoted_.exchange(true))
        System::Log::warnWide("Effect::ScriptMovement::getValue", L"%ls can not run: no default script plugin.",
                              info->name.c_str());
      return 0;
    }
    auto instance = info->engine->createMovementInstance(*this, *info, item, section, context);
    return instance->executeMovement(info->text);
  } catch (const std::exception& e) {
    logScriptException("Effect::ScriptMovement::getValue", e);
    return 0;
  }
}

} // namespace Effect
