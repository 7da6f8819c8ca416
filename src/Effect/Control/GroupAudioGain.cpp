#include "Effect/Control/GroupAudioGain.h"

#include <unordered_map>

namespace Effect {

namespace {

// Node-based: a reference handed out stays valid while other controls are added.
thread_local std::unordered_map<const GroupAudioGain*, AudioGain> gains;

} // namespace

const AudioGain& GroupAudioGain::gain() const
{
  static const AudioGain unity{};
  const auto found = gains.find(this);
  return found == gains.end() ? unity : found->second;
}

void GroupAudioGain::setGain(const AudioGain& value) { gains[this] = value; }

} // namespace Effect
