// Project and scene files: ini-form UTF-8 text, written line by line in a fixed order and read
// back through the ini model.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "Dialog/MessageBox.h"
#include "Edit/File/IniValueRange.h"
#include "Edit/Group.h"
#include "Edit/Layer.h"
#include "Edit/LayerObjectManager.h"
#include "Edit/Object.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectDefine.h"
#include "Effect/EffectService.h"
#include "System/Exception.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/IniFile.h"
#include "System/Log.h"
#include "System/Text.h"
#include "System/Version.h"

namespace Edit {

namespace {

using Save = System::IniFile::Save;

using SectionRef = System::IniFile::SectionRef;

// Six decimals, so 0.5 is "0.500000". The largest float needs 39 digits before the point, which
// the buffer holds with sign, point and decimals.
std::string formatFloat(float value)
{
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(value));
  return buffer;
}

// Rounds to the nearest byte, halves away from zero: 0.5 gives 127.5 and so 128. Without the clamp
// a component of 1.2 would give 306, which "%02x" prints as three digits, shifting the ones after
// it.
int colourByte(float component)
{
  long v = std::lround(static_cast<double>(component) * 255.0);
  return static_cast<int>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Opaque colours keep the six-digit form; a translucent one adds its alpha; none is empty.
std::string formatBackground(const std::array<float, 4>& c)
{
  // Written as a negated comparison so that a NaN alpha also counts as no background. The colour
  // components are not kept in that case.
  if (!(c[3] > 0.0f))
    return {};
  char buffer[16];
  // The rounded byte decides, not the float: an alpha of 0.999 rounds to 255 and is written in the
  // six-digit form.
  if (colourByte(c[3]) >= 255)
    std::snprintf(buffer, sizeof(buffer), "%02x%02x%02x", colourByte(c[0]), colourByte(c[1]), colourByte(c[2]));
  else
    std::snprintf(buffer, sizeof(buffer), "%02x%02x%02x%02x", colourByte(c[0]), colourByte(c[1]), colourByte(c[2]),
                  colourByte(c[3]));
  return buffer;
}

// The ini model merges a repeated section header into the first; in a document that can only
// mean a damaged or hand-broken file, so it is refused before anything is read. A file whose last
// line has no line end was cut short: the writers end every line.
void checkDocumentText(const std::wstring& path)
{
  std::string bytes;
  // A file that cannot be read passes here; the callers report it through hasLoadError after the
  // ini load.
  if (!System::File::readBytes(System::FileName::toExpandedPath(path), bytes))
    return;
  const std::wstring place = L"file=" + path;
  // An empty file passes this test and has no sections to repeat.
  if (!bytes.empty() && bytes.back() != '\n')
    throw System::makeException("Edit::Project::checkDocumentText", "file truncated.", place);
  std::unordered_set<std::string> seen;
  int line = 0;
  size_t begin = 0;
  while (begin < bytes.size()) {
    size_t end = bytes.find('\n', begin);
    if (end == std::string::npos)
      end = bytes.size();
    ++line;
    std::string text = bytes.substr(begin, end - begin);
    // With the carriage return stripped, a header ending in CRLF is recognised and compares equal
    // to one ending in LF.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
      text.pop_back();
    // A UTF-8 byte order mark would hide the "[" of a header on the first line.
    if (line == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0)
      text.erase(0, 3);
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
      std::string name = text.substr(1, text.size() - 2);
      // insert reports false for a name already seen. Names are compared byte for byte, so a
      // difference in case makes two sections.
      if (!seen.insert(name).second)
        throw System::makeException("Edit::Project::checkDocumentText", "duplicate section.",
                                    place + L"(line " + std::to_wstring(line) + L") section=" +
                                        System::utf8ToWide(name));
    }
    begin = end + 1;
  }
}

// What the ini writer refuses to write: a line end inside, or a carriage return at the end.
bool breaksLine(std::string_view text)
{
  // A carriage return in the middle of the text is accepted; at the end it would merge with the
  // line end and be lost on reading.
  return text.find('\n') != std::string_view::npos || (!text.empty() && text.back() == '\r');
}

// Running numbers for one output file. A project shares one instance among its scenes, so the
// second scene goes on where the first stopped; starting again at 0 would repeat section names,
// which checkDocumentText refuses.
struct Counters {
  int layer = 0;
  int object = 0;
  LayerObjectManager::GroupNumbers groups;
};

// False when `giveWay` (asked before each object) ended the body early.
bool writeSceneBody(Save& save, const Scene& scene, int sceneId, Counters& counters, const Object* focus,
                    const std::function<bool()>& giveWay = {})
{
  // Settings of layers beyond the last used one are written too, so that nothing the user set
  // on an empty layer is lost.
  int last = scene.getHighestLayer();
  // Searches down from the top for a layer with changed settings. With objects up to layer 2 and a
  // name set on layer 7, last becomes 7, and the default layers in between get no section.
  for (int l = scene.getLayerCount() - 1; l > last; --l)
    if (!scene.getLayerEntry(l).settings()->isDefault()) {
      last = l;
      break;
    }
  for (int l = 0; l <= last; ++l) {
    const LayerEntry& entry = scene.getLayerEntry(l);
    auto settings = entry.settings();
    if (!settings->isDefault()) {
      save.writeSection("layer." + std::to_string(counters.layer++));
      // The number written is the entry's position in the scene. It is set on a copy, so saving
      // leaves the live settings alone.
      Layer copy = *settings;
      copy.layer = l;
      copy.saveIniSection(save, sceneId);
    }
    for (const auto& object : entry.objects) {
      // The function is tested before the call because calling an empty std::function throws. What
      // was written up to here stays in the output, so the caller has to treat the text as
      // incomplete.
      if (giveWay && giveWay())
        return false;
      LayerObjectManager::writeObjectIniFile(save, sceneId, std::to_string(counters.object++), *object, counters.groups,
                                             focus);
    }
  }
  return true;
}

using GroupMap = LayerObjectManager::GroupMap;

// Layer and object sections of one file into scenes: `sceneFor` picks the scene of a section.
template <class SceneFor>
bool readLayersAndObjects(const System::IniFile& ini, SceneFor sceneFor)
{
  // Both loops stop at the first missing number, which is why the writers number without gaps. A
  // bad layer section throws out of the whole load, unlike a bad object, which is logged and
  // skipped.
  for (int k = 0;; ++k) {
    SectionRef section = ini.findIndexedSection("layer", k);
    if (!section.exists())
      break;
    Scene& scene = sceneFor(section);
    const int layer = LayerObjectManager::readLayerNumber(section.getValue("layer"), "Edit::Layer::loadIniSection");
    scene.ensureLayer(layer).settings()->loadIniSection(section);
  }
  bool partial = false;
  // One map for the whole file, across scenes, to match the writer's single group numbering.
  GroupMap groups;
  for (int n = 0;; ++n) {
    SectionRef section = ini.findSection(std::to_string(n));
    if (!section.exists())
      break;
    try {
      Scene& scene = sceneFor(section);
      auto object = LayerObjectManager::loadObjectIniFile(scene, ini, section, groups);
      // If several objects of a scene carry the key, the last one read keeps the focus.
      if (section.findValue("focus").toInt(0) != 0)
        scene.focusObject = object;
    } catch (const std::exception& e) {
      System::Log::warn("Edit::Project::loadProjectFile", "%s", e.what());
      partial = true;
    }
  }
  if (partial)
    Dialog::postError(L"%ls", L"一部のオブジェクトの読み込みに失敗しました");
  // True means that objects were skipped; the callers return the opposite.
  return partial;
}

} // namespace

