// Alias files and media files in the registry: the alias definitions of %Alias% and the input
// effect a media file becomes.
#include <exception>

#include "Cache/CacheService.h"
#include "Cache/ModelCache.h"
#include "Dialog/MessageBox.h"
#include "Effect/EffectService.h"
#include "Media/Image/SvgDocument.h"
#include "Media/Model/ModelBuffer.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputService.h"
#include "System/FileName.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Effect {

void EffectService::registerAlias(const std::wstring& kind, uint8_t code)
{
  for (const auto& file : System::FileName::getFileList(L"%Alias%/*." + kind)) {
    const std::wstring name = System::FileName::getBaseName(file.path);
    const int order = counter_++;
    try {
      aliases_.push_back(std::make_unique<AliasDefine>(name, kind, code, order));
      System::Log::infoWide("Effect::EffectService::registerAlias", L"register alias [%ls]", name.c_str());
    } catch (const std::exception& e) {
      Dialog::showError("Failed to register alias. [%s]\n\n%s", System::wideToUtf8(name).c_str(), e.what());
    }
  }
}

void EffectService::reloadAliases()
{
  aliases_.clear();
  registerAlias(L"object", AliasDefine::kObjectAlias);
  registerAlias(L"effect", AliasDefine::kEffectAlias);
}

void EffectService::setAliasLabel(const std::wstring& name, const std::wstring& label)
{
  for (const auto& alias : aliases_)
    if (alias->getName() == name) {
      alias->label = label;
      return;
    }
}

bool EffectService::isInputFile(const std::wstring& path) const
{
  const std::wstring expanded = System::FileName::toExpandedPath(path);
  const std::wstring ext = System::FileName::getExtension(expanded);
  if (ext == L"txt" || Media::isSvgFile(expanded) || Media::isModelFile(expanded))
    return true;
  const Plugin::InputService* inputs = Plugin::InputService::Get();
  return inputs && (inputs->listsExtension(ext, 1) || inputs->listsExtension(ext, 2));
}

std::wstring EffectService::getInputEffectName(const std::wstring& path)
{
  const std::wstring expanded = System::FileName::toExpandedPath(path);
  if (System::FileName::getExtension(expanded) == L"txt")
    return L"テキスト";
  if (Media::isSvgFile(expanded) && Media::canLoadSvgFile(expanded))
    return L"図形";
  // A model that loads is read through the model cache, where its object will find it.
  if (Media::isModelFile(expanded)) {
    Cache::CacheService* caches = Cache::CacheService::Get();
    if (caches ? caches->getModelCache().getModel(expanded) != nullptr
               : Media::loadModelFile(expanded, false) != nullptr)
      return L"モデルファイル";
  }
  // A model or an SVG file that does not open goes to the input service like any other file.
  Plugin::InputService* inputs = Plugin::InputService::Get();
  const auto file = inputs ? inputs->getMediaFile(expanded) : nullptr;
  if (!file)
    return {};
  if (file->hasVideo()) {
    if (file->videoFrameCount > 1)
      return L"動画ファイル";
    return file->hasAudio() ? L"音声ファイル" : L"画像ファイル";
  }
  return file->hasAudio() ? L"音声ファイル" : std::wstring();
}

} // namespace Effect
