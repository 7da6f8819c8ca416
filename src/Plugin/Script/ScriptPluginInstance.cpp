/*
 * Holds the state one script run shares with the host: the object image, pending pixel writes, the
 * read-back copy and the context the script works in. Operations that replace, hand out or draw an
 * image first flush the pending writes, and pointers lent to the pixel prelude are taken back
 * before the data behind them changes. The getters turn a missing context into an exception saying
 * which kind of script is needed.
 */
#include "Plugin/Script/ScriptPluginInstance.h"

#include "Edit/Object.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Output/OutputEffects.h"
#include "Effect/Output/OutputShaderEffect.h"
#include "Media/Gpu/PixelWriteBatch.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/PixelCpuImage.h"
#include "Plugin/Script/ScriptInformation.h"
#include "Plugin/Script/ScriptInstance.h"
#include "Plugin/Script/ScriptPixelView.h"
#include "Render/ObjectContext.h"
#include "System/Exception.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Plugin {
namespace {

[[noreturn]] void notImplement(const char* operation)
{
  throw System::makeException((std::string("Plugin::ScriptPluginInstance::") + operation).c_str(), "not implement.");
}

// A static string, because scriptName and scriptFolder return references even when there is no
// information.
const std::wstring& emptyText()
{
  static const std::wstring empty;
  return empty;
}

} // namespace

ScriptPluginInstance::ScriptPluginInstance() = default;

ScriptPluginInstance::~ScriptPluginInstance()
{
  // Writes into the frame buffer count also when the run failed after them.
  try {
    // An exception leaving a destructor would end the program, so a failed flush is only logged.
    flushPixelWrites();
  } catch (const std::exception& e) {
    System::Log::warn("Plugin::ScriptPluginInstance::~ScriptPluginInstance", "%s", e.what());
  }
}

void ScriptPluginInstance::executeEffect(const std::string&) { notImplement("executeEffect"); }
double ScriptPluginInstance::executeMovement(const std::string&) { notImplement("executeMovement"); }
void ScriptPluginInstance::setScriptVariables() { notImplement("setScriptVariables"); }
double ScriptPluginInstance::getFieldNumber(const char*) { notImplement("getFieldNumber"); }
void ScriptPluginInstance::setFieldNumber(const char*, double) { notImplement("setFieldNumber"); }
void ScriptPluginInstance::setFieldBoolean(const char*, bool) { notImplement("setFieldBoolean"); }

void ScriptPluginInstance::setObjectBuffer(Image image)
{
  // Pending writes belong to the image being replaced, so they are applied before it goes.
  flushPixelWrites();
  closePixelReads();
  objectImage = std::move(image);
}

ScriptPluginInstance::Image ScriptPluginInstance::takeObjectBuffer()
{
  flushPixelWrites();
  closePixelReads();
  return std::move(objectImage);
}

void ScriptPluginInstance::flushPixelWrites()
{
  // The prelude's write pointers are withdrawn first, so it cannot store into a copy that is being
  // flushed.
  closePixelWrites();
  if (pixelCopy)
    pixelCopy->flush();
  if (pixelWrites)
    pixelWrites->flush();
}

void ScriptPluginInstance::closePixelReads()
{
  if (!pixelView)
    return;
  // Width, height and type stay as they are, because the write copy shares them; the reading flag
  // alone says whether the read copy is available.
  pixelView->reading = 0;
  pixelView->readStride = 0;
  pixelView->read = nullptr;
}

void ScriptPluginInstance::closePixelWrites()
{
  if (!pixelView)
    return;
  pixelView->writing = 0;
  pixelView->pixels = nullptr;
  pixelView->rows = nullptr;
  pixelView->words = nullptr;
  pixelView->wordRows = nullptr;
}

void ScriptPluginInstance::dropPixelReadCache()
{
  // The view is closed before the members are released, so the prelude keeps no pointer to a
  // dropped copy.
  closePixelReads();
  pixelReadImage.reset();
  pixelReadSource = nullptr;
  pixelReadHold.reset();
}

void ScriptPluginInstance::dropPixelReadCache(const void* buffer)
{
  // The cache goes only when this very buffer was its source; the null check keeps a null buffer
  // from matching an empty cache.
  if (buffer && buffer == pixelReadSource)
    dropPixelReadCache();
}