// ---- layers --------------------------------------------------------------------------------

void Layer::saveIniSection(Save& save, int sceneId) const
{
  // Values at their default are left out, so the conditions here and the defaults in
  // loadIniSection must change together: a volume of 100 is not written and reads back as 100.
  save.writeValue("layer", layer);
  if (sceneId != 0)
    save.writeValue("scene", sceneId);
  if (!name.empty())
    save.writeValue("name", name);
  if (lock)
    save.writeValue("lock", 1);
  if (hide)
    save.writeValue("hide", 1);
  if (x != 0)
    save.writeValue("x", x);
  if (y != 0)
    save.writeValue("y", y);
  if (volume != 100.0f)
    save.writeValue("volume", formatFloat(volume));
  if (balance != 0.0f)
    save.writeValue("balance", formatFloat(balance));
}

void Layer::loadIniSection(const SectionRef& section)
{
  name = section.findValue("name").toString(L"");
  // The ini writer refuses a text with a line end, so a name kept with one would make the next
  // save fail.
  System::removeLineBreaks(name);
  lock = section.findValue("lock").toInt(0) != 0;
  hide = section.findValue("hide").toInt(0) != 0;
  x = section.findValue("x").toInt(0);
  y = section.findValue("y").toInt(0);
  volume = section.findValue("volume").toFloat(100.0f);
  balance = section.findValue("balance").toFloat(0.0f);
}

