/*
 * Imports a legacy object file into a scene: the main section sets size and rates, then the
 * numbered sections become objects in file order, with their effects taken from the sections
 * "n.0", "n.1" and so on. An object that continues the current head is folded into it as a further
 * section; otherwise it becomes the new head. A failing object is taken out again and the loop
 * goes on, while a failure in the main section ends the import before any object is added.
 * Renaming tables come from the settings' effect configuration, and without a settings service
 * they read as empty.
 */
#include "Edit/File/ProjectConvert.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "Dialog/MessageBox.h"
#include "Edit/File/IniValueRange.h"
#include "Edit/Group.h"
#include "Edit/LayerObjectManager.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectDefine.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Setting/SettingService.h"
#include "System/Exception.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Edit {
namespace {

using SectionRef = System::IniFile::SectionRef;

const System::IniFile* effectConf()
{
  const Setting::SettingService* settings = Setting::SettingService::Get();
  return settings ? &settings->effectConf : nullptr;
}

SectionRef effectConfSection(const std::string& name)
{
  // Static, so that it outlives the returned SectionRef, whose name and keys are reached through
  // pointers.
  static const System::IniFile empty;
  const System::IniFile* conf = effectConf();
  return (conf ? *conf : empty).findSection(name);
}

// The file name without folder and without the text from its last point.
std::wstring sceneNameOf(const std::wstring& path)
{
  const size_t slash = path.rfind(L'/');
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  // "/x/clip.v2.svo" gives "clip.v2". A name such as ".svo" gives an empty string, which
  // loadSvoSection replaces by the scene's default name.
  const size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos)
    name.erase(dot);
  return name;
}

// Undoes addObject and joinGroup for an object whose loading failed. The layer entry is looked up
// through layerIndex, so the index is reset after the removal.
void discardObject(Scene& scene, const std::shared_ptr<Object>& object)
{
  if (LayerEntry* entry = scene.findLayerEntry(object->layerIndex))
    entry->removeObjects([&](const std::shared_ptr<Object>& o) { return o == object; });
  object->layerIndex = -1;
  object->leaveGroup();
}

} // namespace

// ---- the scene -----------------------------------------------------------------------------

void Scene::loadSvoSection(const SectionRef& section, const std::wstring& sceneName)
{
  constexpr const char* place = "Edit::Scene::loadSvoSection";
  // Read whole before anything changes.
  const int newWidth = readIntInRange(section.getValue("width"), 1, kMaxImageSize, place);
  const int newHeight = readIntInRange(section.getValue("height"), 1, kMaxImageSize, place);
  const int newRate = readIntInRange(section.getValue("rate"), 1, INT_MAX, place);
  const int newScale = readIntInRange(section.getValue("scale"), 1, INT_MAX, place);
  // The one key here that may be missing: no value gives 48000, while a value that is present must
  // still lie in the range.
  const int newAudioRate = readIntInRange(section.findValue("audio_rate"), 48000, 1, kMaxAudioRate, place);
  name = sceneName.empty() ? makeDefaultName(id) : sceneName;
  width = newWidth;
  height = newHeight;
  videoRate = newRate;
  videoScale = newScale;
  audioRate = newAudioRate;
}

void ProjectConvert::loadSceneFromSvo(Scene& scene, const std::wstring& path)
{
  System::IniFile ini;
  ini.loadFile(path, false, true);
  const SectionRef main = ini.findSection("sorvel");
  if (!main.exists())
    throw System::makeException("Edit::ProjectConvert::loadSceneFromSvo", "sorvel section not found");
  scene.loadSvoSection(main, sceneNameOf(path));

  std::shared_ptr<Object> head;
  bool partial = false;
  LayerObjectManager::GroupMap groups;
  // Sections count from 0 without gaps: the first missing number ends the import, whatever higher
  // numbers follow. A section that exists but fails does not end it.
  for (int n = 0;; ++n) {
    const SectionRef section = ini.findSection(std::to_string(n));
    if (!section.exists())
      break;
    try {
      const bool chained = section.findValue("chain").toInt(0) != 0;
      const auto object = LayerObjectManager::loadObjectSvoFile(scene, ini, section, groups);
      // The first object has no head and stands alone even when chained, as does one that
      // mergeIntoPrevious refuses. With objects at frames 0-9, 10-19 (failed) and 20-29 (chained),
      // the head still ends at 9, 9 + 1 is not 20, and the third object becomes a head of its own.
      if (chained && head && object->mergeIntoPrevious(*head)) {
        // The object lives on as the head's last section.
        if (LayerEntry* entry = scene.findLayerEntry(object->layerIndex)) {
          // The merged object is still in the entry's list. The flags tell the later updateLayers
          // that the entry has changed, and they have to be set before layerIndex, which finds the
          // entry, becomes -1.
          entry->objectsMovedOut = true;
          if (object->isControlObject())
            entry->rangeListStale = true;
        }
        object->layerIndex = -1;
        object->leaveGroup();
      } else {
        // A merged object does not come here, so a run of chained sections keeps extending the
        // same head.
        head = object;
      }
    } catch (const std::exception& e) {
      System::Log::warn("Edit::ProjectConvert::loadSceneFromSvo", "%s", e.what());
      partial = true;
    }
  }
  // Runs after the loop, once for all objects, because until then the layer lists still hold the
  // merged ones.
  scene.updateLayers();
  if (partial)
    Dialog::postError(L"%ls", L"一部のオブジェクトの読み込みに失敗しました");
}

