// New objects and scenes for files, section points, lengths of objects and sections, room on the
// timeline, and cursor moves by sections or to a time.
#include <algorithm>
#include <climits>

#include "Edit/Command/EditCommand.h"
#include "Edit/Command/EditCommandHost.h"
#include "Edit/Command/EditCommandSupport.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectEvent.h"
#include "Media/Image/SvgDocument.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputService.h"
#include "System/FileName.h"
#include "System/Log.h"

namespace Edit {

using namespace CommandSupport;

namespace {

// The frame count of the length dialog (false when cancelled).
bool askLength(const Scene& scene, const wchar_t* title, int& frames)
{
  return EditCommandHost::askFrameLength(title, scene.videoRate, scene.videoScale, frames);
}

// Section points lie inside an object, so no layer update is asked for here, unlike in
// setLengthFlags.
void setSectionFlags(UpdateSection& section)
{
  section.rebuildSetting = true;
  section.refreshColorSetting = true;
  section.refreshTextSetting = true;
  section.notifyObjectEdited = true;
  section.refreshTimeSetting = true;
}

void setLengthFlags(UpdateSection& section)
{
  section.notifyObjectEdited = true;
  section.updateLayers = true;
  section.resetSettingSection = true;
  section.refreshTimeSetting = true;
}

} // namespace

// ---- new objects -------------------------------------------------------------------------------

void EditCommand::createObject(const std::wstring& effectName, int layer, int frame, const ObjectCallback& callback)
{
  constexpr const char* place = "Edit::EditCommand::createObject";
  System::Log::infoWide(place, L"create object [%ls] layer=%d frame=%d", effectName.c_str(), layer, frame);
  UpdateSection section(service());
  section.updateLayers = true;
  section.refreshTimeSetting = true;
  section.notifyObjectEdited = true;
  Undo::UndoService* undo = openStep(section);
  Scene& scene = *section.scene;
  runChange(section, [&] {
    checkFrame(frame, place);
    const LayerEntry& entry = scene.ensureLayer(layer);
    int64_t start = frame;
    // The proposed length shrinks as the zoom value grows: 800000 / 10000 puts the end 80 frames
    // after the start, 800000 / 20000 only 40. Both ends are held in 64 bits so that the sum can
    // be checked before it is narrowed to int.
    int64_t end = start + 800000 / scene.zoom.value();
    // The object goes where start and end stand after this call, which need not be the frame asked
    // for. That is why the end is checked only afterwards.
    LayerObjectManager::findFreeRoom(entry, start, end, false);
    checkFrame(end, place);
    auto object = scene.createLayerObject(effectName, layer, static_cast<int>(start), static_cast<int>(end));
    if (callback) {
      // It sets the object up before the record is taken; what it made is covered by the record.
      try {
        callback(object, section);
      } catch (...) {
        // The creation is not recorded yet, so no undo record covers the half set up object. It is
        // taken out here, and the exception travels on.
        scene.dropObject(object);
        throw;
      }
    }
    if (undo)
      undo->pushObjectCreate(object);
    // Focus comes last, so an object whose callback threw does not receive it.
    setFocus(section, object);
  });
}

// The extension "object" is accepted without asking the effect service. Any other path needs the
// service, so without one it is refused.
bool EditCommand::acceptsDroppedFile(const std::wstring& path)
{
  if (System::FileName::getExtension(path) == L"object")
    return true;
  const Effect::EffectService* effects = Effect::EffectService::Get();
  return effects && effects->isInputFile(path);
}

EditCommand::ObjectCallback EditCommand::applyDroppedFile(const std::wstring& path)
{
  // The path is captured by value because the callback runs later, when the caller's string may be
  // gone.
  return [path](const std::shared_ptr<Object>& object, UpdateSection& section) {
    section.scene->updateLayers();
    if (object->chain.empty() || object->chain[0]->type != Effect::EffectType::Input)
      return;
    Effect::EffectEvent event;
    event.code = Effect::kFileDropped;
    event.section = &section;
    event.object = object.get();
    event.effect = object->chain[0];
    // The event carries a bare pointer into the captured string. It is valid only while this
    // callback lives, so a handler that needs the path later must copy it.
    event.argument.pointer = const_cast<wchar_t*>(path.c_str());
    event.effect->itemEvent(event);
  };
}

// Every test of the file comes before createScene, so an unsupported file leaves no scene behind.
// The object for the file is created last, at layer 0 and frame 0, and receives the path through
// applyDroppedFile.
bool EditCommand::createSceneFromFile(const std::wstring& path, int sceneId)
{
  EditService& edit = service();
  Effect::EffectService* effects = Effect::EffectService::Get();
  const std::wstring input = effects ? effects->getInputEffectName(path) : std::wstring();
  if (input.empty()) {
    Plugin::InputService::postUnsupported(path, effects ? Plugin::InputService::lastFailure() : std::wstring());
    return false;
  }
  const std::wstring expanded = System::FileName::toExpandedPath(path);
  // These values stand for a file without usable video, such as sound alone. The audio rate starts
  // from the scene that is current before the new one is made.
  int width = 32, height = 32, rate = 1, scale = 1;
  int audioRate = edit.getCurrentScene()->audioRate;
  if (Media::isSvgFile(expanded)) {
    width = height = 256;
  } else {
    Plugin::InputService* inputs = Plugin::InputService::Get();
    const auto file = inputs ? inputs->getMediaFile(expanded) : nullptr;
    if (!file) {
      Plugin::InputService::postUnsupported(expanded);
      return false;
    }
    if (file->hasVideo() && file->width > 0 && file->height > 0) {
      width = file->width;
      height = file->height;
      // Rate and scale are taken as a pair or not at all, since only their quotient means
      // something: 30000 over 1001 is about 29.97, but 30000 over the default scale of 1 would be
      // 30000. The upper bounds keep the casts from cutting off bits.
      if (file->rate > 0 && file->scale > 0 && file->rate <= INT_MAX && file->scale <= INT_MAX) {
        rate = static_cast<int>(file->rate);
        scale = static_cast<int>(file->scale);
      }
    }
    if (file->hasAudio() && file->audioSampleRate > 0)
      audioRate = file->audioSampleRate;
  }
  if (!edit.createScene(System::FileName::getBaseName(expanded), width, height, rate, scale, audioRate,
                        {0.0f, 0.0f, 0.0f, 0.0f}, sceneId))
    return false;
  createObject(input, 0, 0, applyDroppedFile(path));
  return true;
}

// ---- section points ----------------------------------------------------------------------------

bool EditCommand::canCreateSectionAt(const Object& object, int frame) { return object.isInnerSectionFrame(frame); }

// Inside a section the frame differs from the section's start: in an object from 100 with a point
// at offset 30, frame 130 passes the first test and 140 fails it. The object's own first frame
// also starts a section, so the first test alone would not single out points.
bool EditCommand::canDeleteSectionAt(const Object& object, int frame)
{
  return object.getSectionStart(object.getSectionIndex(frame)) == frame && object.canCreateSection(frame);
}

// The frame is used as given; canCreateSectionAt is the matching test to make first. The overload
// that takes only a frame tests each target itself.
void EditCommand::createSection(const std::shared_ptr<Object>& object, int frame)
{
  System::Log::info("Edit::EditCommand::createSection", "create section layer=%d frame=%d", object->layerIndex, frame);
  UpdateSection section(service());
  setSectionFlags(section);
  section.editedObject = object;
  Undo::UndoService* undo = openStep(section);
  runChange(section, [&] {
    if (undo)
      undo->pushObjectSection(object);
    // The values are read while the frame still lies inside the undivided section; after
    // insertSection it would already start a new one.
    const SectionValues values = object->captureSectionValues(section.scene.get(), object, frame, false);
    object->insertSection(frame, &values);
  });
}

void EditCommand::createSection(int frame)
{
  const auto list = targets(currentScene());
  if (list.empty())
    return;
  System::Log::info("Edit::EditCommand::createSection", "create section frame=%d num=%d", frame,
                    static_cast<int>(list.size()));
  UpdateSection section(service());
  setSectionFlags(section);
  Undo::UndoService* undo = openStep(section);
  runChange(section, [&] {
    for (const auto& object : list) {
      if (!object->isInnerSectionFrame(frame))
        continue;
      if (undo)
        undo->pushObjectSection(object);
      const SectionValues values = object->captureSectionValues(section.scene.get(), object, frame, false);
      object->insertSection(frame, &values);
    }
  });
}

// The index is that of the section which begins at the point to erase, not the point's place in
// the sections list, which is one less.
void EditCommand::deleteSection(const std::shared_ptr<Object>& object, int index)
{
  System::Log::info("Edit::EditCommand::deleteSection", "delete section layer=%d frame=%d section=%d",
                    object->layerIndex, object->startFrame, index);
  UpdateSection section(service());
  setSectionFlags(section);
  section.editedObject = object;
  Undo::UndoService* undo = openStep(section);
  runChange(section, [&] {
    if (undo)
      undo->pushObjectSection(object);
    object->eraseSectionPoints(index);
  });
}

void EditCommand::deleteSection(int frame)
{
  const auto list = targets(currentScene());
  if (list.empty())
    return;
  System::Log::info("Edit::EditCommand::deleteSection", "delete section frame=%d num=%d", frame,
                    static_cast<int>(list.size()));
  UpdateSection section(service());
  setSectionFlags(section);
  Undo::UndoService* undo = openStep(section);
  runChange(section, [&] {
    for (const auto& object : list) {
      const int k = object->getSectionIndex(frame);
      // Entry k - 1 of sections is the offset at which section k begins. With a start of 100 and
      // offsets 30 and 60, frame 130 lies in section 1 and 100 + 30 matches, so the point goes;
      // frame 140 is in section 1 too but does not match. The range of k is tested first, as
      // section 0 has no entry.
      if (k < 1 || k > static_cast<int>(object->sections.size()) ||
          object->startFrame + object->sections[static_cast<size_t>(k - 1)] != frame)
        continue;
      if (undo)
        undo->pushObjectSection(object);
      object->eraseSectionPoints(k);
    }
  });
}

// ---- gaps and room -----------------------------------------------------------------------------

void EditCommand::removeObjectLeftGap()
{
  Scene& scene = currentScene();
  const auto list = targets(scene);
  if (list.empty())
    return;
  System::Log::info("Edit::EditCommand::removeObjectLeftGap", "remove left gap num=%d", static_cast<int>(list.size()));
  UpdateSection section(service());
  section.resetSettingSection = true;
  section.notifyObjectEdited = true;
  section.refreshTimeSetting = true;
  section.updateLayers = true;
  openStep(section);
  runChange(section, [&] {
    // The gaps before the targets as the scene is now, before anything moves.
    SpansByLayer spans;
    for (const auto& object : list) {
      const auto& objects = scene.getLayerEntry(object->layerIndex).objects;
      const auto found = std::find(objects.begin(), objects.end(), object);
      if (found == objects.end())
        continue;
      // A gap begins right after the previous object, or at frame 0 for the first one on the
      // layer. With a previous end of 49, a start of 80 gives the span 50 to 79, while a start of
      // 50 gives none.
      const int from = found == objects.begin() ? 0 : (*(found - 1))->endFrame + 1;
      if (from < object->startFrame)
        spans[object->layerIndex].push_back({from, object->startFrame - 1});
    }
    // The list holds its own shared pointers, so the targets outlive the clearing of the
    // selection.
    scene.selection.clear();
    closeGaps(section, spans);
  });
}

void EditCommand::insertNullFrame(int frame)
{
  constexpr const char* place = "Edit::EditCommand::insertNullFrame";
  Scene& scene = currentScene();
  int length = 0;
  if (!askLength(scene, L"空のフレームを挿入", length) || length <= 0)
    return;
  // Every object from the frame on moves right: the last end of those must stay inside the frames.
  int64_t lastMoved = -1;
  for (int l = 0; l <= scene.getHighestLayer(); ++l) {
    const auto& objects = scene.getLayerEntry(l).objects;
    // Objects are kept in frame order, so the last one decides: if even it starts before the
    // frame, nothing on this layer moves.
    if (!objects.empty() && objects.back()->startFrame >= frame)
      lastMoved = std::max<int64_t>(lastMoved, objects.back()->endFrame);
  }
  // The check stands before the section is opened, so a refused length has changed nothing. An end
  // of 500000000 plus a length of 2000000000 would not fit an int, hence the 64-bit sum.
  if (lastMoved >= 0)
    checkFrame(lastMoved + length, place);
  System::Log::info(place, "insert null frame length=%d", length);
  UpdateSection section(service());
  setLengthFlags(section);
  Undo::UndoService* undo = openStep(section);
  runChange(section, [&] {
    for (int l = 0; l <= scene.getHighestLayer(); ++l) {
      const LayerEntry& entry = scene.getLayerEntry(l);
      for (size_t i = entry.lowerBound(frame); i < entry.objects.size(); ++i) {
        const auto& object = entry.objects[i];
        // An object that began earlier and runs across the frame stays in place; only those that
        // start on or after it move.
        if (object->startFrame < frame)
          continue;
        if (undo)
          undo->pushObjectUpdate(object);
        moveObject(scene, *object, length);
      }
    }
  });
}

// ---- lengths -----------------------------------------------------------------------------------

void EditCommand::changeObjectLength()
{
  constexpr const char* place = "Edit::EditCommand::changeObjectLength";
  Scene& scene = currentScene();
  const auto list = targets(scene);
  if (list.empty())
    return;
  // Both end frames count, so frames 10 to 19 make a length of 10. The first target supplies the
  // dialog's starting value, but the answer applies to all targets.
  int length = list[0]->endFrame - list[0]->startFrame + 1;
  if (!askLength(scene, L"オブジェクトの長さを変更", length))
    return;
  if (length < 2)
    length = 1;
  // All targets are checked before the first one changes, so a length too great for one of them
  // alters none. A start of 100 with length 30 ends at 129.
  for (const auto& object : list)
    checkFrame(static_cast<int64_t>(object->startFrame) + length - 1, place);
  System::Log::info(place, "change object length num=%d length=%d", static_cast<int>(list.size()), length);
  UpdateSection section(service());
  setLengthFlags(section);
  Undo::UndoService* undo = openStep(section);
  runChange(section, [&] {
    for (const auto& object : list) {
      if (undo)
        undo->pushObjectUpdate(object);
      scene.changeObjectLength(*object, length);
    }
  });
}

void EditCommand::changeSectionLength(const std::shared_ptr<Object>& object, int index)
{
  constexpr const char* place = "Edit::EditCommand::changeSectionLength";
  const int count = static_cast<int>(object->sections.size());
  // The points divide the object into count + 1 sections, so an index equal to count is valid and
  // means the last section.
  if (index < 0 || index > count)
    return;
  Scene& scene = currentScene();
  const int start = object->getSectionStart(index);
  const int end = index < count ? object->startFrame + object->sections[static_cast<size_t>(index)] : object->endFrame;
  // This is the distance to the next section's start, hence no + 1 as in changeObjectLength. With
  // a start of 100, one point at offset 30 and an end of 199, section 0 measures 30, and section
  // 1, taken to the end frame, 69.
  int length = end - start;
  if (!askLength(scene, L"区間の長さを変更", length))
    return;
  if (length < 2)
    length = 1;
  // The object's end shifts by the change in length: with an end of 199, going from 30 to 40 gives
  // 199 + 40 - 30 = 209.
  checkFrame(static_cast<int64_t>(object->endFrame) + length - (end - start), place);
  System::Log::info(place, "change section length section=%d length=%d", index, length);
  UpdateSection section(service());
  setLengthFlags(section);
  Undo::UndoService* undo = openStep(section);
  runChange(section, [&] {
    if (undo)
      undo->pushObjectUpdate(object);
    scene.changeSectionLength(*object, index, length);
  });
}

// ---- cursor moves ------------------------------------------------------------------------------

void EditCommand::moveToSpecifiedFrame()
{
  EditService& edit = service();
  Scene& scene = currentScene();
  int frame = scene.cursorFrame;
  if (askLength(scene, L"指定時間に移動", frame))
    edit.setCursorFrame(frame);
}

// The stops are the object's start, its section points and its end frame. With a start of 100, a
// point at offset 30 and an end of 199, the cursor goes from 50 to 100, from 110 to 130 and from
// 150 to 199, where it stays.
void EditCommand::moveToNextSection()
{
  EditService& edit = service();
  const Scene& scene = currentScene();
  const auto& object = scene.focusObject;
  if (!object)
    return;
  const int x = scene.cursorFrame;
  int target = object->startFrame;
  if (x >= object->startFrame) {
    const int k = object->getSectionIndex(x);
    if (k < static_cast<int>(object->sections.size())) {
      target = object->startFrame + object->sections[static_cast<size_t>(k)];
    } else {
      if (x == object->endFrame)
        return;
      target = object->endFrame;
    }
  }
  edit.setCursorFrame(target);
}

// The same stops as in moveToNextSection, walked backwards: in that example the cursor goes from
// 250 to 199, from 150 to 130 and from 130 to 100.
void EditCommand::moveToPreviousSection()
{
  EditService& edit = service();
  const Scene& scene = currentScene();
  const auto& object = scene.focusObject;
  if (!object)
    return;
  const int x = scene.cursorFrame;
  int target = object->endFrame;
  if (x <= object->endFrame) {
    const int k = object->getSectionIndex(x);
    const int first = object->getSectionStart(k);
    if (first < x) {
      target = first;
    } else {
      // The cursor is not past the start of its section, so the section before is asked for. If
      // that yields the frame the cursor is already on, there is nothing to do.
      target = object->getSectionStart(k - 1);
      if (target == x)
        return;
    }
  }
  edit.setCursorFrame(target);
}

} // namespace Edit