// ---- scenes --------------------------------------------------------------------------------

void Scene::saveIniSection(Save& save, bool withId) const
{
  // A project file needs the id to assign layers and objects to scenes. A scene file leaves it
  // out, and its loader keeps the id of the scene being filled.
  if (withId)
    save.writeValue("scene", id);
  if (!name.empty())
    save.writeValue("name", name);
  // These values are written even at their defaults. For the grid and tempo keys the reader falls
  // back to the current settings, so a missing key could read differently after the user changes
  // those settings.
  save.writeValue("video.width", width);
  save.writeValue("video.height", height);
  save.writeValue("video.rate", videoRate);
  save.writeValue("video.scale", videoScale);
  save.writeValue("video.background", formatBackground(background));
  save.writeValue("audio.rate", audioRate);
  save.writeValue("cursor.frame", cursorFrame);
  save.writeValue("cursor.layer", cursorLayer);
  save.writeValue("display.frame", displayFrame);
  save.writeValue("display.layer", displayLayer);
  save.writeValue("display.zoom", zoom.value());
  save.writeValue("display.order", displayOrder);
  save.writeValue("display.camera", cameraView.toString());
  save.writeValue("display.grid.x", formatIntList(gridX));
  save.writeValue("display.grid.y", formatIntList(gridY));
  save.writeValue("display.grid.width", gridWidth);
  save.writeValue("display.grid.height", gridHeight);
  save.writeValue("display.grid.step", formatFloat(gridStep));
  save.writeValue("display.grid.range", formatFloat(gridRange));
  save.writeValue("display.tempo.bpm", formatFloat(tempoBeatPerMinute));
  save.writeValue("display.tempo.beat", tempoBeatTime);
  save.writeValue("display.tempo.offset", formatFloat(tempoOffsetTime));
}

