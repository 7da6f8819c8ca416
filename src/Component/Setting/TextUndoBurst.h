#pragma once
// Typing into a text item makes one undo step per burst of typing rather than one per key: a
// text change committed within a second of the previous one of the same item, while that one's
// step is still the newest of the history, is folded into it (one step from the text before the
// burst to the text now). Any other step in between, an undo, or a pause starts a new burst.
#include <chrono>
#include <memory>
#include <string>

namespace Effect {
class EffectBase;
class EffectItemText;
} // namespace Effect
namespace Undo {
class UndoItem;
}

namespace Component {

class TextUndoBurst {
public:
  static constexpr std::chrono::milliseconds kPause{1000};

  // Before the change's section opens, with the item still holding its old text.
  void beforeChange(const Effect::EffectItemText& item);
  // After the section closed.
  void afterChange(const std::shared_ptr<Effect::EffectBase>& effect, Effect::EffectItemText& item);
  void end() { burstItem_ = nullptr; }

private:
  const Undo::UndoItem* newestBefore_ = nullptr;
  const Undo::UndoItem* burstItem_ = nullptr;
  std::wstring burstStart_, changeStart_;
  std::chrono::steady_clock::time_point last_{};
};

} // namespace Component
