#pragma once
// The distortion filters ("変形", and 振動 of "アニメーション効果"): ディスプレイスメントマップ,
// 極座標変換, 波紋, ラスター and 振動.
#include "Effect/Control/AnchorEffects.h"
#include "Effect/EffectClass.h"
#include "Effect/Filter/BlurFilters.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemInteger.h"
#include "Effect/Item/EffectItemMediaFile.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Effect/Item/EffectItemSelect.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/PixelShader.h"

namespace Effect {

// Moves, scales or turns the pixels under a map (a figure, an image file or a scene) by the map's
// red and green.
class DisplacementFilter : public EffectClass<DisplacementFilter, MoveXYAnchorEffect>, public BokashiUser {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader moveScale, rotate;
    Media::ConstantBufferCommon constants; // offset, len, inverseMaskSize, angleS, angleC, type
  };
  struct Constants {
    float offset[2], len[2], inverseMaskSize[2];
    float angleS, angleC;
    std::int32_t type;
    float pad[3];
  };
  static const EffectItemSelect::SharedList& methodList();

  DisplacementFilter();
  void onRegistered() override { resolveBokashi(); }
  void shareResource(EffectBase& prototype) override;
  void preInputVideo(Render::ObjectContext& context) override;
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  // A dropped image file becomes the map.
  bool acceptsDroppedFile(const std::wstring& path) override { return EffectItemMaskSelect::acceptsImageFile(path); }
  bool itemEvent(EffectEvent& event) override;
  void updateItemVisibility() override;
  EffectItemNumber x{&items, L"X", 0, -5000, 5000, 0.1};
  EffectItemNumber y{&items, L"Y", 0, -5000, 5000, 0.1};
  EffectItemNumberGroup position{&items, L"Group", {&x, &y}};
  EffectItemNumber rotation{&items, L"回転", 0, -3600, 3600, 0.01};
  EffectItemNumber size{&items, L"サイズ", 200, 0, 4000, 1};
  EffectItemNumber aspect{&items, L"縦横比", 0, -100, 100, 0.001};
  EffectItemNumber blur{&items, L"ぼかし", 5, 0, 1000, 1};
  EffectItemNumber moveX{&items, L"変形X", 0, -5000, 5000, 0.01};
  EffectItemNumber moveY{&items, L"変形Y", 0, -5000, 5000, 0.01};
  EffectItemNumber scale{&items, L"拡大変形", 0, -5000, 5000, 0.01};
  EffectItemNumber scaleAspect{&items, L"拡大縦横", 0, -100, 100, 0.001};
  EffectItemNumber turn{&items, L"回転変形", 0, -5000, 5000, 0.01};
  EffectItemSelect method{&items, L"変形方法", 0, methodList()};
  EffectItemMaskSelect map{&items, L"マップの種類", &fitScene};
  EffectItemCheck fitScene{&items, L"シーンの長さを合わせる", false};
  EffectItemCheck fitObject{&items, L"元のサイズに合わせる", false};
};

// Wraps the image into a disc: its top row on an inner circle, its bottom row on the rim.
class PolarFilter : public EffectClass<PolarFilter> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader polar;
    Media::ConstantBufferCommon constants; // rsize, offset, pix, pia, pio, kx, ky
  };
  PolarFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber centerWidth{&items, L"中心幅", 0, 0, 2000, 1};
  EffectItemNumber zoom{&items, L"拡大率", 100, 100, 800, 0.01};
  EffectItemNumber rotation{&items, L"回転", 0, -3600, 3600, 0.01};
  EffectItemNumber swirl{&items, L"渦巻", 0, -8, 8, 0.001};
};

// Circular waves travelling out from a centre.
class RippleFilter : public EffectClass<RippleFilter, MoveXYAnchorEffect> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader ripple;
    Media::ConstantBufferCommon constants; // center, multiply, offset, rippleNum, interval, amplifier
  };
  RippleFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber centerX{&items, L"中心X", 0, -5000, 5000, 0.1};
  EffectItemNumber centerY{&items, L"中心Y", 0, -5000, 5000, 0.1};
  EffectItemNumberGroup center{&items, L"Group", {&centerX, &centerY}};
  EffectItemNumber width{&items, L"幅", 30, 1, 400, 0.1};
  EffectItemNumber height{&items, L"高さ", 15, -400, 400, 0.1};
  EffectItemNumber speed{&items, L"速度", 150, -2000, 2000, 0.1};
  EffectItemInteger count{&items, L"波紋数", 0, 0, 100};
  EffectItemInteger interval{&items, L"波紋間隔", 0, 0, 100};
  EffectItemInteger growth{&items, L"増幅減衰回数", 0, -100, 100};
};

// Rows (or columns) shifted along a sine wave, optionally of random strength.
class RasterFilter : public EffectClass<RasterFilter> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader horizontal, vertical, horizontalRandom, verticalRandom;
    Media::ConstantBufferCommon constants; // type, length, cycle, PI2divideRange, divideRange
  };
  RasterFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber width{&items, L"横幅", 100, 0, 2000, 1};
  EffectItemNumber height{&items, L"高さ", 100, 0, 2000, 1};
  EffectItemNumber cycle{&items, L"周期", 1, -40, 40, 0.01};
  EffectItemCheck vertical{&items, L"縦ラスター", false};
  EffectItemCheck random{&items, L"ランダム振幅", false};
};

// Shakes the object's position, the same way for the same frame.
class QuakeFilter : public EffectClass<QuakeFilter> {
public:
  QuakeFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber x{&items, L"X", 10, -500, 500, 1};
  EffectItemNumber y{&items, L"Y", 10, -500, 500, 1};
  EffectItemNumber z{&items, L"Z", 0, -500, 500, 1};
  EffectItemNumber period{&items, L"周期", 1, 1, 100, 1};
  EffectItemCheck randomStrength{&items, L"ランダムに強さを変える", true};
  EffectItemCheck complex{&items, L"複雑に振動", false};
};

} // namespace Effect
