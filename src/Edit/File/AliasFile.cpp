// Object sections read from alias files and from project files: a one-object alias placed at a
// layer and frame, a list of objects with their own layers, and the effects of an effect alias.
#include <algorithm>
#include <cstdint>

#include "Edit/Command/EditCommandSupport.h"
#include "Edit/Group.h"
#include "Edit/LayerObjectManager.h"
#include "Edit/Object.h"
#include "Edit/ObjectList.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectDefine.h"
#include "Effect/EffectService.h"
#include "System/Exception.h"

namespace Edit {

namespace {

using SectionRef = System::IniFile::SectionRef;

} // namespace

// Moves the range to free room on one layer by walking the objects from `start` on. With
// `keepLength` it goes on until the whole length fits; otherwise it takes the first free frame and
// cuts the end at the next object. Behind the last object nothing limits the result, so callers
// check the frame afterwards.
void LayerObjectManager::findFreeRoom(const LayerEntry& entry, int64_t& start, int64_t& end, bool keepLength)
{
  const int64_t length = end - start;
  // The clamp keeps the 64-bit frame within int range for the lookup.
  for (size_t i = entry.lowerBound(static_cast<int>(std::min<int64_t>(start, kFrameLimit))); i < entry.objects.size();
       ++i) {
    const Object& other = *entry.objects[i];
    if (keepLength) {
      if (end < other.startFrame)
        return;
      // End frames are inclusive, so the next free frame is one later: 10 to 19 against an object
      // at 15 to 30 becomes 31 to 40.
      start = static_cast<int64_t>(other.endFrame) + 1;
      end = start + length;
    } else if (other.startFrame > start) {
      end = std::min<int64_t>(end, static_cast<int64_t>(other.startFrame) - 1);
      return;
    } else {
      // The end must be moved before `start` is overwritten, as it uses the old value. For 10 to
      // 19 against an object at 5 to 14, the end becomes 24 and the start 15; a next object at 20
      // then cuts the end to 19.
      end += static_cast<int64_t>(other.endFrame) - start + 1;
      start = static_cast<int64_t>(other.endFrame) + 1;
    }
  }
}

int LayerObjectManager::readLayerNumber(const System::IniFile::VALUE& value, const char* place)
{
  const int layer = value.toInt();
  if (layer < 0 || layer >= kLayerLimit)
    throw System::makeException(place, "layer number out of range.", value.getPlaceText());
  return layer;
}

std::vector<int> LayerObjectManager::readFrameList(const System::IniFile::VALUE& value)
{
  std::vector<int> frames;
  // A blank value gives an empty list instead of a number parsed from nothing; the callers decide
  // how many frames they need.
  if (value.text.empty())
    return frames;
  for (const auto& piece : value.split(","))
    frames.push_back(piece.toInt());
  return frames;
}

void LayerObjectManager::readObjectSection(Object& object, const System::IniFile& ini, const SectionRef& section,
                                           const std::vector<int>& frames, int shift, GroupMap* groups,
                                           const std::string& effectSection, const char* place)
{
  object.readFlagIniFile(section);
  // The first and last frames are the object's own range, so only those between become section
  // boundaries. Frames 0, 30, 60, 90 with a shift of 100 add boundaries at 130 and 160. Writing `i
  // + 1 < size` also keeps an empty list from wrapping around.
  for (size_t i = 1; i + 1 < frames.size(); ++i) {
    const int frame = frames[i] + shift;
    if (!object.isInnerSectionFrame(frame))
      throw System::makeException(place, "invalid frame number list.", section.findValue("frame").getPlaceText());
    object.insertSection(frame);
  }
  if (groups) {
    // A missing number or 0 means no group. The first object with a number creates the group and
    // later ones join it through the shared map.
    const int number = section.findValue("group").toInt(0);
    if (number != 0) {
      auto& group = (*groups)[number];
      if (!group)
        group = std::make_shared<Group>();
      object.joinGroup(group);
    }
  }
  object.loadEffectIniFile(ini, effectSection);
}

std::unique_ptr<ObjectList> LayerObjectManager::loadObjectList(const System::IniFile& ini)
{
  auto list = std::make_unique<ObjectList>();
  // One map serves the whole list, so group numbers connect objects of this load only and cannot
  // join them to groups of another.
  GroupMap groups;
  for (int n = 0;; ++n) {
    const SectionRef section = ini.findSection(std::to_string(n));
    // The first missing number ends the list: with sections 0, 1 and 3, section 3 is not read.
    if (!section.exists())
      break;
    pushObjectAliasFileToObjectList(ini, section, groups, *list);
  }
  return list;
}

void LayerObjectManager::pushObjectAliasFileToObjectList(const System::IniFile& ini, const SectionRef& section,
                                                         GroupMap& groups, ObjectList& list)
{
  constexpr const char* place = "Edit::LayerObjectManager::pushObjectAliasFileToObjectList";
  const int layer = readLayerNumber(section.getValue("layer"), place);
  const auto& frameValue = section.findValue("frame");
  const std::vector<int> frames = readFrameList(frameValue);
  if (frames.size() < 2)
    throw System::makeException(place, "not enough frame number list.", frameValue.getPlaceText());
  // Equal frames are allowed and give an object one frame long.
  if (frames.back() < frames.front())
    throw System::makeException(place, "invalid frame number list.", frameValue.getPlaceText());
  auto object = std::make_shared<Object>(layer, frames.front(), frames.back());
  readObjectSection(*object, ini, section, frames, 0, &groups, *section.name, place);
  // Added only after its section was read completely, so a failing section leaves no partial
  // object in the list.
  list.objects.push_back(std::move(object));
}

std::shared_ptr<Object> LayerObjectManager::loadObjectAliasFile(const System::IniFile& ini, int layer, int start,
                                                                int defaultEnd, bool avoidOverlap)
{
  constexpr const char* place = "Edit::LayerObjectManager::loadObjectAliasFile";
  const SectionRef section = ini.findSection("Object");
  if (!section.exists())
    throw System::makeException(place, "no object section.");
  checkLayerIndex(layer, place);
  const auto& frameValue = section.findValue("frame");
  const std::vector<int> frames = readFrameList(frameValue);
  int64_t s = start;
  int64_t e = defaultEnd;
  // Only the length comes from the alias, and it is at least 1: frames 40 to 100 placed at 200 end
  // at 260. With fewer than two frames the caller's default end stays.
  if (frames.size() >= 2)
    e = s + std::max<int64_t>(static_cast<int64_t>(frames.back()) - frames.front(), 1);
  const LayerEntry& entry = getLayerEntry(layer);
  if (!avoidOverlap) {
    // Checked before the range is narrowed to int for the overlap search.
    CommandSupport::checkFrame(e, place);
    if (entry.findObjectInRange(static_cast<int>(s), static_cast<int>(e)))
      throw System::makeException(place, "object overlap");
  } else {
    // An alias with inner boundaries keeps its length, since a cut end could leave some of them
    // outside the object.
    findFreeRoom(entry, s, e, frames.size() > 2);
  }
  // The search for room does not turn a range around, so this catches a default end that was
  // before the start.
  if (e < s)
    throw System::makeException(place, "invalid frame number list.", frameValue.getPlaceText());
  // Checked again because the search may have moved the range to later frames.
  CommandSupport::checkFrame(e, place);
  auto object = addObject(layer, static_cast<int>(s), static_cast<int>(e));
  try {
    // The boundaries keep their distance from the alias's first frame.
    const int shift = frames.empty() ? 0 : static_cast<int>(s - frames.front());
    readObjectSection(*object, ini, section, frames, shift, nullptr, "Object", place);
  } catch (...) {
    // The object is already on the layer while its section is read, so a failure must take it off
    // again before the error goes on.
    dropObject(object);
    throw;
  }
  return object;
}

// Makes a new object for the effects of an effect alias. Its range comes from the caller, and an
// occupied place moves or shortens it instead of raising an overlap error.
std::shared_ptr<Object> LayerObjectManager::loadObjectAliasFileEffect(const System::IniFile& ini, int layer, int start,
                                                                      int end)
{
  constexpr const char* place = "Edit::LayerObjectManager::loadObjectAliasFileEffect";
  const LayerEntry& entry = ensureLayer(layer);
  int64_t s = start;
  int64_t e = end;
  findFreeRoom(entry, s, e, false);
  if (e < s)
    throw System::makeException(place, "invalid frame number list.");
  CommandSupport::checkFrame(e, place);
  auto object = addObject(layer, static_cast<int>(s), static_cast<int>(e));
  try {
    object->loadEffectAliasFile(ini, nullptr);
  } catch (...) {
    dropObject(object);
    throw;
  }
  return object;
}

void Object::loadEffectAliasFile(const System::IniFile& ini, const Effect::EffectBase* before)
{
  readEffectSections(ini, "Effect", before, "Edit::Object::loadEffectAliasFile");
}

} // namespace Edit
