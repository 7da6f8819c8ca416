// Groups, effects of chains, the disabled and locked switches of effects, movement settings of
// number items, layer switches, the layer reach of control objects and the preview's view
// switches.
#include <algorithm>

#include "Edit/Command/EditCommand.h"
#include "Edit/Command/EditCommandHost.h"
#include "Edit/Command/EditCommandSupport.h"
#include "Edit/Group.h"
#include "Edit/Layer.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemInteger.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Effect/Movement/MovementBase.h"
#include "Render/RenderService.h"
#include "Render/RenderVideoWorker.h"
#include "Setting/SettingService.h"
#include "System/Log.h"
#include "Translate/TranslateService.h"

namespace Edit {

using namespace CommandSupport;

// ---- groups ------------------------------------------------------------------------------------

namespace {

// Objects with layer index -1 are on no layer and are left out. There is no fallback to the
// focused object, so callers must deal with an empty list.
std::vector<std::shared_ptr<Object>> selectedInScene(const Scene& scene)
{
  std::vector<std::shared_ptr<Object>> list;
  for (const auto& o : scene.selection.objects)
    if (o->layerIndex != -1)
      list.push_back(o);
  return list;
}

} // namespace

void EditCommand::setGroup()
{
  Scene& scene = currentScene();
  const auto list = selectedInScene(scene);
  if (list.size() < 2)
    return;
  System::Log::info("Edit::EditCommand::setGroup", "set group object num=%d", static_cast<int>(list.size()));
  UpdateSection section(service());
  openStep(section);
  runChange(section, [&] {
    // One new group is shared by the whole selection, whatever groups its objects were in before.
    auto group = std::make_shared<Group>();
    for (const auto& object : list)
      joinGroupOf(section, object, group);
  });
}

void EditCommand::clearGroup()
{
  const auto list = targets(currentScene());
  System::Log::info("Edit::EditCommand::clearGroup", "clear group object");
  UpdateSection section(service());
  Undo::UndoService* undo = openStep(section);
  runChange(section, [&] {
    for (const auto& object : list) {
      // The record must be taken while the object still belongs to its group.
      if (undo)
        undo->pushObjectGroup(object);
      object->leaveGroup();
    }
  });
}

std::vector<EditCommand::MenuEntry> EditCommand::groupMenuEntries()
{
  EditService* edit = EditService::Get();
  const Scene* scene = edit ? edit->getCurrentScene().get() : nullptr;
  bool canSet = false, canClear = false;
  if (scene) {
    const auto selected = selectedInScene(*scene);
    canSet = selected.size() >= 2;
    // An empty selection is handled apart, since all_of over an empty list is true and would
    // enable the entry with nothing to clear. With a selection, one object without a group is
    // enough to disable it.
    if (selected.empty())
      canClear = scene->focusObject && scene->focusObject->layerIndex != -1 && scene->focusObject->group;
    else
      canClear = std::all_of(selected.begin(), selected.end(), [](const auto& o) { return o->group != nullptr; });
  }
  return {
      {L"グループ化", [] { setGroup(); }, canSet},
      {L"グループ解除", [] { clearGroup(); }, canClear},
  };
}

// ---- effects -----------------------------------------------------------------------------------

void CommandSupport::setEffectFlags(UpdateSection& section, const std::shared_ptr<Object>& object)
{
  section.rebuildSetting = true;
  section.refreshColorSetting = true;
  section.refreshTextSetting = true;
  section.notifyObjectEdited = true;
  section.editedObject = object;
  section.refreshTimeSetting = true;
}

// Each edit of a chain goes through here so that the undo record and the layer's range list keep
// in step with it. The step must already be open, and the record is taken before the change runs.
void CommandSupport::changeChain(UpdateSection& section, const std::shared_ptr<Object>& object,
                                 const std::function<void(Object&)>& change)
{
  if (Undo::UndoService* undo = section.service.getUndoService())
    undo->pushObjectEffect(object);
  // The state is remembered because the change may add or remove the effect that makes this a
  // control object; only a comparison with the state afterwards shows that.
  const bool wasControl = object->isControlObject();
  change(*object);
  // A chain that starts or stops governing layers changes the layer's ranges.
  if (object->isControlObject() != wasControl) {
    if (LayerEntry* entry = section.scene->findLayerEntry(object->layerIndex))
      entry->rangeListStale = true;
    // This flag is raised while the change is already running, after the caller has set its own
    // flags, so it adds to them.
    section.updateLayers = true;
  }
}

// Applies one addition to the object and to the objects that share its effect, or its input when
// no effect is given. The caller opens the step beforehand, so all of them are changed within that
// one step.
void CommandSupport::addEffectsWithCompanions(UpdateSection& section, const std::shared_ptr<Object>& object,
                                              const Effect::EffectBase* before, bool replace,
                                              const std::function<void(Object&, const Effect::EffectBase*)>& add)
{
  // The companions are looked up before anything changes: the search compares with the effect in
  // its present state, and with replace set that effect leaves the chain in the first apply.
  // Afterwards only the companions' own effects are used, held by the list.
  const auto companions = before ? section.scene->getSameEffectObjects(object.get(), before)
                                 : section.scene->getSameInputObjects(object.get());
  auto apply = [&](const std::shared_ptr<Object>& target, const Effect::EffectBase* at) {
    changeChain(section, target, [&](Object& o) {
      // The new effect goes in while the old one is still in the chain, because the old one marks
      // the place. Removing it first would leave the pointer without a position. Only the finished
      // chain is normalized.
      add(o, at);
      if (replace)
        o.removeEffect(at);
      o.normalizeEffectChain();
    });
  };
  runChange(section, [&] {
    apply(object, before);
    for (const auto& [companion, effect] : companions)
      apply(companion, effect.get());
  });
}

void EditCommand::setEffect(const std::shared_ptr<Object>& object, const std::wstring& name,
                            const Effect::EffectBase* before, bool replace)
{
  System::Log::infoWide("Edit::EditCommand::setEffect", L"set effect [%ls] layer=%d frame=%d", name.c_str(),
                        object->layerIndex, object->startFrame);
  UpdateSection section(service());
  setEffectFlags(section, object);
  openStep(section);
  // The name is captured by reference, which holds because the additions run before this call
  // returns.
  addEffectsWithCompanions(section, object, before, replace,
                           [&](Object& o, const Effect::EffectBase* at) { o.initializeEffect(name, at); });
}

// Only the given object loses the effect; companions are not looked up as in setEffect.
void EditCommand::removeEffect(const std::shared_ptr<Object>& object, const Effect::EffectBase* effect)
{
  // The name is read before the removal, after which the bare pointer may no longer refer to a
  // living effect. A null effect is logged with an empty name.
  System::Log::infoWide("Edit::EditCommand::removeEffect", L"remove effect [%ls] layer=%d frame=%d",
                        effect ? effect->displayName : L"", object->layerIndex, object->startFrame);
  UpdateSection section(service());
  setEffectFlags(section, object);
  openStep(section);
  runChange(section, [&] { changeChain(section, object, [&](Object& o) { o.removeEffect(effect); }); });
}

// ---- enable and lock ---------------------------------------------------------------------------

namespace {

// With Ctrl held on one of the targets, all targets; otherwise the object alone.
std::vector<std::shared_ptr<Object>> switchList(const std::shared_ptr<Object>& object)
{
  // The key test is a function that may be unset, which counts as Ctrl not held. An object outside
  // the targets is switched alone even with Ctrl held, so that the selection is not changed from
  // elsewhere.
  const auto& ctrlHeld = service().selectionGesture.ctrlHeld;
  if (ctrlHeld && ctrlHeld()) {
    auto list = targets(currentScene());
    if (std::find(list.begin(), list.end(), object) != list.end())
      return list;
  }
  return {object};
}

// The chain keeps its effects when a switch changes, so refreshed values are enough and the
// setting is not rebuilt as in setEffectFlags.
void setSwitchFlags(UpdateSection& section)
{
  section.refreshSettingValues = true;
  section.refreshTimeSetting = true;
  section.refreshColorSetting = true;
  section.notifyObjectEdited = true;
}

} // namespace

void EditCommand::setEnableTargetObject(const std::shared_ptr<Object>& object, bool enable)
{
  setEnableObject(switchList(object), enable);
}

void EditCommand::setLockTargetObject(const std::shared_ptr<Object>& object, bool lock)
{
  setLockObject(switchList(object), lock);
}

void EditCommand::setEnableObject(const std::vector<std::shared_ptr<Object>>& objects, bool enable)
{
  if (objects.empty())
    return;
  System::Log::info("Edit::EditCommand::setEnableObject", "set enable effect num=%d enable=%d",
                    static_cast<int>(objects.size()), enable ? 1 : 0);
  UpdateSection section(service());
  setSwitchFlags(section);
  Undo::UndoService* undo = openStep(section);
  runChange(section, [&] {
    for (const auto& object : objects) {
      if (object->chain.empty())
        continue;
      // A media or control object is switched by its first effect; a filter object by all.
      const bool filterObject = object->chain[0]->type == Effect::EffectType::Filter;
      // With three effects in the chain, a filter object has all three switched, while a media or
      // control object has only the first, and its other two keep their own state.
      const size_t count = filterObject ? object->chain.size() : 1;
      for (size_t i = 0; i < count; ++i) {
        if (undo)
          undo->pushEffectUpdate(object->chain[i]);
        object->chain[i]->disabled = enable ? 0 : 1;
      }
    }
  });
}

// Unlike the enable switch, the lock goes to the whole chain for each kind of object, so an empty
// chain needs no test of its own.
void EditCommand::setLockObject(const std::vector<std::shared_ptr<Object>>& objects, bool lock)
{
  if (objects.empty())
    return;
  System::Log::info("Edit::EditCommand::setLockObject", "set lock effect num=%d lock=%d",
                    static_cast<int>(objects.size()), lock ? 1 : 0);
  UpdateSection section(service());
  setSwitchFlags(section);
  Undo::UndoService* undo = openStep(section);
  runChange(section, [&] {
    for (const auto& object : objects)
      for (const auto& effect : object->chain) {
        if (undo)
          undo->pushEffectUpdate(effect);
        effect->locked = lock ? 1 : 0;
      }
  });
}

// ---- movement settings -------------------------------------------------------------------------

void EditCommand::setMovementSettings(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item,
                                      const std::vector<double>& parameters)
{
  System::Log::info("Edit::EditCommand::setMovementSettings", "set movement settings layer=%d frame=%d",
                    object->layerIndex, object->startFrame);
  UpdateSection section(service());
  section.notifyObjectEdited = true;
  section.editedObject = object;
  section.refreshTimeSetting = true;
  Undo::UndoService* undo = openStep(section);
  runChange(section, [&] {
    if (undo)
      undo->pushObjectSection(object);
    const std::vector<double> copy = parameters; // the given list may be one of the members'
    // Linked members share one set of parameters, so all of them receive it; an item without a
    // linked group changes alone. The list that was passed in is skipped by address, as it already
    // holds the values.
    if (item.group && item.group->linked) {
      for (Effect::EffectItemNumber* member : item.group->members)
        if (&member->parameters != &parameters)
          member->parameters = copy;
    } else if (&item.parameters != &parameters) {
      item.parameters = copy;
    }
  });
}

void EditCommand::inputMovementSetting(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item)
{
  // A copy: the item itself changes only inside the command's section, with its record.
  std::vector<double> parameters = static_cast<const Effect::EffectItemNumber&>(item).getMovementParams();
  // An empty list means there is no value to ask for, so no dialog appears.
  if (parameters.empty())
    return;
  const std::wstring title = Translate::TranslateService::translate("Effect", item.movement->name);
  double value = parameters[0];
  // Only the first parameter is asked for, within the range of a signed 32-bit integer. The others
  // go back unchanged, since setMovementSettings replaces the whole list.
  if (!EditCommandHost::askNumber(title, L"設定値", value, -2147483648.0, 2147483647.0))
    return;
  parameters[0] = value;
  setMovementSettings(object, item, parameters);
}

void EditCommand::toggleMovementGroup(const std::shared_ptr<Object>& object, Effect::EffectItemNumberGroup& group,
                                      Effect::EffectItemNumber& item)
{
  System::Log::info("Edit::EditCommand::toggleMovementGroup", "toggle move group layer=%d frame=%d", object->layerIndex,
                    object->startFrame);
  UpdateSection section(service());
  setEffectFlags(section, object);
  Undo::UndoService* undo = openStep(section);
  runChange(section, [&] {
    if (undo)
      undo->pushObjectSection(object);
    // Unlinking ends here: the members keep the movement they have and can differ from then on.
    // Only linking goes on to copy, and then from the given item to the rest of its group.
    group.linked = group.linked ? 0 : 1;
    if (!group.linked || !item.group || !item.group->linked)
      return;
    // The other members take the item's movement and follow the object's section points.
    for (Effect::EffectItemNumber* member : item.group->members) {
      if (member == &item)
        continue;
      member->setMovement(item.movement);
      member->flags = item.flags;
      member->curve = item.curve;
      member->parameters = item.parameters;
      // The point count covers the object's start, each section point and its end, so three
      // section points make five. It is set last, once the member has its new movement and
      // parameters.
      member->setPointCount(static_cast<int>(object->sections.size()) + 2);
    }
  });
}

// ---- layer reach and layer switches ------------------------------------------------------------

void EditCommand::adjustLayerRange()
{
  Scene& scene = currentScene();
  const auto list = selectedInScene(scene);
  if (list.size() < 2 || !scene.selection.controlObjectSelected)
    return;
  // This is the greatest layer number in the selection, the layer each control object above it has
  // to reach.
  const int lowest = scene.selection.highestLayer;
  UpdateSection section(service());
  section.updateLayers = true;
  section.notifyObjectEdited = true;
  section.refreshSettingValues = true;
  section.refreshTimeSetting = true;
  section.refreshColorSetting = true;
  Undo::UndoService* undo = openStep(section);
  runChange(section, [&] {
    for (const auto& object : list) {
      // A control object already on the last layer has nothing selected beyond it and keeps its
      // range.
      if (!object->isControlObject() || object->layerIndex >= lowest || object->chain.empty())
        continue;
      for (Effect::EffectItem* item : object->chain[0]->items) {
        if (item->kind != Effect::EffectItemKind::LayerRange)
          continue;
        if (undo)
          undo->pushObjectLayerRange(object);
        // The range is a count of layers from the object's own: a control object on layer 2 in a
        // selection that reaches layer 5 gets 3. The cast relies on items of kind LayerRange being
        // integer items.
        static_cast<Effect::EffectItemInteger*>(item)->value = lowest - object->layerIndex;
        // The layer's range list was built from the old value, so it is marked for renewal.
        if (LayerEntry* entry = scene.findLayerEntry(object->layerIndex))
          entry->rangeListStale = true;
        // Only the first range item of the first effect is set.
        break;
      }
    }
  });
}

namespace {

// The pointer to member lets the lock and hide switches share one path, so both get the same flags
// and the same undo record. The cursor's layer is limited to the numbers the scene has before it
// is looked up.
void toggleLayerSwitch(bool Layer::*field)
{
  Scene& scene = currentScene();
  LayerEntry* entry = scene.findLayerEntry(std::clamp(scene.cursorLayer, 0, scene.getLayerCount() - 1));
  if (!entry)
    return;
  UpdateSection section(service());
  section.refreshTimeSetting = true;
  section.notifyObjectEdited = true;
  section.notifyLayerEdited = true;
  Undo::UndoService* undo = openStep(section);
  const std::shared_ptr<Layer> settings = entry->settings();
  // The record is taken before the flip, so it holds the old state of the switch.
  if (undo)
    undo->pushLayerUpdate(settings);
  (*settings).*field = !((*settings).*field);
}

} // namespace

void EditCommand::toggleLayerLock() { toggleLayerSwitch(&Layer::lock); }

void EditCommand::toggleLayerHide() { toggleLayerSwitch(&Layer::hide); }

// ---- view switches -----------------------------------------------------------------------------

namespace {

// Sets a view setting of the video render worker (section "Render.video"): in the running worker,
// and in the main settings file, from which a worker built later reads it.
void setViewSetting(const char* key, std::int32_t Render::RenderVideoWorker::*field, const wchar_t* format,
                    const char* place, bool enable)
{
  const int value = enable ? 1 : 0;
  System::Log::infoWide(place, format, value);
  // No undo step is opened, so a view switch is not part of the undo history. The section still
  // serves to announce the change.
  UpdateSection section(service());
  section.notifyObjectEdited = true;
  section.refreshTimeSetting = true;
  // The two places are written independently: without a render service the value still reaches the
  // settings, and without settings it still reaches the worker. The key and the field must
  // therefore name the same switch, or the running view and a later one would disagree.
  if (Render::RenderService* render = Render::RenderService::Get()) {
    Render::RenderVideoWorker& worker = render->getVideoWorker();
    Render::RenderVideoWorker::write(worker.*field, value);
  }
  if (System::IniFile* settings = Setting::SettingService::getMainSettings())
    settings->getOrCreateValue("Render.video", key).text = std::to_string(value);
}

} // namespace

// The format passed along must take exactly one integer, the 1 or 0 made from enable; this holds
// for the three switches below as well.
void EditCommand::setGridXY(bool enable)
{
  setViewSetting("GridXY", &Render::RenderVideoWorker::GridXY, L"set xy grid enable=%d", "Edit::EditCommand::setGridXY",
                 enable);
}

void EditCommand::setCameraGrid(bool enable)
{
  setViewSetting("CameraGrid", &Render::RenderVideoWorker::CameraGrid, L"set camera grid enable=%d",
                 "Edit::EditCommand::setCameraGrid", enable);
}

void EditCommand::setCameraFreeView(bool enable)
{
  setViewSetting("CameraFreeView", &Render::RenderVideoWorker::CameraFreeView, L"set camera free view enable=%d",
                 "Edit::EditCommand::setCameraFreeView", enable);
}

void EditCommand::setVisibleClippingObjectView(bool enable)
{
  setViewSetting("VisibleClippingObject", &Render::RenderVideoWorker::VisibleClippingObject,
                 L"set visible clipping object enable=%d", "Edit::EditCommand::setVisibleClippingObjectView", enable);
}

// ---- text editing ------------------------------------------------------------------------------

void EditCommand::beginTextEdit()
{
  EditService& edit = service();
  // The targets are copied before the selection is cleared below, since they may come from that
  // selection. Editing works on one object, so several targets end the command with the selection
  // untouched.
  const auto list = targets(currentScene());
  if (list.size() != 1)
    return;
  edit.clearSelection(true);
  const auto& hooks = EditCommandHost::hooks();
  // A missing test counts as no text item. The selection has already been cleared by then, but the
  // focus has not moved.
  if (!hooks.hasTextItem || !hooks.hasTextItem(*list[0]))
    return;
  // The hook that starts editing takes no object, so the focus must be on the right one before it
  // is called.
  edit.setFocusObject(list[0]);
  if (hooks.beginTextEditing)
    hooks.beginTextEditing();
}

} // namespace Edit
