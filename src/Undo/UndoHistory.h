#pragma once
// The undo steps of one scene: the newest step at the front, and how many front steps are undone.
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

namespace Undo {

class UndoItem;
using UndoStep = std::vector<std::unique_ptr<UndoItem>>;

struct UndoHistory {
  UndoHistory();
  ~UndoHistory();
  UndoHistory(const UndoHistory&) = delete;
  UndoHistory& operator=(const UndoHistory&) = delete;

  std::deque<UndoStep> steps;
  size_t position = 0; // steps at indices < position are undone and can be redone
};

} // namespace Undo
