#pragma once
// The layers and objects of a scene: layers created on demand, objects found by frame, the
// scene's extent and the layer ranges of control objects kept precomputed.
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Edit/LayerEntry.h"
#include "System/IniFile.h"

namespace Edit {

class Group;
class Object;
class ObjectList;
struct ObjectRange;
class Scene;
class UpdateSection;

class LayerObjectManager {
public:
  // Layers a scene may hold (indexes 0 .. kLayerLimit - 1); higher indexes are refused.
  static constexpr int kLayerLimit = 10000;
  // Layer count stored for a control object whose layer-range value is 0 (every layer below).
  static constexpr int kAllLayers = 1000000;
  // The last frame an edit may give an object; one more (the frame after it) still fits an int.
  static constexpr int kFrameLimit = INT_MAX - 1;

  LayerObjectManager();
  virtual ~LayerObjectManager();
  LayerObjectManager(const LayerObjectManager&) = delete;
  LayerObjectManager& operator=(const LayerObjectManager&) = delete;

  int getHighestLayer() const { return highestLayer_; }
  int getLastFrame() const { return lastFrame_; }
  int getLayerCount() const { return static_cast<int>(layers_.size()); }

  // Lookups: outside the table they see the shared empty entry.
  const LayerEntry& getLayerEntry(int index) const;
  // The entry to change, or null outside the table.
  LayerEntry* findLayerEntry(int index);

  LayerEntry& ensureLayer(int index);
  std::shared_ptr<Object> addObject(int layer, int start, int end);
  // A new object with the named effect; nothing stays on the layer when placing the effect fails.
  std::shared_ptr<Object> createLayerObject(const std::wstring& effectName, int layer, int start, int end);
  void setObjectLayer(const std::shared_ptr<Object>& object, int index);
  std::shared_ptr<Layer> insertLayer(int at, std::shared_ptr<Layer> settings);
  std::shared_ptr<Layer> deleteLayer(int index);
  bool moveLayer(int from, int to);
  void clearLayers();
  void updateLayers();

  // Marks the entry of the object's layer for sorting (and its range list for a control object).
  void markObjectChanged(const Object& object);

  void forEachLayerRangeObject(int layer, int first, int last,
                               const std::function<void(int start, int end, bool lastLayer)>& callback) const;
  std::shared_ptr<Object> getMediaObjectAtFrame(int layer, int frame, int media) const;

  void fitObjectLength(Object& object, int length, bool atStart);
  void changeObjectLength(Object& object, int length);
  void changeSectionLength(Object& object, int section, int length);

  std::vector<std::shared_ptr<Object>> getGroupObjectList(const Group& group) const;

  // Group numbers of a file being written: in order of first appearance, from 1.
  class GroupNumbers {
  public:
    int numberOf(const Group* group)
    {
      auto [it, added] = numbers_.emplace(group, static_cast<int>(numbers_.size()) + 1);
      return it->second;
    }

  private:
    std::unordered_map<const Group*, int> numbers_;
  };
  // Groups of a file being read, by number.
  using GroupMap = std::unordered_map<int, std::shared_ptr<Group>>;

  static void writeObjectIniFile(System::IniFile::Save& save, int sceneId, const std::string& sectionName,
                                 const Object& object, GroupNumbers& groups, const Object* focus);
  static std::shared_ptr<Object> loadObjectIniFile(Scene& scene, const System::IniFile& ini,
                                                   const System::IniFile::SectionRef& section, GroupMap& groups);
  // An object section of a legacy object file; nothing stays on the layer when it fails.
  static std::shared_ptr<Object> loadObjectSvoFile(Scene& scene, const System::IniFile& ini,
                                                   const System::IniFile::SectionRef& section, GroupMap& groups);

  // ---- object lists and alias files ----

  // The numbered object sections of a list alias (or of the text a plug-in hands over) as free
  // objects; the first section that fails ends the read with its exception.
  static std::unique_ptr<ObjectList> loadObjectList(const System::IniFile& ini);
  // One numbered object section as a free object at the end of the list; a failure leaves the
  // list as it was.
  static void pushObjectAliasFileToObjectList(const System::IniFile& ini, const System::IniFile::SectionRef& section,
                                              GroupMap& groups, ObjectList& list);
  // The object of a one-object alias (section "Object") on the layer from the start frame; an
  // alias without a frame list ends at defaultEnd. With avoidOverlap the object moves right to
  // free room (an object without sections is also cut before the next one); without it an
  // overlap throws "object overlap". Nothing stays on the layer when reading fails.
  std::shared_ptr<Object> loadObjectAliasFile(const System::IniFile& ini, int layer, int start, int defaultEnd,
                                              bool avoidOverlap);
  // A new object of an effect alias's effects at the first free frame at or after start, cut
  // before the next object.
  std::shared_ptr<Object> loadObjectAliasFileEffect(const System::IniFile& ini, int layer, int start, int end);
  // The extent of the objects (all zero for none).
  static void getObjectRange(ObjectRange& range, const std::vector<std::shared_ptr<Object>>& objects);
  // Copies of the list's objects, moved by the offsets, with create and group records in the
  // section's undo step (opened here when it is not yet); returns the first pasted object.
  std::shared_ptr<Object> pasteObjectList(ObjectList& list, UpdateSection& section, int layerOffset, int frameOffset,
                                          bool setFocus);
  // Moves the frames start..end right past the objects of the entry, from the first one that ends
  // at or after start: an object covering the start moves the range behind it (its length kept)
  // and the next one cuts it short; with keepLength the range is never cut and goes to the first
  // gap that holds it whole.
  static void findFreeRoom(const LayerEntry& entry, int64_t& start, int64_t& end, bool keepLength);
  // Takes an object out of its layer's list at once (a half-made object of a failed edit).
  void dropObject(const std::shared_ptr<Object>& object);

  // Pieces of object sections shared by project files and alias files: a frame list (an empty
  // value is an empty list), and the switches, boundaries (the listed frames moved by shift),
  // group (when a map is given) and effect sections of an object made over the listed frames.
  static std::vector<int> readFrameList(const System::IniFile::VALUE& value);
  static void readObjectSection(Object& object, const System::IniFile& ini, const System::IniFile::SectionRef& section,
                                const std::vector<int>& frames, int shift, GroupMap* groups,
                                const std::string& effectSection, const char* place);
  // A layer number read from a file, checked before it sizes the layer table.
  static int readLayerNumber(const System::IniFile::VALUE& value, const char* place);

protected:
  void swapLayers(LayerObjectManager& other);

private:
  static void checkLayerIndex(int index, const char* place);
  const std::shared_ptr<Object>* neighbour(const Object& object, int direction) const;

  int highestLayer_ = 0;
  int lastFrame_ = 0;
  std::vector<std::unique_ptr<LayerEntry>> layers_;
};

} // namespace Edit
