#pragma once
// Undo state of a layer's position in the scene.
#include <memory>

namespace Edit {

class Layer;
class UpdateSection;

struct LayerUndoMove {
  int number = 0;

  void capture(const Layer& layer);
  void restore(const std::shared_ptr<Layer>& layer, UpdateSection& section) const;
  static bool commit(LayerUndoMove& before, LayerUndoMove& after) { return before.number != after.number; }
};

} // namespace Edit
