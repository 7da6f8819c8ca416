// Copy, cut, paste and duplicate through the object clipboard, and the audio of a movie object
// split off into audio objects.
#include <algorithm>

#include "Edit/Command/EditCommand.h"
#include "Edit/Command/EditCommandSupport.h"
#include "Edit/Object.h"
#include "Edit/ObjectList.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectEvent.h"
#include "System/Log.h"

namespace Edit {

using namespace CommandSupport;

namespace {

// Moves objects between the scene and the object clipboard, and makes new objects from existing
// ones. Copying fills the clipboard with copies; cutting does the same and then removes the
// originals, or only their frames inside a selected range, and can close the gap left behind.
// Pasting and duplicating both work out a layer and frame offset for a whole list before anything
// is placed. Separating audio copies a movie object's effect chain into new objects and afterwards
// changes the original. The changes made here directly run inside an update section, with undo
// records beside them.
void setCutFlags(UpdateSection& section)
{
  section.updateLayers = true;
  section.resetSettingSection = true;
  section.refreshTimeSetting = true;
  section.notifyObjectEdited = true;
}

} // namespace

// Shifts the whole list by one layer offset and one frame offset, so the objects keep their places
// relative to each other. A list starting at layer 2, frame 10, pasted at layer 5, frame 100, gets
// offsets 3 and 90. The list must not be empty; both callers test that first.
void CommandSupport::pasteAt(EditService& edit, ObjectList& list, int layer, int frame, bool setFocus,
                             const char* place)
{
  Scene& scene = *edit.getCurrentScene();
  LayerObjectManager::getObjectRange(list.range, list.objects);
  const int layerOffset = layer - list.range.firstLayer;
  int64_t frameOffset = static_cast<int64_t>(frame) - list.range.firstFrame;
  // The empty body is intended: checkOverlap itself moves frameOffset on past what is in the way
  // and returns true once the list fits.
  while (!list.checkOverlap(scene, layerOffset, frameOffset)) {
  }
  // The checks follow the search because only then is the frame offset final. Both ends are
  // checked, in 64 bits, before the offset is narrowed to int.
  checkLayer(static_cast<int64_t>(list.range.firstLayer) + layerOffset, place);
  checkLayer(static_cast<int64_t>(list.range.lastLayer) + layerOffset, place);
  checkFrame(list.range.firstFrame + frameOffset, place);
  checkFrame(list.range.lastFrame + frameOffset, place);
  list.paste(edit, layerOffset, static_cast<int>(frameOffset), setFocus);
}

// ---- copy and cut ------------------------------------------------------------------------------

void EditCommand::copyObject()
{
  EditService& edit = service();
  const auto list = targets(currentScene());
  if (list.empty())
    return;
  System::Log::info("Edit::EditCommand::copyObject", "copy object num=%d", static_cast<int>(list.size()));
  // Made aside first: a copy that fails leaves the clipboard as it was.
  ObjectList copies;
  for (const auto& object : list)
    copies.addCopy(*object);
  // Only the objects are handed over; pasteAt works out the range afresh on each paste.
  ObjectList& clipboard = edit.getObjectClipboard();
  clipboard.clear();
  clipboard.objects = std::move(copies.objects);
}

void EditCommand::cutObject(bool closeGap)
{
  Scene& scene = currentScene();
  const auto list = targets(scene);
  if (list.empty())
    return;
  if (scene.selectFirstFrame >= 0 && scene.selectLastFrame >= 0) {
    System::Log::info("Edit::EditCommand::cutObject", "cut range object num=%d", static_cast<int>(list.size()));
    cutObjectRange(closeGap);
    return;
  }
  System::Log::info("Edit::EditCommand::cutObject", "cut object num=%d", static_cast<int>(list.size()));
  // The copy comes before the removal, and closeObjectListGaps later reads from the clipboard
  // which frames to close.
  copyObject();
  UpdateSection section(service());
  setCutFlags(section);
  openStep(section);
  runChange(section, [&] {
    for (const auto& object : list)
      removeRecorded(section, object);
    if (closeGap)
      closeObjectListGaps(section, section.service.getObjectClipboard());
    scene.selection.clear();
  });
}

void EditCommand::cutObjectRange(bool closeGap)
{
  Scene& scene = currentScene();
  const auto list = targets(scene);
  if (list.empty() || scene.selectFirstFrame < 0 || scene.selectLastFrame < 0)
    return;
  // The range becomes half open: frames 10 to 19 give e = 10 and m = 20, so m is the first frame
  // after the cut.
  const int e = scene.selectFirstFrame;
  const int m = scene.selectLastFrame + 1;
  {
    UpdateSection section(service());
    setCutFlags(section);
    Undo::UndoService* undo = openStep(section);
    runChange(section, [&] {
      ObjectList& clipboard = section.service.getObjectClipboard();
      clipboard.clear();
      for (const auto& target : list) {
        const int s = target->startFrame, t = target->endFrame;
        // With e = 10 and m = 20, an object at 0-29 crosses both ends and loses its middle; 5-15
        // crosses only the start and keeps 5-9; 15-25 crosses only the end and keeps 20-25. One at
        // 10-19 crosses neither and is taken whole below, and one at 30-40 matches no case and
        // stays.
        const bool first = s < e && e <= t, last = s < m && m <= t;
        if (first && last) {
          cutOutMiddle(section, target, e, m);
        } else if (first) {
          keepFirstPart(section, target, e);
        } else if (last) {
          keepSecondPart(section, target, m);
        } else if (s >= e && t < m) {
          clipboard.addCopy(*target);
          // The deletion is recorded while the object is still in the scene, then the object
          // leaves it.
          if (undo)
            undo->pushObjectDelete(target);
          leaveScene(scene, target);
        }
      }
      scene.selection.clear();
      // Without gap closing the cursor and the selected frame range stay as they are.
      if (!closeGap)
        return;
      // The cursor moves with the material after it, within the scene as it is without the
      // pieces cut away.
      scene.updateLayers();
      const int lastFrame = scene.getLastFrame();
      closeObjectListGaps(section, clipboard);
      int64_t c = scene.cursorFrame;
      if (c > e) {
        // With e = 10 and m = 20, a cursor at 15 lands on 10 and one at 25 on 15. A cursor at or
        // before 10 does not move.
        c = c <= m ? e : c - (m - e);
        scene.cursorFrame = static_cast<int>(std::clamp<int64_t>(c, 0, lastFrame));
        section.notifyCursorFrame = true;
      }
      scene.selectFirstFrame = scene.selectLastFrame = -1;
    });
  }
  // The inner block has ended the update section by now, so the frame range is shown after the
  // change is complete.
  if (closeGap)
    service().showFrameRange();
}

void EditCommand::cutSelectedFrameRange(bool closeGap)
{
  Scene& scene = currentScene();
  const int first = scene.selectFirstFrame, last = scene.selectLastFrame;
  if (first < 0 || last < 0)
    return;
  // Adds to the selection and does not replace it: objects already selected remain targets, even
  // on a locked layer.
  for (int l = 0; l <= scene.getHighestLayer(); ++l) {
    const LayerEntry& entry = scene.getLayerEntry(l);
    if (entry.settings()->lock)
      continue;
    for (const auto& object : entry.objects) {
      // Relies on each layer's objects being in order of start frame: once one starts after the
      // range, no later one can meet it.
      if (object->startFrame > last)
        break;
      if (object->endFrame >= first && !object->selected)
        scene.selection.addObject(object, scene);
    }
  }
  // Both range ends are set here, so cutObject takes its frame range route.
  cutObject(closeGap);
}

// ---- paste and duplicate -----------------------------------------------------------------------

void EditCommand::pasteObject(int layer, int frame)
{
  EditService& edit = service();
  ObjectList& clipboard = edit.getObjectClipboard();
  if (clipboard.empty())
    return;
  System::Log::info("Edit::EditCommand::pasteObject", "paste object num=%d",
                    static_cast<int>(clipboard.objects.size()));
  pasteAt(edit, clipboard, layer, frame, false, "Edit::EditCommand::pasteObject");
}

void EditCommand::pasteObject()
{
  Scene& scene = currentScene();
  pasteObject(scene.cursorLayer, scene.cursorFrame);
}

void EditCommand::duplicateObject()
{
  EditService& edit = service();
  Scene& scene = currentScene();
  const auto list = targets(scene);
  if (list.empty())
    return;
  System::Log::info("Edit::EditCommand::duplicateObject", "duplicate object num=%d", static_cast<int>(list.size()));
  ObjectList copies;
  for (const auto& object : list)
    copies.addCopy(*object);
  LayerObjectManager::getObjectRange(copies.range, copies.objects);
  // The search starts at the height of the block: layers 2 to 3 begin with offset 1.
  // checkOverlapByLayer raises the offset until the copies fit, which also carries a single
  // object, starting at offset 0, off its own layer.
  int layerOffset = copies.range.lastLayer - copies.range.firstLayer;
  while (!copies.range.checkOverlapByLayer(scene, layerOffset)) {
  }
  // The offset is not negative, so checking the last layer is enough. The copies are a local list,
  // and the object clipboard keeps its contents.
  checkLayer(static_cast<int64_t>(copies.range.lastLayer) + layerOffset, "Edit::EditCommand::duplicateObject");
  copies.paste(edit, layerOffset, 0, false);
}

// ---- separate audio ----------------------------------------------------------------------------

namespace {

bool separatesAudio(const Object& object)
{
  // The size test must come first, since the first two effects of the chain are read below.
  if (object.chain.size() < 2)
    return false;
  Effect::EffectBase& input = *object.chain[0];
  return input.type == Effect::EffectType::Input && input.media == Effect::MediaType::VideoAudio &&
         object.chain[1]->media == Effect::MediaType::VideoAudio && input.queryMedia(0) != 0;
}

} // namespace

bool EditCommand::canSeparateAudioObject()
{
  const auto list = getTargets();
  return list.size() == 1 && separatesAudio(*list[0]);
}

void EditCommand::separateAudioObject()
{
  Scene& scene = currentScene();
  const auto list = targets(scene);
  if (list.size() != 1 || !separatesAudio(*list[0]))
    return;
  const auto& object = list[0];
  constexpr const char* place = "Edit::EditCommand::separateAudioObject";
  System::Log::info(place, "separate audio layer=%d", object->layerIndex);
  // Any answer below 2, zero included, still gives one audio object.
  int tracks = object->chain[0]->queryMedia(1);
  if (tracks < 2)
    tracks = 1;
  // The layers first, so that the last one is known to exist before anything changes: each audio
  // object goes to the first layer below the previous one where the object's frames are free.
  std::vector<int> layers;
  int64_t j = object->layerIndex;
  for (int i = 0; i < tracks; ++i) {
    // The search starts on the object's own layer, which the object itself occupies, so it moves
    // down at once. From layer 3 with layer 4 taken, two tracks get layers 5 and 6. The limit is
    // tested before the layer is looked up, and checkLayer then judges the layer reached.
    while (j < LayerObjectManager::kLayerLimit &&
           scene.getLayerEntry(static_cast<int>(j)).findObjectInRange(object->startFrame, object->endFrame))
      ++j;
    checkLayer(j, place);
    layers.push_back(static_cast<int>(j++));
  }
  UpdateSection section(service());
  section.updateLayers = true;
  section.rebuildSetting = true;
  section.refreshTimeSetting = true;
  section.refreshColorSetting = true;
  section.refreshTextSetting = true;
  section.notifyObjectEdited = true;
  section.editedObject = object;
  Undo::UndoService* undo = openStep(section);
  runChange(section, [&] {
    for (int i = 0; i < tracks; ++i) {
      auto audio = scene.addObject(layers[static_cast<size_t>(i)], object->startFrame, object->endFrame);
      if (undo)
        undo->pushObjectCreate(audio);
      audio->clipping = object->clipping;
      audio->camera = object->camera;
      audio->sections = object->sections;
      // The copy needs the movie object's chain as it was, which is why the original is changed
      // only after this loop.
      object->copyEffectChain(*audio);
      // With several tracks, each copied input is told its track index, counted from 0. A single
      // track sends no event.
      if (tracks > 1) {
        Effect::EffectEvent event;
        event.code = Effect::kSeparatedAudio;
        event.section = &section;
        event.object = audio.get();
        event.effect = audio->chain[0];
        event.argument.integer = i;
        event.effect->itemEvent(event);
      }
      // Recorded before the effects are replaced, so that the undo step holds the earlier chain.
      if (undo)
        undo->pushObjectEffect(audio);
      audio->initializeEffect(L"音声再生", nullptr);
      audio->normalizeEffectChain();
    }
    if (undo)
      undo->pushObjectEffect(object);
    object->initializeEffect(L"標準描画", nullptr);
    object->normalizeEffectChain();
  });
}

// ---- the edit menu entries ---------------------------------------------------------------------

std::vector<EditCommand::MenuEntry> EditCommand::editMenuEntries()
{
  // The enabled states are fixed when the menu is built, but the actions capture nothing and look
  // up the targets again when chosen. Cutting from this menu leaves the gap open.
  const bool hasTargets = !getTargets().empty();
  EditService* edit = EditService::Get();
  const bool canPaste = edit && !edit->getObjectClipboard().empty();
  return {
      {L"切り取り", [] { cutObject(false); }, hasTargets}, {L"コピー", [] { copyObject(); }, hasTargets},
      {L"貼り付け", [] { pasteObject(); }, canPaste},      {L"削除", [] { deleteObject(); }, hasTargets},
      {L"複製", [] { duplicateObject(); }, hasTargets},
  };
}

} // namespace Edit