void Scene::loadIniSection(const SectionRef& section)
{
  // Grid and tempo values missing from the file come from these settings; the other fallbacks are
  // fixed values or the scene's own.
  const SceneDefaults& d = SceneDefaults::current();
  name = section.findValue("name").toString(L"");
  System::removeLineBreaks(name);
  // The default name is made from the id, so the scene must have its final id before this call.
  if (name.empty())
    name = makeDefaultName(id);
  constexpr const char* place = "Edit::Scene::loadIniSection";
  // Fields are assigned as they are read, so an out-of-range value leaves the scene partly filled.
  // Both loaders therefore call this on a temporary and hand the content over after everything
  // succeeded.
  width = readIntInRange(section.getValue("video.width"), 1, kMaxImageSize, place);
  height = readIntInRange(section.getValue("video.height"), 1, kMaxImageSize, place);
  videoRate = readIntInRange(section.getValue("video.rate"), 1, INT_MAX, place);
  videoScale = readIntInRange(section.getValue("video.scale"), 1, INT_MAX, place);
  const auto colour = section.findValue("video.background").toRGBA(System::IniFile::RGBA{0, 0, 0, 0});
  background = {colour.r, colour.g, colour.b, colour.a};
  audioRate = readIntInRange(section.findValue("audio.rate"), 48000, 1, kMaxAudioRate, place);
  cursorFrame = section.findValue("cursor.frame").toInt(0);
  cursorLayer = section.findValue("cursor.layer").toInt(0);
  displayFrame = section.findValue("display.frame").toInt(0);
  displayLayer = section.findValue("display.layer").toInt(0);
  zoom = section.findValue("display.zoom").toInt(zoom.value());
  // Without the key the id serves as the order. A project load renumbers the orders afterwards,
  // and a scene load puts the old order back.
  displayOrder = section.findValue("display.order").toInt(id);
  cameraView.fromString(section.findValue("display.camera").text);
  // A piece that is no int ends the list; the pieces before it stay. A list that keeps no piece
  // reads as a missing one (an empty list is written empty, which reads as the setting's text).
  const auto gridList = [&](const char* key, const std::wstring& fallback) {
    // "10,20,x,30" gives 10 and 20; "x" alone gives the fallback list.
    auto list = parseIntList(section.findValue(key).toString(fallback));
    return list.empty() ? parseIntList(fallback) : list;
  };
  gridX = gridList("display.grid.x", d.gridX);
  gridY = gridList("display.grid.y", d.gridY);
  gridWidth = section.findValue("display.grid.width").toInt(d.gridWidth);
  gridHeight = section.findValue("display.grid.height").toInt(d.gridHeight);
  gridStep = section.findValue("display.grid.step").toFloat(d.gridStep);
  gridRange = section.findValue("display.grid.range").toFloat(d.gridRange);
  tempoBeatPerMinute = section.findValue("display.tempo.bpm").toFloat(d.tempoBeatPerMinute);
  tempoBeatTime = section.findValue("display.tempo.beat").toInt(d.tempoBeatTime);
  tempoOffsetTime = section.findValue("display.tempo.offset").toFloat(d.tempoOffsetTime);
}

// ---- objects -------------------------------------------------------------------------------

void Object::writeFrameIniFile(Save& save) const
{
  // The reader takes the first number as the start and the last as the end and refuses a list with
  // fewer than two.
  std::string text;
  for (int f : getFrameList()) {
    if (!text.empty())
      text += ',';
    text += std::to_string(f);
  }
  save.writeValue("frame", text);
}

void Object::writeFlagIniFile(Save& save) const
{
  // The camera flag is on by default and clipping is off, so the unusual value is what gets
  // written. readFlagIniFile has to use the same defaults.
  if (!camera)
    save.writeValue("camera", 0);
  if (clipping)
    save.writeValue("clipping", 1);
}

void Object::readFlagIniFile(const SectionRef& section)
{
  camera = section.findValue("camera").toInt(1) != 0;
  clipping = section.findValue("clipping").toInt(0) != 0;
}

void Object::writeEffectIniFile(Save& save, const std::string& sectionName) const
{
  // Numbered from 0 in chain order. The reader adds effects in this order and stops at the first
  // missing number.
  for (size_t k = 0; k < chain.size(); ++k) {
    save.writeSection(sectionName + "." + std::to_string(k));
    chain[k]->saveIniSectionParameter(save);
  }
}

// Adds the effects of the sections "name.0", "name.1" and so on to the chain. With `before` set,
// each loaded effect is then moved in front of that one, so the group keeps its file order; with
// null the effects stay where setEffectByDefine put them.
void Object::readEffectSections(const System::IniFile& ini, const std::string& sectionName,
                                const Effect::EffectBase* before, const char* place)
{
  for (int k = 0;; ++k) {
    SectionRef section = ini.findIndexedSection(sectionName, k);
    if (!section.exists()) {
      if (k == 0)
        throw System::makeException(place, "no effect defined.");
      break;
    }
    const std::wstring name = section.getValue("effect.name").toString();
    Effect::EffectDefine& define = registry().findEffect(name);
    // The position can differ from k, for instance when a second input replaces the first, so the
    // effect is fetched by it.
    const int position = setEffectByDefine(define);
    auto& effect = *chain[static_cast<size_t>(position)];
    effect.loadIniSectionParameter(section);
    // Follows the parameter load, so that the items just read end up with as many sections as the
    // object has.
    setItemSectionCount(effect, sectionCount());
    if (before)
      moveLastFilterEffectBefore(&effect, before);
  }
}

