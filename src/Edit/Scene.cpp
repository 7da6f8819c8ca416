/*
 * Sets up a scene from the default settings and fills it from other scenes. copyFrom duplicates
 * objects, groups and layer settings and leaves its source untouched, while takeContentFrom swaps
 * the layers over and strips the source; both go through copySettingsFrom. assignFocus and
 * readFocus share a mutex so that the focus can be read from another thread.
 */
#include "Edit/Scene.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <unordered_map>

#include "Edit/Group.h"
#include "Edit/Object.h"
#include "Setting/SettingService.h"
#include "System/Text.h"
#include "Translate/TranslateService.h"
#include "Undo/UndoItem.h"

namespace Edit {

SceneDefaults SceneDefaults::current()
{
  SceneDefaults d;
  // Without a settings service the struct's own initial values stand.
  if (const auto* settings = Setting::SettingService::Get()) {
    d.videoRate = settings->ProjectVideoRate;
    d.videoScale = settings->ProjectVideoScale;
    d.width = settings->ProjectWidth;
    d.height = settings->ProjectHeight;
    d.audioRate = settings->ProjectAudioRate;
    d.tempoBeatPerMinute = settings->TempoBeatPerMinute;
    d.tempoBeatTime = settings->TempoBeatTime;
    d.tempoOffsetTime = settings->TempoOffsetTime;
    d.gridWidth = settings->GridWidth;
    d.gridHeight = settings->GridHeight;
    d.gridX = settings->GridX;
    d.gridY = settings->GridY;
    d.gridStep = settings->GridStep;
    d.gridRange = settings->GridRange;
  }
  return d;
}

Scene::Scene(int sceneId, int order) : id(sceneId), displayOrder(order)
{
  const SceneDefaults d = SceneDefaults::current();
  name = makeDefaultName(sceneId);
  videoRate = d.videoRate;
  videoScale = d.videoScale;
  width = d.width;
  height = d.height;
  audioRate = d.audioRate;
  tempoBeatPerMinute = d.tempoBeatPerMinute;
  tempoBeatTime = d.tempoBeatTime;
  tempoOffsetTime = d.tempoOffsetTime;
  gridX = parseIntList(d.gridX);
  gridY = parseIntList(d.gridY);
  gridWidth = d.gridWidth;
  gridHeight = d.gridHeight;
  gridStep = d.gridStep;
  gridRange = d.gridRange;
  // A new scene has layer 0 from the start, even with no objects.
  ensureLayer(0);
}

Scene::~Scene()
{
  // The objects may outlive the scene (render tasks, clipboard): they leave it.
  selection.clear();
  clearLayers();
}

std::wstring Scene::makeDefaultName(int sceneId)
{
  using Translate::TableType;
  using Translate::TranslateService;
  // A translation may hold line breaks; a name never does.
  std::wstring name = sceneId == 0 ? TranslateService::translate(TableType::Name, L"Root")
                                   : TranslateService::translate(TableType::Name, L"Scene") + std::to_wstring(sceneId);
  System::removeLineBreaks(name);
  return name;
}

// Reads comma-separated decimal numbers and stops at the first piece that has none or does not fit
// an int, keeping those before it: "10,20,x,30" gives 10 and 20. Text after a number within a
// piece is ignored, so "10px,5" gives 10 and 5. Empty text gives an empty list.
std::vector<int> Scene::parseIntList(const std::wstring& text)
{
  std::vector<int> list;
  size_t begin = 0;
  for (;;) {
    size_t comma = text.find(L',', begin);
    std::wstring piece = text.substr(begin, comma == std::wstring::npos ? std::wstring::npos : comma - begin);
    const wchar_t* start = piece.c_str();
    wchar_t* end = nullptr;
    // wcstol sets errno on overflow but does not reset it on success, so an old value would end
    // the list early. Where long is 32 bits, ERANGE is the only sign of overflow, as the int
    // limits cannot then be exceeded.
    errno = 0;
    long value = std::wcstol(start, &end, 10);
    if (end == start || errno == ERANGE || value < INT_MIN || value > INT_MAX)
      break;
    list.push_back(static_cast<int>(value));
    if (comma == std::wstring::npos)
      break;
    begin = comma + 1;
  }
  return list;
}

// Writes no comma at the end and no spaces, and parseIntList reads the result back to the same
// list.
std::wstring Scene::formatIntList(const std::vector<int>& list)
{
  std::wstring text;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i)
      text += L',';
    text += std::to_wstring(list[i]);
  }
  return text;
}

