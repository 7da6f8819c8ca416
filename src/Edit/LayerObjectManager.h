#pragma once
// The layers and objects of a scene: layers created on demand, objects found by frame, the
// scene's extent and the layer ranges of control objects kept precomputed.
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
class Scene;

class LayerObjectManager {
public:
  // Layers a scene may hold (indexes 0 .. kLayerLimit - 1); higher indexes are refused.
  static constexpr int kLayerLimit = 10000;
  // Layer count stored for a control object whose layer-range value is 0 (every layer below).
  static constexpr int kAllLayers = 1000000;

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
