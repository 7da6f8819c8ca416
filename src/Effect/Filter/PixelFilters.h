#pragma once
// Filters that rework pixels from their neighbourhood or paint over them: インターレース解除,
// エッジ抽出, シャープ and グラデーション.
#include "Effect/Control/AnchorEffects.h"
#include "Effect/EffectClass.h"
#include "Effect/Filter/BlurFilters.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Effect/Item/EffectItemSelect.h"
#include "Effect/Output/OutputEffects.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/PixelShader.h"

namespace Effect {

// Rebuilds the rows of one field from their neighbours, or blends every row with both.
class DeinterlaceFilter : public EffectClass<DeinterlaceFilter> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader deinterlace; // type in the shared small constants
  };
  static const EffectItemSelect::SharedList& methodList();
  DeinterlaceFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemSelect method{&items, L"解除方法", 0, methodList()};
};

// The edges of the colour, the luminance or the alpha, in one colour.
class EdgeFilter : public EffectClass<EdgeFilter> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader colorEdge, luminanceEdge, alphaEdge;
    Media::ConstantBufferCommon constants; // color, limit, ratio
  };
  EdgeFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  // The two edge checks exclude each other.
  bool itemEvent(EffectEvent& event) override;
  EffectItemNumber strength{&items, L"強さ", 100, 0, 1000, 0.1};
  EffectItemNumber threshold{&items, L"しきい値", 0, -100, 100, 0.01};
  EffectItemColor color{&items, L"色", 255, 255, 255};
  EffectItemCheck luminance{&items, L"輝度エッジを抽出", true};
  EffectItemCheck alpha{&items, L"透明度エッジを抽出", false};
};

// Unsharp masking against the image blurred by the shared routine.
class ShapeFilter : public EffectClass<ShapeFilter>, public BokashiUser {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader sharpen; // level in the shared small constants
  };
  ShapeFilter();
  void onRegistered() override { resolveBokashi(); }
  void shareResource(EffectBase& prototype) override;
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber strength{&items, L"強さ", 50, 0, 800, 0.1};
  EffectItemNumber range{&items, L"範囲", 5, 0, 100, 1};
};

// A two-colour gradient of a shape painted over the image inside its alpha.
class GradationFilter : public EffectClass<GradationFilter, MoveXYAnchorEffect> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader gradation;
    Media::ConstantBufferCommon constants; // col0, col1, offset, direction, range, type
  };
  static const EffectItemSelect::SharedList& shapeList();
  GradationFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber strength{&items, L"強さ", 100, 0, 100, 0.1};
  EffectItemNumber centerX{&items, L"中心X", 0, -5000, 5000, 0.1};
  EffectItemNumber centerY{&items, L"中心Y", 0, -5000, 5000, 0.1};
  EffectItemNumberGroup center{&items, L"Group", {&centerX, &centerY}};
  EffectItemNumber angle{&items, L"角度", 0, -3600, 3600, 0.01};
  EffectItemNumber width{&items, L"幅", 100, 0, 2000, 1};
  EffectItemSelect blend{&items, L"合成モード", 0, blendModeList()};
  EffectItemSelect shape{&items, L"形状", 0, shapeList()};
  EffectItemColor startColor{&items, L"開始色", 255, 255, 255, false, EffectItemKind::OptionalColor};
  EffectItemColor endColor{&items, L"終了色", 0, 0, 0, true, EffectItemKind::OptionalColor};
};

} // namespace Effect