void Object::loadEffectIniFile(const System::IniFile& ini, const std::string& sectionName)
{
  readEffectSections(ini, sectionName, nullptr, "Edit::Object::loadEffectIniFile");
  // A second input replaces the first without the normalising an edit does afterwards: a chain
  // whose effects no longer fit its input (a sound input before a video output) is refused.
  for (size_t k = 1; k < chain.size(); ++k)
    if (!fits(static_cast<int>(chain[k]->media), getAttribute()))
      throw System::makeException("Edit::Object::loadEffectIniFile", "different effect type.");
}

// Writes one object section and, after it, the object's effect sections. The keys belong to the
// section opened last, so the object's own keys have to be written before writeEffectIniFile opens
// the next section.
void LayerObjectManager::writeObjectIniFile(Save& save, int sceneId, const std::string& sectionName,
                                            const Object& object, GroupNumbers& groups, const Object* focus)
{
  save.writeSection(sectionName);
  save.writeValue("layer", object.layerIndex);
  // Scene 0 is left out because the project reader takes a missing key as 0.
  if (sceneId != 0)
    save.writeValue("scene", sceneId);
  if (&object == focus)
    save.writeValue("focus", 1);
  object.writeFrameIniFile(save);
  object.writeFlagIniFile(save);
  // Members of one group share the number that this file's table gives for the group's address;
  // the number has no meaning outside the file.
  if (object.group)
    save.writeValue("group", groups.numberOf(object.group.get()));
  object.writeEffectIniFile(save, sectionName);
}

// Checks layer, frames and overlap before the object is added, so a refusal there leaves the
// scene's objects as they were. A later failure, in the flags or effects, has to remove the object
// again before the exception goes on.
std::shared_ptr<Object> LayerObjectManager::loadObjectIniFile(Scene& scene, const System::IniFile& ini,
                                                              const SectionRef& section, GroupMap& groups)
{
  constexpr const char* place = "Edit::LayerObjectManager::loadObjectIniFile";
  const int layer = readLayerNumber(section.getValue("layer"), place);
  const auto& frameValue = section.getValue("frame");
  const std::vector<int> frames = readFrameList(frameValue);
  if (frames.size() < 2)
    throw System::makeException(place, "not enough frame number list.", frameValue.getPlaceText());
  // Equal first and last frames pass: both ends belong to the object, so this is an object of one
  // frame. For the same reason 0-29 and 29-40 overlap at frame 29, while 0-29 and 30-40 do not.
  if (frames.back() < frames.front())
    throw System::makeException(place, "invalid frame number list.", frameValue.getPlaceText());
  // Every lookup by frame relies on the objects of a layer never overlapping.
  for (const auto& other : scene.getLayerEntry(layer).objects)
    if (other->startFrame <= frames.back() && other->endFrame >= frames.front())
      throw System::makeException(place, "object overlaps another object on its layer.", frameValue.getPlaceText());
  auto object = scene.addObject(layer, frames.front(), frames.back());
  try {
    readObjectSection(*object, ini, section, frames, 0, &groups, *section.name, place);
  } catch (...) {
    scene.dropObject(object);
    throw;
  }
  return object;
}

// ---- files ---------------------------------------------------------------------------------

void Project::saveProjectFile(const std::wstring& path) const
{
  Save save(path);
  // No settings text is taken beforehand, so the scene settings are read while writing. With an
  // empty giveWay the writer cannot stop early, and its result needs no check.
  writeProjectFile(save, takeSaveHead(false), {});
  save.close();
}

void Project::saveProjectText(std::string& text) const
{
  Save save(text);
  writeProjectFile(save, takeSaveHead(false), {});
  save.close();
}

