#pragma once
// "斜めクリッピング" and "扇クリッピング": clips along a line or a fan around a centre that a
// handle on the preview places.
#include "Effect/AnchorEffects.h"
#include "Effect/EffectClass.h"
#include "Effect/EffectItemCheck.h"
#include "Effect/EffectItemNumber.h"
#include "Effect/EffectItemNumberGroup.h"

namespace Effect {

class LineClipFilter : public EffectClass<LineClipFilter, MoveXYAnchorEffect> {
public:
  LineClipFilter();
  // Not drawn yet: the image passes unchanged (PendingRenderEffects.cpp).
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber centerX{&items, L"中心X", 0, -5000, 5000, 0.1};
  EffectItemNumber centerY{&items, L"中心Y", 0, -5000, 5000, 0.1};
  EffectItemNumberGroup center{&items, L"Group", {&centerX, &centerY}};
  EffectItemNumber angle{&items, L"角度", 0, -3600, 3600, 0.01};
  EffectItemNumber blur{&items, L"ぼかし", 1, 0, 2000, 1};
  EffectItemNumber width{&items, L"幅", 0, -2000, 2000, 1};
};

class AngleClipFilter : public EffectClass<AngleClipFilter, MoveXYAnchorEffect> {
public:
  AngleClipFilter();
  // Not drawn yet: the image passes unchanged (PendingRenderEffects.cpp).
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber centerX{&items, L"中心X", 0, -5000, 5000, 0.1};
  EffectItemNumber centerY{&items, L"中心Y", 0, -5000, 5000, 0.1};
  EffectItemNumberGroup center{&items, L"Group", {&centerX, &centerY}};
  EffectItemNumber baseAngle{&items, L"基準角", 0, -3600, 3600, 0.01};
  EffectItemNumber rangeAngle{&items, L"範囲角", 90, -360, 360, 0.01};
  EffectItemNumber blur{&items, L"ぼかし", 1, 0, 2000, 1};
  EffectItemCheck centered{&items, L"基準角を中央にする", false};
};

} // namespace Effect