Render::ObjectContext& ScriptPluginInstance::getRenderVideoTarget() const
{
  if (!renderVideoTarget)
    throw System::makeException("Plugin::ScriptPluginInstance::getRenderVideoTarget", "not effect script.");
  return *renderVideoTarget;
}

ScriptInstance& ScriptPluginInstance::getEffect() const
{
  if (!effect)
    throw System::makeException("Plugin::ScriptPluginInstance::getEffect", "not effect script.");
  return *effect;
}

const Effect::MovementBase& ScriptPluginInstance::getMovement() const
{
  if (!movement)
    throw System::makeException("Plugin::ScriptPluginInstance::getMovement", "not movement script.");
  return *movement;
}

const Effect::EffectItemNumber& ScriptPluginInstance::getEffectItem() const
{
  if (!movementItem)
    throw System::makeException("Plugin::ScriptPluginInstance::getEffectItem", "not movement script.");
  return *movementItem;
}

const Render::SectionInfo& ScriptPluginInstance::getTargetSection() const
{
  if (!targetSection)
    throw System::makeException("Plugin::ScriptPluginInstance::getTargetSection", "not movement script.");
  return *targetSection;
}

const std::wstring& ScriptPluginInstance::scriptName() const { return information ? information->name : emptyText(); }

const std::wstring& ScriptPluginInstance::scriptFolder() const
{
  return information ? information->folder : emptyText();
}

// Only the first character picks the key: "0" looks up "track0" and "speed" looks up "@local
// speed". The name must not be null. A missing item or one of another kind gives null, while an
// item marked Number that is not an EffectItemNumber throws.
Effect::EffectItemNumber* ScriptPluginInstance::findNumberItem(const char* name) const
{
  ScriptInstance& owner = getEffect();
  const std::string key =
      (name[0] >= '0' && name[0] <= '9') ? std::string("track") + name : std::string("@local ") + name;
  Effect::EffectItem* item = owner.findScriptItem(key);
  if (!item || item->kind != Effect::EffectItemKind::Number)
    return nullptr;
  auto* number = dynamic_cast<Effect::EffectItemNumber*>(item);
  if (!number)
    throw System::makeException("Effect::EffectItem::to", "invalid effect item type.");
  return number;
}

void ScriptPluginInstance::drawWithOutputView(const Effect::OutputView& view, Media::ResourceBuffer& target,
                                              const Image& image, Media::VertexList* vertexList)
{
  // Applied first so that the drawing sees the script's latest pixel writes.
  flushPixelWrites();
  // A scene change's script draws with the scene change's own drawing part.
  if (const Render::ObjectContext* c = context; c && c->object && !c->object->chain.empty()) {
    // Only a Control effect at the head of the chain can take over the drawing; when
    // drawWithOwnView returns false, the normal path below goes on.
    Effect::EffectBase* first = c->object->chain.front().get();
    if (first->type == Effect::EffectType::Control)
      if (auto* own = dynamic_cast<ScriptInstance*>(first);
          own && own->drawWithOwnView(view, target, image, vertexList))
        return;
  }
  // Throws when the run does not belong to an effect script.
  Render::ObjectContext& video = getRenderVideoTarget();
  if (!video.chain || video.chain->empty())
    return;
  const std::shared_ptr<Edit::Object>& media = video.chain->front();
  // The size is tested before index 1 is read. Unless the second effect is a BasicOutput, nothing
  // is drawn and no error is raised.
  if (media->chain.size() < 2 || !dynamic_cast<Effect::BasicOutput*>(media->chain[1].get()))
    return;
  Effect::OutputShaderEffect::drawWithView(view, target, image, vertexList);
}

// Backslashes are turned into slashes before the test for an absolute path, so "\a.png" counts as
// absolute and returns as "/a.png". With the folder "/s", "sub\a.png" becomes "/s/sub/a.png".
std::wstring ScriptPluginInstance::resolvePath(const char* fileName) const
{
  std::wstring name = System::utf8ToWide(fileName);
  for (wchar_t& c : name)
    if (c == L'\\')
      c = L'/';
  if (!name.empty() && name.front() == L'/')
    return name;
  const ScriptPluginInstance* running = this;
  return running->scriptFolder() + L"/" + name;
}

} // namespace Plugin
