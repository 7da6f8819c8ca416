#pragma once
// "マスク": the image multiplied by a figure, an image file, a scene or a named buffer placed over
// it, whose luminance is the coverage.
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
class MaskFilter : public EffectClass<MaskFilter, MoveXYAnchorEffect>, public BokashiUser {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader mask;
    Media::ConstantBufferCommon constants; // offset, inverseMaskSize, angleS, angleC
  };
  struct Constants {
    float offset[2], inverseMaskSize[2];
    float angleS, angleC;
    float pad[2];
  };

  MaskFilter();
  void shareResource(EffectBase& prototype) override;
  // Asks the caches for a file or scene mask ahead of the object job.
  void preInputVideo(Render::ObjectContext& context) override;
  // A dropped image file becomes the mask.
  bool acceptsDroppedFile(const std::wstring& path) override { return EffectItemMaskSelect::acceptsImageFile(path); }
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber x{&items, L"X", 0, -5000, 5000, 0.1};
  EffectItemNumber y{&items, L"Y", 0, -5000, 5000, 0.1};
  EffectItemNumberGroup position{&items, L"Group", {&x, &y}};
  EffectItemNumber rotation{&items, L"回転", 0, -3600, 3600, 0.01};
  EffectItemNumber size{&items, L"サイズ", 100, 0, 4000, 1};
  EffectItemNumber aspect{&items, L"縦横比", 0, -100, 100, 0.01};
  EffectItemNumber blur{&items, L"ぼかし", 0, 0, 1000, 1};
  EffectItemMaskSelect maskKind{&items, L"マスクの種類", &fitScene};
  EffectItemCheck fitScene{&items, L"シーンの長さを合わせる", false};
  EffectItemCheck invert{&items, L"マスクの反転", false};
  EffectItemCheck fitObject{&items, L"元のサイズに合わせる", false};
};

} // namespace Effect
