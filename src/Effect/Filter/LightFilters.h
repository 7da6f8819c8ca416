#pragma once
// The light filters ("光効果"): bloom, flash, diffusion, light and glow.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "Effect/EffectClass.h"
#include "Effect/Filter/BlurFilters.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemSelect.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/PixelShader.h"

namespace Effect {

const EffectItemSelect::SharedList& flashCompositionList();
const EffectItemSelect::SharedList& glowShapeList();

// "発光": the bright parts added back blurred at four widths.
class BloomFilter : public EffectClass<BloomFilter>, public BokashiUser {
public:
  BloomFilter();
  void onRegistered() override { resolveBokashi(); }
  void shareResource(EffectBase& prototype) override;
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  // Grown by the spread (unless at a fixed size), each pixel reading the input within its widest
  // blur.
  std::optional<std::array<std::uint32_t, 2>> filterResultSize(Render::ObjectContext& context, std::uint32_t width,
                                                               std::uint32_t height) override;
  std::optional<std::array<std::int32_t, 4>> filterInputPart(Render::ObjectContext& context, std::uint32_t width,
                                                             std::uint32_t height,
                                                             const std::array<std::int32_t, 4>& part) override;
  EffectItemNumber strength{&items, L"強さ", 100, 0, 500, 0.1};
  EffectItemNumber spread{&items, L"拡散", 250, 10, 1000, 1};
  EffectItemNumber threshold{&items, L"しきい値", 80, 0, 200, 0.1};
  EffectItemNumber spreadRate{&items, L"拡散速度", 0, 0, 60, 1};
  EffectItemColor color{&items, L"光色", 0, 0, 0, true, EffectItemKind::OptionalColor};
  EffectItemCheck keepSize{&items, L"サイズ固定", false};
};

// "閃光": light rays from a point (the radial blur of the image).
class FlashFilter : public EffectClass<FlashFilter> {
public:
  FlashFilter();
  void onRegistered() override;
  void shareResource(EffectBase& prototype) override;
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber strength{&items, L"強さ", 100, 0, 100, 0.1};
  EffectItemNumber x{&items, L"X", 0, -2000, 2000, 0.1};
  EffectItemNumber y{&items, L"Y", 0, -2000, 2000, 0.1};
  EffectItemSelect composition{&items, L"合成モード", 0, flashCompositionList()};
  EffectItemColor color{&items, L"光色", 0, 0, 0, true, EffectItemKind::OptionalColor};
  EffectItemCheck keepSize{&items, L"サイズ固定", false};

private:
  std::shared_ptr<BlurFilter> radial_;
};

// "拡散光": a soft haze of the blurred image laid over it.
class DiffusionFilter : public EffectClass<DiffusionFilter>, public BokashiUser {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader diffusion;
  };
  DiffusionFilter();
  void onRegistered() override { resolveBokashi(); }
  void shareResource(EffectBase& prototype) override;
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  // Grown by the spread (unless at a fixed size), each pixel reading the input within it.
  std::optional<std::array<std::uint32_t, 2>> filterResultSize(Render::ObjectContext& context, std::uint32_t width,
                                                               std::uint32_t height) override;
  std::optional<std::array<std::int32_t, 4>> filterInputPart(Render::ObjectContext& context, std::uint32_t width,
                                                             std::uint32_t height,
                                                             const std::array<std::int32_t, 4>& part) override;
  EffectItemNumber strength{&items, L"強さ", 50, 0, 100, 0.1};
  EffectItemNumber spread{&items, L"拡散", 12, 0, 500, 1};
  EffectItemCheck keepSize{&items, L"サイズ固定", false};
};

// "ライト": a light inside the edges and a coloured halo around the object.
class LightFilter : public EffectClass<LightFilter> {
public:
  struct CommonResource {
    CommonResource();
    // Growing: horizontal of all channels, vertical of alpha x colour; centred: horizontal,
    // vertical of alpha x colour, vertical of (1 - alpha) x colour.
    Media::PixelShader growX, growAlphaY, boxX, boxAlphaY, boxInverseAlphaY;
    Media::ConstantBufferCommon constants; // color, range, divive
  };
  LightFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  // Grown by the spread where there is a halo, each pixel reading the input within twice the
  // spread (the inner light's boxes, then the halo's).
  std::optional<std::array<std::uint32_t, 2>> filterResultSize(Render::ObjectContext& context, std::uint32_t width,
                                                               std::uint32_t height) override;
  std::optional<std::array<std::int32_t, 4>> filterInputPart(Render::ObjectContext& context, std::uint32_t width,
                                                             std::uint32_t height,
                                                             const std::array<std::int32_t, 4>& part) override;
  EffectItemNumber strength{&items, L"強さ", 100, 0, 300, 0.1};
  EffectItemNumber spread{&items, L"拡散", 25, 0, 500, 1};
  EffectItemNumber ratio{&items, L"比率", 0, -100, 100, 0.1};
  EffectItemCheck backLight{&items, L"逆光", false};
  EffectItemColor color{&items, L"色", 255, 255, 255};
};

// "グロー": light of the bright parts as a halo or as crossed streaks.
class GlowFilter : public EffectClass<GlowFilter>, public BokashiUser {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader streak;
    Media::ConstantBufferCommon constants; // offset, step, stepRatio, sampleNum
  };
  GlowFilter();
  void onRegistered() override { resolveBokashi(); }
  void shareResource(EffectBase& prototype) override;
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  // Grown by the spread (unless at a fixed size) and the blur, each pixel reading the input within
  // both (a streak is no longer than the spread).
  std::optional<std::array<std::uint32_t, 2>> filterResultSize(Render::ObjectContext& context, std::uint32_t width,
                                                               std::uint32_t height) override;
  std::optional<std::array<std::int32_t, 4>> filterInputPart(Render::ObjectContext& context, std::uint32_t width,
                                                             std::uint32_t height,
                                                             const std::array<std::int32_t, 4>& part) override;
  EffectItemNumber strength{&items, L"強さ", 40, 0, 500, 0.01};
  EffectItemNumber spread{&items, L"拡散", 50, 0, 500, 1};
  EffectItemNumber angle{&items, L"角度", 25, -3600, 3600, 0.01};
  EffectItemNumber threshold{&items, L"しきい値", 80, 0, 200, 0.1};
  EffectItemNumber ratio{&items, L"比率", 100, 0, 100, 0.1};
  EffectItemNumber blurRange{&items, L"ぼかし", 1, 0, 50, 1};
  EffectItemSelect shape{&items, L"形状", 1, glowShapeList()};
  EffectItemColor color{&items, L"光色", 0, 0, 0, true, EffectItemKind::OptionalColor};
  EffectItemCheck lightOnly{&items, L"光成分のみ", false};
  EffectItemCheck keepSize{&items, L"サイズ固定", false};

private:
  // `lit` ({x0, y0, x1, y1}): the light is transparent +0 outside it, and only the pixels the
  // streak carries it to are drawn.
  void drawStreak(Media::ResourceBuffer& light, Media::ResourceBuffer& canvas, double length, float back,
                  double angleDegrees, const std::optional<std::array<std::int32_t, 4>>& lit);
};

} // namespace Effect
