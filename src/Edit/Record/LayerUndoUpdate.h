/*
 * Holds one snapshot of a layer's settings, filled by capture, written back by restore and
 * compared in pairs by commit to tell whether an edit changed anything.
 */
#pragma once
// Undo state of a layer's settings.
#include <memory>
#include <string>

namespace Edit {

class Layer;
class UpdateSection;

struct LayerUndoUpdate {
  int x = 0;
  int y = 0;
  float volume = 100.0f;
  float balance = 0.0f;
  bool hide = false;
  bool lock = false;
  std::wstring name;

  void capture(const Layer& layer);
  void restore(const std::shared_ptr<Layer>& layer, UpdateSection& section) const;
  static bool commit(LayerUndoUpdate& before, LayerUndoUpdate& after);
};

} // namespace Edit