// ---- objects -------------------------------------------------------------------------------

std::shared_ptr<Object> LayerObjectManager::loadObjectSvoFile(Scene& scene, const System::IniFile& ini,
                                                              const SectionRef& section, GroupMap& groups)
{
  constexpr const char* place = "Edit::LayerObjectManager::loadObjectSvoFile";
  // Layers and frames count from 1 in these files.
  const int layer = readIntInRange(section.getValue("layer"), 1, kLayerLimit, place) - 1;
  // start=1 and end=30 become frames 0 to 29. The end frame belongs to the object, so start equal
  // to end is a valid object of one frame.
  const int start = readIntInRange(section.getValue("start"), 1, INT_MAX, place) - 1;
  const auto& endValue = section.getValue("end");
  const int end = readIntInRange(endValue, 1, INT_MAX, place) - 1;
  if (end < start)
    throw System::makeException(place, "invalid frame number list.", endValue.getPlaceText());
  // Every lookup by frame relies on the objects of a layer never overlapping: an object over one
  // read before it is refused as the project loader refuses it (objects merged into a chain head
  // are still listed, out of the layer, until the layers are updated).
  for (const auto& other : scene.getLayerEntry(layer).objects)
    if (other->layerIndex == layer && other->startFrame <= end && other->endFrame >= start)
      throw System::makeException(place, "object overlaps another object on its layer.", endValue.getPlaceText());
  // From here on the object is in the layer, so a throw while its group or effects are read has to
  // take it out again; otherwise a half-read object would stay in the scene.
  const auto object = scene.addObject(layer, start, end);
  try {
    const int number = section.findValue("group").toInt(0);
    if (number != 0) {
      // The map lives for the whole import: the first object with a number creates the group,
      // later ones with the same number join it. 0 or no key means no group.
      auto& group = groups[number];
      if (!group)
        group = std::make_shared<Group>();
      object->joinGroup(group);
    }
    object->loadEffectSvoFile(ini, *section.name);
  } catch (...) {
    discardObject(scene, object);
    throw;
  }
  return object;
}

// Builds the effect chain from the sections "n.0", "n.1" and so on up to the first missing one. It
// throws when "n.0" is missing, and the caller then discards the object.
void Object::loadEffectSvoFile(const System::IniFile& ini, const std::string& sectionName)
{
  const SectionRef objectSection = ini.findSection(sectionName);
  camera = objectSection.findValue("camera").toInt(1) != 0;
  const bool overlay = objectSection.findValue("overlay").toInt(0) != 0;
  for (int k = 0;; ++k) {
    const SectionRef section = ini.findSection(sectionName + "." + std::to_string(k));
    if (!section.exists()) {
      if (k == 0)
        throw System::makeException("Edit::Object::loadEffectSvoFile", "no effect defined.");
      break;
    }
    Effect::EffectDefine& define = registry().findEffectLegacy(ProjectConvert::getEffectName(section));
    // A filter stands first only in an overlay object.
    if (k == 0 && !overlay && define.getKind() == static_cast<uint8_t>(Effect::EffectType::Filter) &&
        define.getMedia() != static_cast<uint8_t>(Effect::MediaType::CameraLight))
      throw System::makeException("Edit::Object::loadEffectSvoFile", "filter object not support");
    // The returned position, not k, finds the effect: a second input replaces the first instead of
    // being appended, so the two can differ.
    const int position = setEffectByDefine(define);
    auto& effect = *chain[static_cast<size_t>(position)];
    effect.loadSvoSectionParameter(section);
    setItemSectionCount(effect, sectionCount());
  }
}

