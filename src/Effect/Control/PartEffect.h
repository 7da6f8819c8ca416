#pragma once
// "部分フィルタ": the filter objects that follow it run on a copy of the frame drawn so far, and the
// result goes back only inside a mask shape (a figure, an image file, a scene or a named buffer).
#include "Effect/Control/AnchorEffects.h"
#include "Effect/EffectClass.h"
#include "Effect/Filter/BlurFilters.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemMediaFile.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/PixelShader.h"

namespace Effect {

// Registered before "ぼかし": the blur's registration hands it the routine (takeBokashi).
class PartEffect : public EffectClass<PartEffect, MoveXYAnchorEffect>, public BokashiUser {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader part;
    Media::ConstantBufferCommon constants;
  };
  struct Constants {
    std::int32_t offset[2];
    float offsetMask[2], inverseMaskSize[2];
    float angleS, angleC;
  };

  PartEffect();
  void shareResource(EffectBase& prototype) override;
  // Builds the chain of the filter objects that follow and asks the caches for their pictures and
  // the mask ahead of the job.
  void preInputVideo(Render::ObjectContext& context) override;
  void controlVideo(Render::ObjectContext& context) override;
  // Placed in plain screen space around the frame's centre.
  void getOutputView(OutputView& view, Render::ObjectContext& context) override;
  // A dropped image file becomes the mask.
  bool acceptsDroppedFile(const std::wstring& path) override { return EffectItemMaskSelect::acceptsImageFile(path); }
  // No handles over the whole frame (マスクの種類 "背景").
  void addAnchors(Render::ObjectContext& context, const EffectRef& self, int width, int height) override;

  bool wholeFrame() const { return maskKind.figure == 0 && maskKind.scene < 0; }

  EffectItemNumber x{&items, L"X", 0, -5000, 5000, 1};
  EffectItemNumber y{&items, L"Y", 0, -5000, 5000, 1};
  EffectItemNumberGroup position{&items, L"Group", {&x, &y}};
  EffectItemNumber rotation{&items, L"回転", 0, -3600, 3600, 0.01};
  EffectItemNumber size{&items, L"サイズ", 100, 0, 4000, 1};
  EffectItemNumber aspect{&items, L"縦横比", 0, -100, 100, 0.01};
  EffectItemNumber blur{&items, L"ぼかし", 0, 0, 1000, 1};
  EffectItemMaskSelect maskKind{&items, L"マスクの種類", &fitScene};
  EffectItemCheck fitScene{&items, L"シーンの長さを合わせる", false};
  EffectItemCheck invert{&items, L"マスクの反転", false};
};

} // namespace Effect
