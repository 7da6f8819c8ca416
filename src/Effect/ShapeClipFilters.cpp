/*
 * Constructs the two clipping filters: each points positionGroup at its own center group, which
 * pairs centerX with centerY, and both share one category.
 */
#include "Effect/ShapeClipFilters.h"

namespace Effect {

namespace {
const wchar_t kClipping[] = L"クリッピング";
} // namespace

LineClipFilter::LineClipFilter() : EffectClass(L"斜めクリッピング", EffectType::Filter, MediaType::Video)
{
  positionGroup = &center;
  category = kClipping;
}

AngleClipFilter::AngleClipFilter() : EffectClass(L"扇クリッピング", EffectType::Filter, MediaType::Video)
{
  positionGroup = &center;
  category = kClipping;
}

} // namespace Effect
