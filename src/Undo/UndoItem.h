#pragma once
// One undo record: the state of one target before and after a change.

namespace Edit {
class UpdateSection;
}

namespace Undo {

class UndoItem {
public:
  virtual ~UndoItem() = default;
  // Captures the after-state and compares it with the before-state; true when the target changed.
  virtual bool commit() = 0;
  virtual void captureBefore() = 0;
  virtual void captureAfter() = 0;
  // Write the before- or after-state into the target and set the refresh flags of the section.
  virtual void undo(Edit::UpdateSection& section) = 0;
  virtual void redo(Edit::UpdateSection& section) = 0;
};

} // namespace Undo
