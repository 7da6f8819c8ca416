#pragma once
// One layer of a scene: its objects sorted by start frame, its settings and the layer ranges of
// the control objects on it.
#include <functional>
#include <memory>
#include <vector>

#include "Edit/Layer.h"
#include "Edit/LayerRange.h"

namespace Edit {

class Object;

class LayerEntry {
public:
  explicit LayerEntry(int number);

  std::vector<std::shared_ptr<Object>> objects;
  bool needsSorting = false;
  bool objectsMovedOut = false;
  bool rangeListStale = false;
  std::vector<LayerRange> layerRanges;

  const std::shared_ptr<Layer>& settings() { return settings_; }
  std::shared_ptr<const Layer> settings() const { return settings_; }
  void setSettings(std::shared_ptr<Layer> settings) { settings_ = std::move(settings); }

  // New default settings in place of the old ones, keeping the layer number.
  std::shared_ptr<Layer> resetLayer();

  size_t lowerBound(int frame) const; // first object whose end frame is not below the frame
  size_t upperBound(int frame) const; // first object whose start frame is above the frame
  std::shared_ptr<Object> findObjectAt(int frame) const;
  std::shared_ptr<Object> findObjectInRange(int first, int last) const;
  void removeObjects(const std::function<bool(const std::shared_ptr<Object>&)>& predicate);

  // The entry every lookup outside the table sees: no objects, default settings, layer -1.
  // It is const: nothing can be added to it or flagged on it.
  static const LayerEntry& empty();

private:
  std::shared_ptr<Layer> settings_;
};

} // namespace Edit
