#pragma once
// "クリッピング": cuts margins off the four sides of the image.
#include "Effect/EffectClass.h"
#include "Effect/EffectItemCheck.h"
#include "Effect/EffectItemNumber.h"

namespace Effect {

class ClipFilter : public EffectClass<ClipFilter> {
public:
  ClipFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;

  EffectItemNumber top{&items, L"上", 0, 0, 4000, 1};
  EffectItemNumber bottom{&items, L"下", 0, 0, 4000, 1};
  EffectItemNumber left{&items, L"左", 0, 0, 4000, 1};
  EffectItemNumber right{&items, L"右", 0, 0, 4000, 1};
  EffectItemCheck moveCenter{&items, L"中心の位置を変更", false};
};

} // namespace Effect
