/*
 * Constructs the clipping filter with its display name, type and category.
 */
#include "Effect/Filter/ClipFilter.h"

namespace Effect {

ClipFilter::ClipFilter() : EffectClass(L"クリッピング", EffectType::Filter, MediaType::Video)
{
  category = L"クリッピング";
}

} // namespace Effect
