#pragma once
// "クリッピング": cuts margins off the four sides of the image; four edge handles on the preview
// drag them.
#include "Effect/EffectClass.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemNumber.h"

namespace Effect {

class ClipFilter : public EffectClass<ClipFilter> {
public:
  ClipFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  // For the focused object: a small handle at the middle of each edge of the drawn image.
  void collectAnchors(Render::ObjectContext& context, int width, int height) override;
  // A drag of an edge handle moves its margin by the distance along its axis.
  bool anchorEvent(Anchor::AnchorDrag& drag) override;

  // Handle flags.
  static constexpr std::uint32_t kLeft = 0x20, kRight = 0x40, kTop = 0x80, kBottom = 0x100;

  EffectItemNumber top{&items, L"上", 0, 0, 4000, 1};
  EffectItemNumber bottom{&items, L"下", 0, 0, 4000, 1};
  EffectItemNumber left{&items, L"左", 0, 0, 4000, 1};
  EffectItemNumber right{&items, L"右", 0, 0, 4000, 1};
  EffectItemCheck moveCenter{&items, L"中心の位置を変更", false};
};

} // namespace Effect
