#pragma once
// Decoration filters ("装飾"): the border around the image's shape and the raised edge.
#include <array>
#include <cstdint>
#include <optional>

#include "Effect/EffectClass.h"
#include "Effect/Filter/FilterInPlace.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemMediaFile.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/PixelShader.h"

namespace Effect {

// "縁取り": a soft outline of a colour or a tiled pattern around the opaque shape.
class BorderFilter : public EffectClass<BorderFilter>, public FilterInPlace {
public:
  // Colour and pattern, each direct (disc taps on the image) or on a reduced image.
  struct CommonResource {
    CommonResource();
    Media::PixelShader color, colorReduced, pattern, patternReduced;
    Media::ConstantBufferCommon constants; // color, offset, step, ratio, range, inverseRange, limit
  };
  // Border sizes above this are drawn from an image reduced by size / 40 + 1.
  static constexpr int directLimit = 40;

  BorderFilter();
  // Asks the cache for the pattern image ahead of the object job.
  void preInputVideo(Render::ObjectContext& context) override;
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  bool filterReadsImageOnly() const override { return true; }
  // Grown by the size on each side, each pixel reading the input within it (and the reduced
  // image's texels).
  std::optional<std::array<std::uint32_t, 2>> filterResultSize(Render::ObjectContext& context, std::uint32_t width,
                                                               std::uint32_t height) override;
  std::optional<std::array<std::int32_t, 4>> filterInputPart(Render::ObjectContext& context, std::uint32_t width,
                                                             std::uint32_t height,
                                                             const std::array<std::int32_t, 4>& part) override;
  // Not with a pattern (laid from the image's corner) nor a reduced image (blocks from there).
  bool filtersInPlace(Render::ObjectContext& context) override;
  bool acceptsDroppedFile(const std::wstring& path) override;
  EffectItemNumber size{&items, L"サイズ", 5, 0, 500, 1};
  EffectItemNumber softness{&items, L"ぼかし", 5, 0, 100, 1};
  EffectItemColor borderColor{&items, L"縁色", 255, 255, 255};
  EffectItemMediaFile patternImage{&items, L"パターン画像"};
};

// "凸エッジ": shades the edges of the shape as if lit from one direction.
class BevelFilter : public EffectClass<BevelFilter> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader bevel;
    Media::ConstantBufferCommon constants; // step, depth, sampleNum
  };
  BevelFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber width{&items, L"幅", 4, 0, 100, 1};
  EffectItemNumber height{&items, L"高さ", 1, 0, 3, 0.01};
  EffectItemNumber angle{&items, L"角度", 45, -3600, 3600, 0.01};
};

} // namespace Effect
