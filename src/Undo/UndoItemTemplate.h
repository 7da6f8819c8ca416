#pragma once
// An undo record on a target held by a shared pointer, with two values of a state type. The
// state type supplies capture (from the target), restore (into the target, setting refresh flags)
// and the comparison used by commit, which may drop parts that did not change.
#include <memory>
#include <utility>

#include "Undo/UndoItem.h"

namespace Undo {

template <class Target, class State>
class UndoItemTemplate : public UndoItem {
public:
  // The before-state is captured at once.
  explicit UndoItemTemplate(std::shared_ptr<Target> target, State prototype = State())
      : target_(std::move(target)), before_(prototype), after_(std::move(prototype))
  {
    captureBefore();
  }
  // A before-state given by the caller (an object that is not yet in the scene).
  struct GivenBefore {};
  UndoItemTemplate(std::shared_ptr<Target> target, State before, GivenBefore)
      : target_(std::move(target)), before_(before), after_(std::move(before))
  {}

  bool commit() override
  {
    captureAfter();
    return State::commit(before_, after_);
  }
  void captureBefore() override { before_.capture(*target_); }
  void captureAfter() override { after_.capture(*target_); }
  void undo(Edit::UpdateSection& section) override { before_.restore(target_, section); }
  void redo(Edit::UpdateSection& section) override { after_.restore(target_, section); }

  const std::shared_ptr<Target>& target() const { return target_; }
  const State& before() const { return before_; }
  const State& after() const { return after_; }

private:
  std::shared_ptr<Target> target_;
  State before_;
  State after_;
};

} // namespace Undo
