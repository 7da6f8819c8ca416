#pragma once
// Undo state of a layer's membership in the scene: its number, -1 when it is not in the scene.
#include <memory>

namespace Edit {

class Layer;
class LayerObjectManager;
class UpdateSection;

struct LayerUndoCreateDelete {
  explicit LayerUndoCreateDelete(const LayerObjectManager* layers = nullptr, int number = -1)
      : layers(layers), number(number)
  {}

  const LayerObjectManager* layers; // the scene the layer belongs to
  int number = -1;

  void capture(const Layer& layer);
  void restore(const std::shared_ptr<Layer>& layer, UpdateSection& section) const;
  static bool commit(LayerUndoCreateDelete& before, LayerUndoCreateDelete& after)
  {
    return before.number != after.number;
  }
};

} // namespace Edit
