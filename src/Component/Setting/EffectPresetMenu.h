#pragma once
// The preset popup and the preset dialog, installed into the effect presets' hooks.
namespace Component {

void installEffectPresetHooks();

} // namespace Component