// Appends this object to the previous one as a new last section. It returns false, with nothing
// changed, unless both are on the same layer and this one starts on the frame right after the
// other's end. This object's end values are taken over, its start values are not read; taking it
// out of its layer is left to the caller.
bool Object::mergeIntoPrevious(Object& previous)
{
  if (previous.layerIndex != layerIndex || previous.endFrame + 1 != startFrame)
    return false;
  using Effect::EffectItemKind;
  using Effect::EffectItemNumber;
  auto lastValue = [](const EffectItemNumber& item) {
    return SectionValues::mapped_type{item.valueAt(item.pointCount() - 1), -1};
  };
  // This object's end values and the previous object's, both keyed by the previous object's
  // items (same effect position, same item position).
  SectionValues ownEnd;
  // Effects and items are paired by position up to the shorter list. Pairs that are not both
  // numbers are left out of the map.
  for (size_t e = 0; e < chain.size() && e < previous.chain.size(); ++e) {
    const auto& mine = chain[e]->items;
    const auto& theirs = previous.chain[e]->items;
    for (size_t i = 0; i < mine.size() && i < theirs.size(); ++i)
      if (mine[i]->kind == EffectItemKind::Number && theirs[i]->kind == EffectItemKind::Number)
        ownEnd[static_cast<const EffectItemNumber*>(theirs[i])] =
            lastValue(*static_cast<const EffectItemNumber*>(mine[i]));
  }
  SectionValues previousEnd;
  // Collected before insertSection, which adds a point: afterwards the last point would no longer
  // be the old end.
  previous.forEachNumberItem([&](EffectItemNumber& item) { previousEnd[&item] = lastValue(item); });

  // Set before the insertion, because startFrame is one past the old end and lies inside the
  // previous object only once its range has grown.
  previous.endFrame = endFrame;
  previous.insertSection(startFrame, &previousEnd);
  // Items without a counterpart here keep their own end value.
  previous.forEachNumberItem([&](EffectItemNumber& item) {
    if (ownEnd.count(&item))
      item.setPointValue(item.pointCount() - 1, &ownEnd);
  });
  return true;
}

// ---- names and values ----------------------------------------------------------------------

std::wstring ProjectConvert::getEffectName(const SectionRef& section)
{
  // Three names stand for whole script families. For these the script's own name wins, and without
  // one the "type" text is the key in the family's "OldScript." table; other names are returned
  // unchanged.
  const std::wstring name = section.getValue("_name").toString();
  if (name != L"アニメーション効果" && name != L"カスタムオブジェクト" && name != L"カメラ効果")
    return name;
  const std::wstring script = section.findValue("name").toString(L"");
  if (!script.empty())
    return script;
  // A built-in script of the family, by number.
  const std::string type = section.getValue("type").text;
  const SectionRef table = effectConfSection("OldScript." + System::wideToUtf8(name));
  return table.getValue(type).toString();
}

std::string ProjectConvert::convertTrackMode(const std::string& text)
{
  const std::vector<std::string> pieces = System::splitString(text, ',');
  // Fewer than three pieces means there is no mode to convert, as with a plain "100".
  if (pieces.size() < 3)
    return text;
  // The mode: from its first non-space character to the last one before a control character or
  // "@" (which starts the movement name of modes the table does not list).
  const std::string& piece = pieces[2];
  size_t stop = 0;
  while (stop < piece.size() && static_cast<unsigned char>(piece[stop]) >= 32 && piece[stop] != '@')
    ++stop;
  size_t begin = 0;
  while (begin < stop && piece[begin] == ' ')
    ++begin;
  size_t end = stop;
  while (end > begin && piece[end - 1] == ' ')
    --end;
  const std::string modeText = piece.substr(begin, end - begin);
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise be taken for a failure of this number.
  errno = 0;
  char* parsed = nullptr;
  const long number = std::strtol(modeText.c_str(), &parsed, 10);
  // Nothing was parsed, as with an empty mode. Text after the digits is accepted: "12abc" reads as
  // 12.
  if (parsed == modeText.c_str())
    throw std::invalid_argument("invalid stoi argument");
  // long can be wider than int, so a number that fits long is also checked against the int range
  // before the cast.
  if (errno == ERANGE || number < INT_MIN || number > INT_MAX)
    throw std::out_of_range("stoi argument out of range");
  // The low four bits pick the movement, bits 5 and 6 are flags. For 97 = 64 + 32 + 1 the mode is
  // 1 and both flags are set.
  const int value = static_cast<int>(number);
  const int mode = value & 15;

  const SectionRef table = effectConfSection("OldScript.trackmode");
  const std::string key = std::to_string(mode);
  std::string movement;
  // Looked up in the keys directly, so that a listed mode with an empty text still counts as
  // listed and does not fall back to the name after "@".
  const auto found = table.keys->find(key);
  if (found != table.keys->end())
    movement = found->second.text;
  else if (stop < piece.size())
    movement = piece.substr(stop + 1);
  // Bit 5 becomes 2 and bit 6 becomes 1, so 97 gives 3. The mode named by "SingleSection" adds 4;
  // the default -1 matches no mode, since a mode lies between 0 and 15.
  int flags = ((value >> 5) & 1) * 2 + ((value >> 6) & 1);
  if (table.findValue("SingleSection").toInt(-1) == mode)
    flags += 4;

  // "0,100,15@abc,5" with no table entry for 15 and no "SingleSection" key gives "0,100,abc,0|5".
  std::string result = pieces[0] + "," + pieces[1] + "," + movement + "," + std::to_string(flags);
  if (pieces.size() > 3)
    result += "|" + pieces[3];
  return result;
}

} // namespace Edit
