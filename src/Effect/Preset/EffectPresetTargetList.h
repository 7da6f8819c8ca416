#pragma once
// What a preset holds: one target per distinct effect name from the chosen effect to the end of
// the chain, in chain order, each with the items it offers and whether each is included.
#include <string>
#include <vector>

namespace Effect {

struct EffectPresetTarget {
  struct Item {
    std::wstring name;
    bool checked = true;
  };
  std::wstring name;        // the effect's display name
  bool inSelfRange = false; // the effect itself, or the output of the input it was made from
  std::vector<Item> items;
};

class EffectPresetTargetList {
public:
  // The first target of that name; throws "not found effect preset target." when none.
  EffectPresetTarget& getTarget(const std::wstring& name);
  const EffectPresetTarget* findTarget(const std::wstring& name) const;

  std::vector<EffectPresetTarget> targets;
};

} // namespace Effect
