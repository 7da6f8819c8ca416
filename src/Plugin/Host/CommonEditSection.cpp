// The edit section of general plug-ins: callbacks run inside an update section of the project
// (one undo step) and get EDIT_SECTION, whose functions act on the section's scene. Object
// handles are checked against the scene before use. The edit handle lets a plug-in start a
// section itself; it refuses (false, nothing called) during an export, off the UI thread, and
// inside another section, where the project lock is already held.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <dlfcn.h>
#include <shared_mutex>

#include "Edit/Command/EditCommandSupport.h"
#include "Edit/EditService.h"
#include "Edit/LayerEntry.h"
#include "Edit/LayerObjectManager.h"
#include "Edit/Object.h"
#include "Edit/ObjectList.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectItem.h"
#include "Event/EventService.h"
#include "Plugin/Host/CommonPlugin.h"
#include "Plugin/Host/CommonPluginService.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputService.h"
#include "Plugin/OutputService.h"
#include "Sync/ReadWriteLock.h"
#include "System/IniFile.h"
#include "System/Log.h"
#include "System/Text.h"
#include "Undo/UndoService.h"

namespace Plugin {

namespace {

// 64 shifted by 20 is 67108864 bytes; alias text beyond that is cut, not refused.
constexpr std::size_t kMaxAliasText = std::size_t(64) << 20;

// The open section of a callback (UI thread only).
struct SectionState {
  // Points at the local section of runSection, and is null outside a callback.
  Edit::UpdateSection* section = nullptr;
  // Filled once when the section opens; edits made by the callback do not update it.
  EDIT_INFO info{};
  std::vector<const void*> recorded; // objects and effects given their undo record in this section
  std::vector<const void*> created;  // objects made in this section (their creation record undoes them)
  // Both text functions return a pointer into this one string, so a result holds only until the
  // next successful call of either.
  std::string text;                  // the result buffer of the text functions
};
SectionState g_section;

// Null both outside a section and when the section has no scene, so callers need just this one
// test.
Edit::Scene* sectionScene() { return g_section.section ? g_section.section->scene.get() : nullptr; }

// The object of a handle when it is an object of the section's scene.
std::shared_ptr<Edit::Object> objectOf(OBJECT_HANDLE handle)
{
  Edit::Scene* scene = sectionScene();
  if (!scene || !handle)
    return nullptr;
  // The handle is only compared with the addresses of the scene's objects and not followed. The
  // shared pointer returned keeps the object alive while the caller works on it, even when it
  // leaves the scene meanwhile.
  for (int layer = 0; layer < scene->getLayerCount(); ++layer)
    for (const auto& object : scene->getLayerEntry(layer).objects)
      if (object.get() == handle)
        return object;
  return nullptr;
}

void fillEditInfo(const Edit::Scene& scene, EDIT_INFO& info)
{
  info.width = scene.width;
  info.height = scene.height;
  info.rate = scene.videoRate;
  info.scale = scene.videoScale;
  info.audio_rate = scene.audioRate;
  info.cursor_frame = scene.cursorFrame;
  info.cursor_layer = scene.cursorLayer;
  // Negative answers of the scene are reported as 0.
  info.last_frame = std::max(scene.getLastFrame(), 0);
  info.last_layer = std::max(scene.getHighestLayer(), 0);
}

// "name" or "name:N": the N-th effect of that name that has the item.
Effect::EffectItem* findItem(Edit::Object& object, const wchar_t* effectName, const wchar_t* itemName,
                             std::shared_ptr<Effect::EffectBase>* owner = nullptr)
{
  if (!effectName || !itemName)
    return nullptr;
  // The length limit bounds how far an unterminated string of the plug-in is read.
  std::wstring name(effectName, wcsnlen(effectName, 1024));
  const std::wstring item(itemName, wcsnlen(itemName, 1024));
  int index = 0;
  // "Blur:2" becomes the name "Blur" and index 2. A suffix that is empty, holds anything but
  // digits or is longer than five digits stays part of the name, which also keeps stoi within
  // range.
  const std::size_t colon = name.rfind(L':');
  if (colon != std::wstring::npos && colon + 1 < name.size() &&
      std::all_of(name.begin() + long(colon) + 1, name.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }) &&
      name.size() - colon <= 6) {
    index = std::stoi(name.substr(colon + 1));
    name.erase(colon);
  }
  for (const auto& effect : object.chain) {
    if (!effect || name != effect->displayName)
      continue;
    Effect::EffectItem* found = effect->findItem(item);
    // The index falls only at effects that have the item, as the second operand is not evaluated
    // for the others. With ":1", the first match is passed over and the second returned.
    if (found && index-- == 0) {
      if (owner)
        *owner = effect;
      return found;
    }
  }
  return nullptr;
}

// True only the first time an address is given in a section, which is when the caller pushes its
// undo record. Later changes to the same thing are covered by that record.
bool recordOnce(const void* what)
{
  if (std::find(g_section.recorded.begin(), g_section.recorded.end(), what) != g_section.recorded.end())
    return false;
  g_section.recorded.push_back(what);
  return true;
}

// May be null even inside a section; callers then edit without an undo record.
Undo::UndoService* undoService() { return g_section.section ? g_section.section->service.getUndoService() : nullptr; }

// An object alias ("Object" section) or an object list in the project's form, placed at the layer
// and frame: with length 0 or less where there is room from there on, else exactly there or not.
OBJECT_HANDLE createObjectFromAlias(const char* text, int layer, int frame, int length)
{
  constexpr const char* place = "Plugin::CommonEditSection::create_object_from_alias";
  Edit::Scene* scene = sectionScene();
  if (!scene || !text || layer < 0 || frame < 0)
    return nullptr;
  try {
    Edit::CommandSupport::checkLayer(layer, place);
    System::IniFile ini;
    ini.loadMemory(std::string_view(text, strnlen(text, kMaxAliasText)));
    std::shared_ptr<Edit::Object> object;
    if (ini.findSection("Object").exists()) {
      scene->ensureLayer(layer);
      // A length of 10 at frame 100 ends at 109. Without a length the end is only a proposal that
      // depends on the zoom: at zoom 400 it lies 2000 frames on. The sum is made in 64 bits so
      // that checkFrame sees the true value before it is narrowed to int.
      const std::int64_t end =
          length > 0 ? std::int64_t(frame) + length - 1 : std::int64_t(frame) + 800000 / std::max<int>(scene->zoom, 1);
      Edit::CommandSupport::checkFrame(end, place);
      object = scene->loadObjectAliasFile(ini, layer, frame, int(end), length <= 0);
      if (Undo::UndoService* undo = undoService()) {
        g_section.section->beginUndoStep();
        undo->pushObjectCreate(object);
      }
      // Counts the new object as recorded, so a later moveObject in this section adds no update
      // record to the creation record. The list of created objects tells deleteObject the same.
      recordOnce(object.get());
      g_section.created.push_back(object.get());
    } else {
      const auto list = Edit::LayerObjectManager::loadObjectList(ini);
      if (list->empty())
        throw std::runtime_error("no object");
      Edit::LayerObjectManager::getObjectRange(list->range, list->objects);
      // Both offsets move the list's first layer and first frame to the place asked. A list
      // starting at layer 3, frame 50 and placed at layer 5, frame 200 gets offsets 2 and 150, so
      // an object at frame 60 lands on 210.
      const int layerOffset = layer - list->range.firstLayer;
      std::int64_t frameOffset = std::int64_t(frame) - list->range.firstFrame;
      // For a list the length only chooses between the exact place and a search; it does not
      // change how long the objects are.
      if (length > 0) {
        if (!list->checkOverlap(*scene, layerOffset, frameOffset))
          throw std::runtime_error("object overlap");
      } else {
        // The loop has no body because it relies on checkOverlap to move frameOffset on at each
        // failed try.
        while (!list->checkOverlap(*scene, layerOffset, frameOffset)) {
        }
      }
      // The limits are checked after the search, which may have moved the offset, and before the
      // paste, so that a list that would run out of range is refused before its objects are added.
      Edit::CommandSupport::checkLayer(std::int64_t(list->range.lastLayer) + layerOffset, place);
      Edit::CommandSupport::checkFrame(list->range.firstFrame + frameOffset, place);
      Edit::CommandSupport::checkFrame(list->range.lastFrame + frameOffset, place);
      object = scene->pasteObjectList(*list, *g_section.section, layerOffset, int(frameOffset), false);
    }
    scene->updateLayers();
    g_section.section->notifyLayerEdited = true;
    return object.get();
  } catch (const std::exception& e) {
    // Every refusal thrown above ends here as a log line and a null handle, since the caller is
    // plug-in code.
    System::Log::warn(place, "create object alias failed (%s)", e.what());
    return nullptr;
  }
}

OBJECT_HANDLE findObject(int layer, int frame)
{
  Edit::Scene* scene = sectionScene();
  if (!scene || layer < 0 || layer >= scene->getLayerCount())
    return nullptr;
  const Edit::LayerEntry& entry = scene->getLayerEntry(layer);
  const std::size_t i = entry.lowerBound(frame);
  // The object found is not tested to cover the frame. A caller that needs this has to compare the
  // range from getObjectLayerFrame.
  return i < entry.objects.size() ? entry.objects[i].get() : nullptr;
}

int countObjectEffect(OBJECT_HANDLE handle, const wchar_t* effect)
{
  const auto object = objectOf(handle);
  if (!object || !effect)
    return 0;
  // The whole text is the name here: a ":N" suffix is not split off as it is in findItem.
  const std::wstring name(effect, wcsnlen(effect, 1024));
  return int(std::count_if(object->chain.begin(), object->chain.end(),
                           [&](const auto& e) { return e && name == e->displayName; }));
}

OBJECT_LAYER_FRAME getObjectLayerFrame(OBJECT_HANDLE handle)
{
  const auto object = objectOf(handle);
  if (!object) {
    System::Log::warn("Plugin::CommonEditSection::get_object_layer_frame", "invalid object handle");
    // A layer of -1 tells the caller that the handle was not valid.
    return {-1, -1, 0};
  }
  return {object->layerIndex, object->startFrame, object->endFrame};
}

// The object as alias text, made in memory: no file that another process could share.
const char* getObjectAlias(OBJECT_HANDLE handle)
{
  try {
    const auto object = objectOf(handle);
    if (!object)
      return nullptr;
    // The text is built in a local string and moved to the shared buffer only after close(), so a
    // failure on the way leaves the earlier result as it was.
    std::string text;
    System::IniFile::Save save(text);
    save.writeSection(std::string("Object"));
    object->writeFrameIniFile(save);
    object->writeFlagIniFile(save);
    object->writeEffectIniFile(save, "Object");
    save.close();
    g_section.text = std::move(text);
    return g_section.text.c_str();
  } catch (const std::exception& e) {
    System::Log::warn("Plugin::CommonEditSection::get_object_alias", "%s", e.what());
    return nullptr;
  }
}

const char* getObjectItemValue(OBJECT_HANDLE handle, const wchar_t* effect, const wchar_t* item)
{
  try {
    const auto object = objectOf(handle);
    Effect::EffectItem* found = object ? findItem(*object, effect, item) : nullptr;
    if (!found)
      return nullptr;
    g_section.text = found->toString();
    return g_section.text.c_str();
  } catch (const std::exception& e) {
    System::Log::warn("Plugin::CommonEditSection::get_object_item_value", "%s", e.what());
    return nullptr;
  }
}

bool setObjectItemValue(OBJECT_HANDLE handle, const wchar_t* effect, const wchar_t* item, const char* value)
{
  try {
    const auto object = objectOf(handle);
    std::shared_ptr<Effect::EffectBase> owner;
    // A null value counts as an item not found, so nothing is recorded or changed for it.
    Effect::EffectItem* found = object && value ? findItem(*object, effect, item, &owner) : nullptr;
    if (!found)
      return false;
    // The record is made before the value changes, so that undo has the old state to return to. It
    // belongs to the effect, not the object: setting five items of one effect pushes one record.
    if (recordOnce(owner.get()))
      if (Undo::UndoService* undo = undoService()) {
        g_section.section->beginUndoStep();
        undo->pushEffectUpdate(owner);
      }
    found->fromString(std::string(value, strnlen(value, 65536)));
    // The section is only told what changed.
    g_section.section->refreshSettingValues = true;
    g_section.section->notifyObjectEdited = true;
    return true;
  } catch (const std::exception& e) {
    // The value's parser refused it: logged here, as no exception may reach the plug-in.
    System::Log::warn("Plugin::CommonEditSection::set_object_item_value", "%s", e.what());
    return false;
  }
}

bool moveObject(OBJECT_HANDLE handle, int layer, int frame)
{
  Edit::Scene* scene = sectionScene();
  const auto object = objectOf(handle);
  if (!scene || !object || layer < 0 || frame < 0 || layer >= 1000)
    return false;
  try {
    // The length is kept: an object at 100 to 149 moved to frame 200 ends at 149 + 200 - 100 =
    // 249. The 64-bit sum lets the next line refuse an end that int could not hold.
    const std::int64_t end = std::int64_t(object->endFrame) + frame - object->startFrame;
    if (end > INT32_MAX - 1)
      return false;
    // A layer beyond the present count holds no objects yet, so there is nothing to collide with.
    if (layer < scene->getLayerCount()) {
      // Only the moved object itself may lie in the new range.
      const Edit::LayerEntry& entry = scene->getLayerEntry(layer);
      for (std::size_t i = entry.lowerBound(frame); i < entry.objects.size(); ++i) {
        // Stopping here relies on the layer's objects being in order of their frames: once one
        // starts after the new end, the later ones do too.
        if (entry.objects[i]->startFrame > end)
          break;
        if (entry.objects[i] != object)
          return false;
      }
    }
    // Recorded before the layer or frames are touched. An object made in this section is already
    // on the list and gets no second record.
    if (recordOnce(object.get()))
      if (Undo::UndoService* undo = undoService()) {
        g_section.section->beginUndoStep();
        undo->pushObjectUpdate(object);
      }
    // The layer is created first if needed, as the target may lie beyond those the scene has.
    if (object->layerIndex != layer) {
      scene->ensureLayer(layer);
      scene->setObjectLayer(object, layer);
    }
    object->startFrame = frame;
    object->endFrame = int(end);
    scene->markObjectChanged(*object);
    // Runs after both the layer and the frames are final, so the layers are updated from the
    // finished position.
    scene->updateLayers();
    g_section.section->notifyLayerEdited = true;
    return true;
  } catch (const std::exception& e) {
    System::Log::warn("Plugin::CommonEditSection::move_object", "%s", e.what());
    return false;
  }
}

void deleteObject(OBJECT_HANDLE handle)
{
  Edit::Scene* scene = sectionScene();
  // This shared pointer keeps the object alive past its removal from the scene, for the focus
  // comparison below.
  const auto object = objectOf(handle);
  if (!scene || !object)
    return;
  try {
    g_section.section->beginUndoStep();
    // Objects of this section and older ones need different undo handling: a removal record on top
    // of the creation record would describe the same object twice.
    if (std::find(g_section.created.begin(), g_section.created.end(), object.get()) != g_section.created.end())
      Edit::CommandSupport::leaveScene(*scene, object); // undone by its creation record alone
    else
      Edit::CommandSupport::removeRecorded(*g_section.section, object);
    // Otherwise the scene would go on holding the removed object as its focus.
    if (scene->focusObject == object) {
      scene->assignFocus(nullptr);
      g_section.section->notifyFocus = true;
    }
    scene->updateLayers();
    g_section.section->notifyLayerEdited = true;
  } catch (const std::exception& e) {
    System::Log::warn("Plugin::CommonEditSection::delete_object", "%s", e.what());
  }
}

OBJECT_HANDLE getFocusObject()
{
  Edit::Scene* scene = sectionScene();
  return scene ? scene->focusObject.get() : nullptr;
}

void setFocusObject(OBJECT_HANDLE handle)
{
  Edit::Scene* scene = sectionScene();
  auto object = objectOf(handle);
  // A null or unknown handle changes nothing, so this function cannot clear the focus. Setting the
  // present focus again sends no notification.
  if (!scene || !object || scene->focusObject == object)
    return;
  scene->assignFocus(object);
  g_section.section->notifyFocus = true;
}

PROJECT_FILE* getProjectFile(EDIT_HANDLE* handle)
{
  CommonPluginService* service = CommonPluginService::Get();
  if (!service)
    return nullptr;
  // The plug-in that owns the edit handle is found by its host pointer, and its name becomes the
  // service's current key before the project file is handed out. Without a match the key stays as
  // it was.
  for (const auto& plugin : service->getPlugins())
    if (handle && handle->host == plugin.get())
      service->setCurrentPluginKey(System::wideToUtf8(plugin->name));
  return service->projectFile();
}

OBJECT_HANDLE getSelectedObject(int index)
{
  Edit::Scene* scene = sectionScene();
  // The index counts within the selection as it is now, so a callback that changes the selection
  // should not carry an index over.
  if (!scene || index < 0 || std::size_t(index) >= scene->selection.objects.size())
    return nullptr;
  return scene->selection.objects[std::size_t(index)].get();
}

int getSelectedObjectNum()
{
  Edit::Scene* scene = sectionScene();
  return scene ? int(scene->selection.objects.size()) : 0;
}

// The timeline's answer for the point (nothing written without a timeline).
bool timelinePoint(const char* place, bool fromMouse, int x, int y, int* layer, int* frame)
{
  const CommonPluginService::TimelinePointHook& hook = CommonPluginService::timelinePointHook();
  if (!hook)
    return false;
  try {
    // The hook writes to locals, so a throw leaves the caller's variables untouched. After a
    // normal return they are written even when the point is outside, and either pointer may be
    // null.
    int l = 0, f = 0;
    const bool inside = hook(fromMouse, x, y, l, f);
    if (layer)
      *layer = l;
    if (frame)
      *frame = f;
    return inside;
  } catch (const std::exception& e) {
    System::Log::warn(place, "%s", e.what());
    return false;
  }
}

bool getMouseLayerFrame(int* layer, int* frame)
{
  return timelinePoint("Plugin::CommonEditSection::get_mouse_layer_frame", true, 0, 0, layer, frame);
}

bool posToLayerFrame(int x, int y, int* layer, int* frame)
{
  return timelinePoint("Plugin::CommonEditSection::pos_to_layer_frame", false, x, y, layer, frame);
}

// The input effect a file becomes, or empty.
std::wstring inputEffectOf(const wchar_t* file)
{
  Effect::EffectService* effects = Effect::EffectService::Get();
  if (!effects || !file)
    return L"";
  try {
    return effects->getInputEffectName(std::wstring(file, wcsnlen(file, 4096)));
  } catch (const std::exception&) {
    // A file that makes the lookup throw counts as one no effect can take; nothing is logged.
    return L"";
  }
}

// Not strict: by the extension alone; strict: the file opens as the input of some effect.
bool isSupportMediaFile(const wchar_t* file, bool strict)
{
  // The strict test asks for the effect's name and so may open the file, while the other stays
  // cheap enough for createObjectFromMediaFile to use as its first filter.
  if (strict)
    return !inputEffectOf(file).empty();
  Effect::EffectService* effects = Effect::EffectService::Get();
  return effects && file && effects->isInputFile(std::wstring(file, wcsnlen(file, 4096)));
}

bool getMediaInfo(const wchar_t* file, MEDIA_INFO* info, int size)
{
  InputService* input = InputService::Get();
  if (!input || !file || !info)
    return false;
  // Filled locally and copied at the end, so a failure leaves the caller's structure unchanged.
  MEDIA_INFO made{};
  try {
    const auto media = input->getMediaFile(std::wstring(file, wcsnlen(file, 4096)));
    if (!media)
      return false;
    double seconds = 0;
    if (media->hasVideo()) {
      made.video_track_count = std::max(media->videoTrackCount, 1);
      made.width = media->width;
      made.height = media->height;
      // A single frame is a still image and adds no duration. For 300 frames at rate 30000 and
      // scale 1001 the result is 300 * 1001 / 30000 = 10.01 seconds.
      if (media->videoFrameCount >= 2 && media->rate > 0)
        seconds = double(media->videoFrameCount) * media->scale / media->rate;
    }
    if (media->hasAudio()) {
      made.audio_track_count = std::max(media->audioTrackCount, 1);
      if (media->audioSampleRate > 0)
        seconds = std::max(seconds, double(media->audioSampleCount) / media->audioSampleRate);
    }
    made.total_time = seconds;
  } catch (const std::exception& e) {
    System::Log::warn("Plugin::CommonEditSection::get_media_info", "%s", e.what());
    return false;
  }
  // Copies no more than the size the caller states, so a plug-in built with a shorter structure
  // receives just its leading fields.
  std::memcpy(info, &made, std::min<std::size_t>(std::uint32_t(size), sizeof made));
  return true;
}

OBJECT_HANDLE createObject(const wchar_t* effect, int layer, int frame, int length)
{
  constexpr const char* place = "Plugin::CommonEditSection::create_object";
  Edit::Scene* scene = sectionScene();
  if (!scene || !effect || layer < 0 || frame < 0)
    return nullptr;
  try {
    if (layer >= 1000)
      throw std::runtime_error("invalid layer");
    Edit::LayerEntry& entry = scene->ensureLayer(layer);
    std::int64_t start = frame, end;
    if (length > 0) {
      end = start + length - 1;
    } else {
      const int zoom = std::max<int>(scene->zoom, 1);
      // Without a length the default depends on the zoom and is at least one frame: at zoom 1000
      // it is 800 frames, so frame 100 proposes 100 to 899. findFreeRoom may then change both
      // ends.
      end = start + std::max(800000 / zoom, 1) - 1;
      Edit::LayerObjectManager::findFreeRoom(entry, start, end, false);
    }
    // Tested for both cases, after any search, so a range that is still taken or too far out is
    // refused before an object is made.
    if (end > INT32_MAX - 1 || entry.findObjectInRange(int(start), int(end)))
      throw std::runtime_error("object overlap");
    auto object = scene->createLayerObject(std::wstring(effect, wcsnlen(effect, 1024)), layer, int(start), int(end));
    if (!object)
      throw std::runtime_error("not found effect.");
    // The creation record needs the finished object, so unlike the records of changes it is pushed
    // afterwards.
    if (Undo::UndoService* undo = undoService()) {
      g_section.section->beginUndoStep();
      undo->pushObjectCreate(object);
    }
    recordOnce(object.get());
    g_section.created.push_back(object.get());
    scene->updateLayers();
    g_section.section->notifyLayerEdited = true;
    return object.get();
  } catch (const std::exception& e) {
    System::Log::warn(place, "create object failed (%s)", e.what());
    return nullptr;
  }
}

OBJECT_HANDLE createObjectFromMediaFile(const wchar_t* file, int layer, int frame, int length)
{
  if (!isSupportMediaFile(file, false))
    return nullptr;
  const std::wstring effect = inputEffectOf(file);
  if (effect.empty())
    return nullptr;
  // createObject has already recorded the object and marked it as created, so setting the path
  // below needs no undo record of its own. Its plain handle is turned back into a shared pointer
  // here.
  const auto object = objectOf(createObject(effect.c_str(), layer, frame, length));
  if (!object)
    return nullptr;
  const std::wstring path(file, wcsnlen(file, 4096));
  using Kind = Effect::EffectItemKind;
  for (const auto& e : object->chain) {
    if (!e || e->type != Effect::EffectType::Input)
      continue;
    for (Effect::EffectItem* item : e->items)
      if (item->kind == Kind::File || item->kind == Kind::FigureSelect || item->kind == Kind::MaskSelect ||
          item->kind == Kind::MediaFile) {
        // Only the first item of a file kind in the first input effect that has one receives the
        // path.
        item->setFilePath(path);
        return object.get();
      }
  }
  // The object is returned even when no item could take the path.
  return object.get();
}

void setCursorLayerFrame(int layer, int frame)
{
  Edit::Scene* scene = sectionScene();
  if (!scene)
    return;
  // Values outside the used part of the scene are moved to its edge: with layer 4 as the highest,
  // 9 becomes 4. In an empty scene both become 0.
  scene->cursorLayer = std::clamp(layer, 0, std::max(scene->getHighestLayer(), 0));
  scene->cursorFrame = std::clamp(frame, 0, std::max(scene->getLastFrame(), 0));
  g_section.section->notifyCursorLayer = true;
  g_section.section->notifyCursorFrame = true;
}

// The entries are matched to the fields of EDIT_SECTION by position alone, so the order here must
// follow its declaration. Plug-ins see the section's data through the first entry, which points
// into g_section.
EDIT_SECTION g_table = {&g_section.info,     createObjectFromAlias, findObject,           countObjectEffect,
                        getObjectLayerFrame, getObjectAlias,        getObjectItemValue,   setObjectItemValue,
                        moveObject,          deleteObject,          getFocusObject,       setFocusObject,
                        getProjectFile,      getSelectedObject,     getSelectedObjectNum, getMouseLayerFrame,
                        posToLayerFrame,     isSupportMediaFile,    getMediaInfo,         createObjectFromMediaFile,
                        createObject,        setCursorLayerFrame};

// The file name of the module holding the address, for the fault report.
std::wstring moduleNameOf(const void* address)
{
  Dl_info info{};
  // An address the loader cannot place still yields a name, so the fault report has something to
  // show.
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
    return L"unknown";
  const std::string path = info.dli_fname;
  // Without a slash find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole path.
  return System::utf8ToWide(path.substr(path.find_last_of('/') + 1));
}

// Whether a section may open here and now.
bool canOpenSection(const char* place)
{
  Event::EventService* events = Event::EventService::Get();
  const char* refusal = nullptr;
  // The first reason that applies is the one logged. The thread test comes before g_section is
  // looked at, because that state belongs to the UI thread alone; without an event service the
  // thread is not tested.
  if (!Edit::EditService::Get())
    refusal = "no project.";
  else if (events && !events->isUiThread())
    refusal = "not on the UI thread.";
  else if (Edit::UpdateSection::openCount() > 0 || g_section.section)
    refusal = "inside another edit section.";
  else if (OutputService* output = OutputService::Get(); output && output->isRunning())
    refusal = "a file is being exported.";
  if (refusal)
    System::Log::warn(place, "%s", refusal);
  return !refusal;
}

// Opens the update section, binds g_section to it, runs the callback under a fault guard and
// unbinds again. False means the section was refused before the callback ran. With a plug-in its
// own guard handles the call; without one a fault becomes an exception for the caller.
template <class F>
bool runSection(CommonPlugin* plugin, const char* label, const char* place, const void* address, F&& call)
{
  if (!canOpenSection(place))
    return false;
  // A plug-in whose guard has already recorded a fault is not called again.
  if (plugin && plugin->guard.faulted())
    return false;
  const std::wstring module = moduleNameOf(address);
  Edit::UpdateSection section(*Edit::EditService::Get());
  g_section.section = &section;
  // Addresses left from an earlier section would make recordOnce skip records that this undo step
  // needs.
  g_section.recorded.clear();
  g_section.created.clear();
  if (section.scene)
    fillEditInfo(*section.scene, g_section.info);
  // Declared after the section, so it is destroyed first: the global pointer is cleared before the
  // section closes, also when the callback's fault is thrown on.
  struct Unbind {
    ~Unbind() { g_section.section = nullptr; }
  } unbind;
  if (plugin)
    plugin->guard.call(label, place, module, [&] { call(&g_table); });
  else {
    System::StructuredExceptionInfo info;
    if (!Platform::runGuarded([&] { call(&g_table); }, info))
      throw System::makePluginStructuredException(label, place, info, module);
  }
  return true;
}

// Edit handle entries (C code calls them: nothing throws).
bool handleCall(void (*callback)(EDIT_SECTION*))
{
  CommonPluginService* service = CommonPluginService::Get();
  try {
    // No plug-in is passed, so runSection takes its unguarded-by-plugin branch, whose exception
    // for a fault is caught and logged below.
    return service && callback && service->callEditSection(nullptr, callback);
  } catch (const std::exception& e) {
    System::Log::error("Plugin::CommonPluginService::callEditSection", "%s", e.what());
    return false;
  }
}

bool handleCallParam(void* param, void (*callback)(void*, EDIT_SECTION*))
{
  CommonPluginService* service = CommonPluginService::Get();
  try {
    return service && callback && service->callEditSectionParam(nullptr, param, callback);
  } catch (const std::exception& e) {
    System::Log::error("Plugin::CommonPluginService::callEditSectionParam", "%s", e.what());
    return false;
  }
}

void handleEditInfo(EDIT_INFO* info, int size)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!info || !edit)
    return;
  EDIT_INFO made{};
  {
    // Usable without an edit section, so the project is read under its shared lock, held only
    // while the values are copied. Without a current scene the caller gets zeros.
    std::shared_lock lock(edit->getProjectLock());
    if (const auto& scene = edit->getCurrentScene())
      fillEditInfo(*scene, made);
  }
  std::memcpy(info, &made, std::min<std::size_t>(std::uint32_t(size), sizeof made));
}

} // namespace

