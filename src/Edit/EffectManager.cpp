#include "Edit/EffectManager.h"

namespace Edit {

int EffectManager::getLayerRangeValue() const { return 0; }

void EffectManager::copyEffectChain(EffectManager& target) const
{
  target.chain.clear();
  target.controlFlag = controlFlag;
}

bool EffectManager::isVisibleFor(int) const { return !chain.empty(); }

} // namespace Edit