// Gathers what writeProjectFile needs. With settingsNow the settings of the scenes are turned into
// text at once, so later changes to them do not reach the save. Layers and objects are not copied:
// the head holds the scene itself, and its body is read when it is written.
Project::SaveHead Project::takeSaveHead(bool settingsNow) const
{
  SaveHead head;
  head.filePath = filePath;
  head.currentSceneId = currentSceneId;
  for (auto& scene : getSceneList()) {
    SaveHead::SceneHead& s = head.scenes.emplace_back();
    if (settingsNow) {
      Save settings(s.settings.emplace());
      scene->saveIniSection(settings, true);
      settings.close();
    }
    // The focus is read before the move, which leaves the local pointer empty.
    s.focus = scene->focusObject;
    s.scene = std::move(scene);
  }
  head.pluginData = pluginData;
  return head;
}

// Writes from a head taken earlier. On false giveWay stopped the writing and the text lacks the
// remaining objects and the plug-in data, so it must not be used as a saved project.
bool Project::saveProjectText(std::string& text, const SaveHead& head, const std::function<bool()>& giveWay) const
{
  Save save(text);
  const bool whole = writeProjectFile(save, head, giveWay);
  save.close();
  return whole;
}

bool Project::writeProjectFile(Save& save, const SaveHead& head, const std::function<bool()>& giveWay) const
{
  save.writeSection("project");
  save.writeValue("version", System::kHostVersion);
  save.writeValue("file", head.filePath);
  save.writeValue("display.scene", head.currentSceneId);
  // Declared outside the loop so that layer, object and group numbers run on through all scenes.
  Counters counters;
  for (size_t i = 0; i < head.scenes.size(); ++i) {
    const SaveHead::SceneHead& s = head.scenes[i];
    // The number is the position in the head's list. The scene's id is a separate value in the
    // "scene" key, and layers and objects refer to the id.
    save.writeSection("scene." + std::to_string(i));
    // Settings taken with the head go out as that text; otherwise they come from the live scene.
    if (s.settings)
      save.write(*s.settings);
    else
      s.scene->saveIniSection(save, true);
    if (!writeSceneBody(save, *s.scene, s.scene->id, counters, s.focus.get(), giveWay))
      return false;
  }
  // The tables are hash maps: plug-ins and keys are written sorted, so that a project saved again
  // gives the same text.
  std::vector<std::string> plugins;
  // Plug-ins without data get no section. As p counts the sections written, skipping them leaves
  // no gap at which the reader would stop.
  for (const auto& [plugin, keys] : head.pluginData)
    if (!keys.empty())
      plugins.push_back(plugin);
  std::sort(plugins.begin(), plugins.end());
  int p = 0;
  for (const std::string& plugin : plugins) {
    const auto& table = head.pluginData.at(plugin);
    // Pointers into the head's table avoid copying the values. They stay valid because the table
    // is not changed while they are in use.
    std::vector<const std::pair<const std::string, std::string>*> keys;
    for (const auto& entry : table)
      if (entry.first != "plugin.name")
        keys.push_back(&entry);
    std::sort(keys.begin(), keys.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    save.writeSection("plugin." + std::to_string(p++));
    save.writeValue("plugin.name", plugin);
    for (const auto* entry : keys)
      save.writeValue(entry->first, entry->second);
  }
  return true;
}

// Fills a local Project and exchanges contents at the end, so an exception on the way leaves this
// project as it was. Returns false when the load went through but some objects were skipped.
bool Project::loadProjectFile(const std::wstring& path)
{
  // Has to look at the raw text before the ini load, since the model merges repeated sections and
  // the damage could no longer be seen.
  checkDocumentText(path);
  System::IniFile ini;
  ini.loadFile(path);
  if (ini.hasLoadError())
    throw System::makeException("Edit::Project::loadProjectFile", "failed to open file.", path);

  Project loaded;
  SectionRef project = ini.findSection("project");
  loaded.filePath = System::FileName::toExpandedPath(project.findValue("file").toString(L""));
  loaded.currentSceneId = project.findValue("display.scene").toInt(0);
  for (int i = 0;; ++i) {
    SectionRef section = ini.findIndexedSection("scene", i);
    if (!section.exists())
      break;
    auto scene = loaded.getOrCreateScene(section.getValue("scene").toInt());
    scene->loadIniSection(section);
  }
  // Layers and objects without a "scene" key belong to scene 0, the counterpart of the writers
  // leaving that key out.
  auto sceneFor = [&loaded](const SectionRef& section) -> Scene& {
    return *loaded.getOrCreateScene(section.findValue("scene").toInt(0));
  };
  const bool partial = readLayersAndObjects(ini, sceneFor);
  for (int p = 0;; ++p) {
    SectionRef section = ini.findIndexedSection("plugin", p);
    if (!section.exists())
      break;
    const std::string name = section.findValue("plugin.name").text;
    // A section without a plug-in name is passed over; the ones after it are still read.
    if (name.empty())
      continue;
    auto& table = loaded.pluginData[name];
    for (const auto& [key, value] : *section.keys) {
      if (key == "plugin.name")
        continue;
      // Only a damaged file gives a key or value that would end its line (a stray carriage
      // return): kept, it would make every later save of the project fail.
      if (breaksLine(key) || breaksLine(value.text)) {
        System::Log::warn("Edit::Project::loadProjectFile", "plugin data holds a line break. [%s](%s)", name.c_str(),
                          key.c_str());
        continue;
      }
      table[key] = value.text;
    }
  }
  // The layers are brought up to date once all objects are in, and before the scenes are handed
  // over.
  for (auto& [id, scene] : loaded.scenes)
    scene->updateLayers();
  loaded.renumberSceneOrders();

  // Only a whole load replaces the project.
  clear();
  // The local project receives the cleared content and releases it on return.
  swapContent(loaded);
  return !partial;
}

// Exchanges the members that a load fills. A new member read by loadProjectFile must be added here
// too, or its loaded value is lost with the temporary.
void Project::swapContent(Project& other)
{
  std::swap(filePath, other.filePath);
  std::swap(currentSceneId, other.currentSceneId);
  std::swap(scenes, other.scenes);
  std::swap(pluginData, other.pluginData);
}

void Project::saveSceneFile(const std::wstring& path, const Scene& scene) const
{
  Save save(path);
  save.writeSection("scene");
  save.writeValue("version", System::kHostVersion);
  save.writeValue("file", path);
  // Written without the id, as the file can be loaded into a scene with another one.
  scene.saveIniSection(save, false);
  // Fresh counters, as this file holds one scene and its sections start at 0.
  Counters counters;
  // the layer and object sections as in a project file, "scene" keys included; the reader
  // ignores those and loads into whatever scene it is given
  writeSceneBody(save, scene, scene.id, counters, scene.focusObject.get());
  save.close();
}

// Replaces the scene's content from a scene file. Everything is read into a temporary first, so an
// exception leaves the given scene unchanged; false means that some objects were skipped.
bool Project::loadSceneFile(const std::wstring& path, Scene& scene)
{
  checkDocumentText(path);
  System::IniFile ini;
  ini.loadFile(path);
  if (ini.hasLoadError())
    throw System::makeException("Edit::Project::loadSceneFile", "failed to open file.", path);
  SectionRef section = ini.findSection("scene");
  if (!section.exists())
    throw System::makeException("Edit::Project::loadSceneFile", "scene section not found.");
  // Built with the target's id, so that a default name made during the load fits the scene that
  // receives the content.
  Scene loaded(scene.id, scene.displayOrder);
  loaded.loadIniSection(section);
  auto sceneFor = [&loaded](const SectionRef&) -> Scene& { return loaded; };
  const bool partial = readLayersAndObjects(ini, sceneFor);
  loaded.updateLayers();
  // loadIniSection has set the order from the file. The target's own order is put back so that the
  // scene keeps its place in the project.
  loaded.displayOrder = scene.displayOrder;
  scene.takeContentFrom(loaded);
  return !partial;
}

} // namespace Edit