bool CommonPluginService::callEditSection(CommonPlugin* plugin, void (*callback)(EDIT_SECTION*))
{
  // The callback's address serves only to name its module in a fault report.
  return runSection(plugin, "callback", "Plugin::CommonPluginService::callEditSection",
                    reinterpret_cast<const void*>(callback), [&](EDIT_SECTION* edit) { callback(edit); });
}

bool CommonPluginService::callEditSectionParam(CommonPlugin* plugin, void* param,
                                               void (*callback)(void*, EDIT_SECTION*))
{
  return runSection(plugin, "params->callback", "Plugin::CommonPluginService::callEditSectionParam",
                    reinterpret_cast<const void*>(callback), [&](EDIT_SECTION* edit) { callback(param, edit); });
}

EDIT_HANDLE* CommonPluginService::createEditHandle()
{
  constexpr const char* place = "Plugin::CommonPluginService::createEditHandle";
  // Gives null outside the time in which a plug-in registers, so registering_ can be relied on
  // below.
  CommonPluginService* s = openFor(place, "not create except initialize");
  if (!s)
    return nullptr;
  auto handle = std::make_unique<EditHandle>();
  handle->plugin = s->registering_;
  // The last entry is the host pointer by which getProjectFile recognises the plug-in later.
  handle->table = {handleCall, handleCallParam, handleEditInfo, s->registering_};
  System::Log::infoWide(place, L"create edit handle [%ls]", s->registering_->path().c_str());
  s->editHandles_.push_back(std::move(handle));
  // The service owns the handle. It sits behind a unique pointer, so the address given out stays
  // the same when more handles are added to the list.
  return &s->editHandles_.back()->table;
}

} // namespace Plugin