// Both copyFrom and takeContentFrom rely on this list: a setting left out here is lost on either
// path.
void Scene::copySettingsFrom(const Scene& other)
{
  videoRate = other.videoRate;
  videoScale = other.videoScale;
  width = other.width;
  height = other.height;
  background = other.background;
  audioRate = other.audioRate;
  cursorFrame = other.cursorFrame;
  cursorLayer = other.cursorLayer;
  tempoBeatPerMinute = other.tempoBeatPerMinute;
  tempoBeatTime = other.tempoBeatTime;
  tempoOffsetTime = other.tempoOffsetTime;
  gridX = other.gridX;
  gridY = other.gridY;
  gridWidth = other.gridWidth;
  gridHeight = other.gridHeight;
  gridStep = other.gridStep;
  gridRange = other.gridRange;
  cameraView = other.cameraView;
  displayFrame = other.displayFrame;
  displayLayer = other.displayLayer;
  zoom = other.zoom.value();
}

void Scene::copyFrom(const Scene& other)
{
  copySettingsFrom(other);

  // Maps each source group to one new group, so objects grouped together stay together in the copy
  // without joining the originals. Objects already in this scene are not removed first.
  std::unordered_map<const Group*, std::shared_ptr<Group>> groups;
  for (int layer = 0; layer <= other.getHighestLayer(); ++layer) {
    for (const auto& source : other.getLayerEntry(layer).objects) {
      auto copy = addObject(layer, source->startFrame, source->endFrame);
      copy->clipping = source->clipping;
      copy->camera = source->camera;
      copy->sections = source->sections;
      copy->effectService = source->effectService;
      source->copyEffectChain(*copy);
      if (source->group) {
        // The lookup inserts a null pointer at the first member of a group; the reference lets it
        // be filled in place, and later members find it.
        auto& group = groups[source->group.get()];
        if (!group)
          group = std::make_shared<Group>();
        copy->joinGroup(group);
      }
    }
  }
  // A pass of its own, over the layer count rather than the highest layer used above. The layer's
  // number is not copied, since ensureLayer is asked for the same one.
  for (int layer = 0; layer < other.getLayerCount(); ++layer) {
    const auto from = other.getLayerEntry(layer).settings();
    auto& to = *ensureLayer(layer).settings();
    to.x = from->x;
    to.y = from->y;
    to.volume = from->volume;
    to.balance = from->balance;
    to.hide = from->hide;
    to.name = from->name;
    to.lock = from->lock;
  }
  updateLayers();
}

void Scene::takeContentFrom(Scene& other)
{
  // This scene's own layers are emptied before the swap, so the other scene receives the emptied
  // ones. The id and display order stay as the caller chose them.
  selection.clear();
  clearLayers();
  swapLayers(other);
  name = other.name;
  copySettingsFrom(other);
  // Moved, not copied: the focused object came over with the layers, and the other scene must not
  // keep pointing at it.
  focusObject = std::move(other.focusObject);
}

void Scene::assignFocus(std::shared_ptr<Object> object)
{
  // The previous object's reference is also released under this lock.
  std::lock_guard lock(focusMutex_);
  focusObject = std::move(object);
}

// The mutex covers only the reading of the pointer, which carries no ownership; a caller that
// looks into the object must have it kept alive by other means.
const Object* Scene::readFocus() const
{
  std::lock_guard lock(focusMutex_);
  return focusObject.get();
}

bool Scene::anyTargetObject(const std::function<bool(const Object&)>& predicate) const
{
  // A selection takes the place of the focus: if no selected object matches, the answer is false
  // even when the focused one would. The focus counts only while its object is on a layer.
  if (!selection.objects.empty()) {
    for (const auto& o : selection.objects)
      if (predicate(*o))
        return true;
    return false;
  }
  return focusObject && focusObject->layerIndex != -1 && predicate(*focusObject);
}

} // namespace Edit
