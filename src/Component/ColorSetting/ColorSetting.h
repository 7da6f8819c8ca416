#pragma once
// The colour setting window's two swatch colours as an undo target. The record holds this
// handle, which lives for the run; the window that shows the colours attaches to it, so a record
// never points at a window that a rebuild destroyed (with no window, undo and redo do nothing).
#include <memory>

#include "Media/Draw/Color.h"

namespace Edit {
class UpdateSection;
}

namespace Component {

class EffectColorSettingComponent;

struct ColorSetting {
  EffectColorSettingComponent* window = nullptr;

  static const std::shared_ptr<ColorSetting>& shared();
};

struct ColorSettingUndoUpdate {
  Media::ColorF current{0, 0, 0, 1};
  Media::ColorF previous{0, 0, 0, 1};

  void capture(const ColorSetting& setting);
  void restore(const std::shared_ptr<ColorSetting>& setting, Edit::UpdateSection& section) const;
  static bool commit(ColorSettingUndoUpdate& before, ColorSettingUndoUpdate& after);
};

// Records both colours of the window into the open undo step.
void pushColorSetting();

} // namespace Component
