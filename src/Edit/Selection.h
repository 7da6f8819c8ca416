#pragma once
// The selected objects of a scene, in the order they were selected.
#include <memory>
#include <vector>

namespace Edit {

class LayerObjectManager;
class Object;

class Selection {
public:
  std::vector<std::shared_ptr<Object>> objects;
  Object* clickedSelectedObject = nullptr; // an already selected object that was added again
  bool controlObjectSelected = false;
  int highestLayer = 0;

  void addObject(const std::shared_ptr<Object>& object, const LayerObjectManager& layers);
  bool addObjectGroup(const std::shared_ptr<Object>& object, const LayerObjectManager& layers);
  // Unmarks every object and empties the selection.
  void clear();
  bool empty() const { return objects.empty(); }
};

} // namespace Edit
