#pragma once
// Free objects outside any scene: the object clipboard, an alias file being placed, the objects a
// plug-in hands over. Each keeps the layer and frames it had; a paste adds a layer and a frame
// offset, finds room by moving right (or down) past obstacles and groups the pasted objects as the
// list's objects were grouped, in new groups.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Edit {

class EditService;
class LayerObjectManager;
class Object;

// The extent of a list: its first and last layer, first start and last end frame, and per layer
// the first start and the last end of its objects.
struct ObjectRange {
  struct Span {
    int firstStart = 0;
    int lastEnd = 0;
  };
  int firstLayer = 0;
  int lastLayer = 0;
  int firstFrame = 0;
  int lastFrame = 0;
  std::unordered_map<int, Span> layers;

  // The overlap test of a placement one or more layers further down, frames unchanged: on a
  // collision the layer offset grows by one and the answer is false. Repeat until true.
  bool checkOverlapByLayer(const LayerObjectManager& scene, int& layerOffset) const;
};

class ObjectList {
public:
  ObjectList();
  ~ObjectList();
  ObjectList(const ObjectList&) = delete;
  ObjectList& operator=(const ObjectList&) = delete;

  std::vector<std::shared_ptr<Object>> objects;
  ObjectRange range; // filled by LayerObjectManager::getObjectRange before a test or a paste

  // A deep copy of the object (switches, layer, frames, sections, effects); it refers to the
  // object's group without being a member of it.
  void addCopy(const Object& object);
  bool empty() const { return objects.empty(); }
  void clear();

  // One round of the overlap test at the offsets: on a layer whose block would meet an object of
  // the scene, the frame offset moves so that the block starts right behind that object and the
  // answer is false. Repeat until true; the block only moves right.
  bool checkOverlap(const LayerObjectManager& scene, int layerOffset, int64_t& frameOffset) const;

  // Pastes the list into the current scene in an update section of its own, with one undo step;
  // with setFocus the first pasted object becomes the focused object. The offsets must keep every
  // object inside the layer and frame limits. Returns the first pasted object.
  std::shared_ptr<Object> paste(EditService& service, int layerOffset, int frameOffset, bool setFocus);
};

} // namespace Edit
