/*
 * Holds the choice of a media or mask source and converts it to and from text. Choosing one kind
 * of source clears the others, so the setters keep the fields consistent. Scene ids and names are
 * translated by two lookup functions that ask the current project at each call. Text is tried
 * against the kinds in a fixed order, so a name that matches an earlier kind wins over a path.
 */
#include "Effect/Item/EffectItemMediaFile.h"

#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Plugin/InputService.h"
#include "Resource/FigureResource.h"
#include "System/FileName.h"
#include "System/Text.h"

namespace Effect {

const std::wstring* findSceneName(int32_t id)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return nullptr;
  const auto scene = edit->getProject().findScene(id);
  // The pointer leads into the scene itself, so callers use it at once and do not keep it.
  return scene ? &scene->name : nullptr;
}

int32_t findSceneId(const std::wstring& name)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return -1;
  // When scenes share a name, the first in the project's list is taken.
  for (const auto& scene : edit->getProject().getSceneList())
    if (scene && scene->name == name)
      return scene->id;
  return -1;
}

EffectItemMediaFile::EffectItemMediaFile(ItemList* list, std::wstring name)
    : EffectItem(list, EffectItemKind::MediaFile, std::move(name))
{}

void EffectItemMediaFile::copyValue(const EffectItem& other)
{
  const auto& o = sameItem<EffectItemMediaFile>(other);
  path = o.path;
  scene = o.scene;
  frames = o.frames;
}

bool EffectItemMediaFile::equals(const EffectItem& other) const
{
  const auto& o = sameItem<EffectItemMediaFile>(other);
  // frames is left out, so items naming the same source are equal even when just one has it filled
  // in.
  return scene == o.scene && path == o.path;
}

std::unique_ptr<EffectItem> EffectItemMediaFile::clone() const
{
  auto item = std::make_unique<EffectItemMediaFile>(nullptr, name);
  item->copyBase(*this);
  item->filter = filter;
  item->path = path;
  item->scene = scene;
  item->frames = frames;
  return item;
}

std::string EffectItemMediaFile::toString() const
{
  if (!path.empty())
    return System::wideToUtf8(path);
  // A scene that has left the project is written as empty text.
  if (scene >= 0) {
    const std::wstring* sceneName = findSceneName(scene);
    return sceneName ? System::wideToUtf8(*sceneName) : std::string();
  }
  return {};
}

void EffectItemMediaFile::fromString(const std::string& text)
{
  const std::wstring wide = System::utf8ToWide(text);
  // Scene names come before paths, so a scene named "a.b" is chosen as a scene. Text that matches
  // no scene and has no dot leaves the item unchanged.
  const int32_t id = findSceneId(wide);
  if (id >= 0) {
    setScene(id);
  } else if (wide.find(L'.') != std::wstring::npos) {
    path = System::FileName::toExpandedPath(wide);
    scene = -1;
    frames = 0;
  }
}

const std::wstring* EffectItemMediaFile::getFilePath() const { return &path; }

void EffectItemMediaFile::setFilePath(const std::wstring& newPath)
{
  path = System::FileName::toExpandedPath(newPath);
  // The old frame count belonged to the previous source, so it goes back to unknown.
  scene = -1;
  frames = 0;
}

void EffectItemMediaFile::setScene(int32_t id)
{
  // The path is dropped even when the id is unknown, which leaves the item without media.
  path.clear();
  scene = findSceneName(id) ? id : -1;
  frames = 0;
}

EffectItemMaskSelect::EffectItemMaskSelect(ItemList* list, std::wstring name, EffectItemCheck* fitScene)
    : EffectItem(list, EffectItemKind::MaskSelect, std::move(name)),
      figures(&Resource::FigureResource::getFigureList()), fitScene(fitScene)
{}

void EffectItemMaskSelect::copyValue(const EffectItem& other)
{
  const auto& o = sameItem<EffectItemMaskSelect>(other);
  figure = o.figure;
  scene = o.scene;
  source = o.source;
}

bool EffectItemMaskSelect::equals(const EffectItem& other) const
{
  const auto& o = sameItem<EffectItemMaskSelect>(other);
  return figure == o.figure && scene == o.scene && source == o.source;
}

std::unique_ptr<EffectItem> EffectItemMaskSelect::clone() const
{
  // The clone points at the same fit check as this item, not at a copy of it.
  auto item = std::make_unique<EffectItemMaskSelect>(nullptr, name, fitScene);
  item->copyBase(*this);
  item->figures = figures;
  item->figure = figure;
  item->scene = scene;
  item->source = source;
  return item;
}

std::string EffectItemMaskSelect::toString() const
{
  // A chosen scene takes precedence over a figure, here and when the mask is rendered.
  if (figure >= 0 && scene < 0)
    return System::wideToUtf8(optionName(*figures, figure));
  if (scene >= 0) {
    const std::wstring* sceneName = findSceneName(scene);
    return sceneName ? System::wideToUtf8(*sceneName) : std::string();
  }
  return System::wideToUtf8(source);
}

void EffectItemMaskSelect::fromString(const std::string& text)
{
  const std::wstring wide = System::utf8ToWide(text);
  if (figures->hasName(wide)) {
    const int32_t v = figures->getValue(wide);
    // A name whose value is not in the list falls back to the smallest value.
    figure = figures->hasValue(v) ? v : figures->smallestValue();
    scene = -1;
    source.clear();
    return;
  }
  const int32_t id = findSceneId(wide);
  if (id >= 0) {
    // Other text counts as a source when it has a dot or starts with "*"; anything else changes
    // nothing.
    setScene(id);
  } else if (wide.find(L'.') != std::wstring::npos || (!wide.empty() && wide[0] == L'*')) {
    source = System::FileName::toExpandedPath(wide);
    figure = -1;
    scene = -1;
  }
}

const std::wstring* EffectItemMaskSelect::getFilePath() const { return &source; }

void EffectItemMaskSelect::setFilePath(const std::wstring& newPath)
{
  // An empty path keeps the current choice.
  if (newPath.empty())
    return;
  source = System::FileName::toExpandedPath(newPath);
  figure = -1;
  scene = -1;
}

bool EffectItemMaskSelect::acceptsImageFile(const std::wstring& path)
{
  const Plugin::InputService* input = Plugin::InputService::Get();
  // The test goes by extension without opening the file, and fails when there is no input service.
  return input && input->getImageTable().count(System::FileName::getExtension(path)) != 0;
}

void EffectItemMaskSelect::setScene(int32_t id)
{
  source.clear();
  if (findSceneName(id)) {
    scene = id;
    figure = -1;
  } else {
    // An unknown id falls back to a figure, where the media item would end up with nothing.
    scene = -1;
    figure = figures->smallestValue();
  }
}

} // namespace Effect
