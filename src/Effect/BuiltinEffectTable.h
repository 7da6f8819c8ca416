#pragma once
// The one table of the built-in effects: every class with its fixed menu order number and its
// display name, in registration order. A new class goes in at its number; numbers of classes this
// build does not have yet stay free (the registry leaves them unused).
#include <cstddef>
#include <span>

namespace Effect {

class EffectService;

struct BuiltinEffectEntry {
  int order;
  const wchar_t* displayName;
  void (*add)(EffectService& registry);
};

std::span<const BuiltinEffectEntry> builtinEffectTable();

// Order number of the first built-in effect (the nine movements come first).
constexpr int kFirstEffectOrder = 9;

} // namespace Effect
