#pragma once
// The colour filters: 色調補正, 単色化, 特定色域変換, 拡張色設定 ("色調整") and 色ずれ.
#include <array>
#include <atomic>
#include <memory>
#include <optional>

#include "Effect/EffectClass.h"
#include "Effect/Filter/FilterInPlace.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Effect/Item/EffectItemSelect.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/PixelShader.h"
#include "Media/Gpu/VertexShader.h"

namespace Effect {

class ChromaKeyFilter;

// Brightness, contrast, hue, luminance and saturation.
class ColorFilter : public EffectClass<ColorFilter>, public FilterInPlace {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader correct;
    // The same over a copy of the source, read from the target; loaded where the driver has
    // framebuffer fetch.
    Media::PixelShader correctInPlace;
    // The full-screen quad with the constants as flat inputs of either pass.
    Media::VertexShader correctVertex;
    bool inPlace = false;
    Media::ConstantBufferCommon constants;
  };
  // The whole step on the straight colour as M c + b: rows of M with b in the fourth column.
  struct Constants {
    float rows[3][4];
    std::int32_t processSaturate;
    std::int32_t pad[3];
  };
  // The constants of the items at the context's time.
  Constants constantsAt(const Render::ObjectContext& context) const;

  ColorFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  bool filterReadsImageOnly() const override { return true; }
  // Pixel by pixel in place.
  std::optional<std::array<std::int32_t, 4>> filterInputPart(Render::ObjectContext&, std::uint32_t, std::uint32_t,
                                                             const std::array<std::int32_t, 4>& part) override
  {
    return part;
  }
  // Off: the pass always reads the source as a texture (the test of the in-place pass).
  static void setInPlace(bool on);

  EffectItemNumber brightness{&items, L"明るさ", 100, 0, 200, 0.01};
  EffectItemNumber contrast{&items, L"コントラスト", 100, 0, 200, 0.01};
  EffectItemNumber hue{&items, L"色相", 0, -3600, 3600, 0.01};
  EffectItemNumber luminance{&items, L"輝度", 100, 0, 200, 0.01};
  EffectItemNumber saturation{&items, L"彩度", 100, 0, 200, 0.01};
  EffectItemCheck saturate{&items, L"飽和する", true};
};

// Tints the image with one colour.
class MonochromeFilter : public EffectClass<MonochromeFilter>, public FilterInPlace {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader tint;
    Media::ConstantBufferCommon constants;
  };
  struct Constants {
    float level[4];
    float yuv[3];
    float pad;
  };

  MonochromeFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  bool filterReadsImageOnly() const override { return true; }
  // Pixel by pixel in place.
  std::optional<std::array<std::int32_t, 4>> filterInputPart(Render::ObjectContext&, std::uint32_t, std::uint32_t,
                                                             const std::array<std::int32_t, 4>& part) override
  {
    return part;
  }

  EffectItemNumber strength{&items, L"強さ", 100, 0, 100, 0.1};
  EffectItemColor color{&items, L"色", 255, 255, 255};
  EffectItemCheck keepLuminance{&items, L"輝度を保持する", true};
};

// Recolours the pixels near one colour into another, with the chroma key's distance map.
class ColorChangeFilter : public EffectClass<ColorChangeFilter> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader convert, convertEdge;
    Media::ConstantBufferCommon constants;
    // The registered "クロマキー", set once when it registers (before any frame renders).
    std::shared_ptr<ChromaKeyFilter> chromaKey;
  };
  struct Constants {
    float afterY, afterU, afterV, beforeY, beforeU, beforeV;
    std::int32_t range;
    float divie, correct;
    float pad[3];
  };

  ColorChangeFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  // Takes the registered "クロマキー" when it is there already (else it hands itself over when it
  // registers).
  void onRegistered() override;

  EffectItemNumber hueRange{&items, L"色相範囲", 16, 0, 256, 1};
  EffectItemNumber saturationRange{&items, L"彩度範囲", 96, 0, 256, 1};
  EffectItemNumber edge{&items, L"境界補正", 1, 0, 8, 1};
  EffectItemColor before{&items, L"変換前の色", 0, 0, 0, true, EffectItemKind::OptionalColor};
  EffectItemColor after{&items, L"変換後の色", 255, 255, 255, false, EffectItemKind::OptionalColor};
  EffectItemCheck colorCorrection{&items, L"色彩補正", false};
};

// Shifts two colour channels apart (the image grows by the shift on each side).
class ColorShiftFilter : public EffectClass<ColorShiftFilter> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader shift;
    Media::ConstantBufferCommon constants;
  };
  struct Constants {
    float inverseSize[2], offset[2], offsetR[2], offsetG[2], offsetB[2];
    float alpha;
    std::int32_t mode;
  };
  static const EffectItemSelect::SharedList& kindList();

  ColorShiftFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  // Grown by the margins, each pixel reading the input within the shift of its place.
  std::optional<std::array<std::uint32_t, 2>> filterResultSize(Render::ObjectContext& context, std::uint32_t width,
                                                               std::uint32_t height) override;
  std::optional<std::array<std::int32_t, 4>> filterInputPart(Render::ObjectContext& context, std::uint32_t width,
                                                             std::uint32_t height,
                                                             const std::array<std::int32_t, 4>& part) override;

  EffectItemNumber distance{&items, L"ずれ幅", 5, 0, 2000, 0.1};
  EffectItemNumber angle{&items, L"角度", 90, -3600, 3600, 0.01};
  EffectItemNumber strength{&items, L"強さ", 100, 0, 100, 1};
  EffectItemSelect kind{&items, L"色ずれの種類", 0, kindList()};

private:
  // The shift {dx, dy} and the margins {mx, my} the image grows by on each side at the context;
  // none when the image passes as it is.
  std::optional<std::array<double, 4>> shiftOf(const Render::ObjectContext& context) const;
  std::atomic<bool> warnedSize_{false};
};

// Supplies R, G and B to the colour items of the effect in front of it; the image passes on.
class ExpandedColorFilter : public EffectClass<ExpandedColorFilter>, public FilterInPlace {
public:
  ExpandedColorFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  // The image passes on as it is.
  std::optional<std::array<std::int32_t, 4>> filterInputPart(Render::ObjectContext&, std::uint32_t, std::uint32_t,
                                                             const std::array<std::int32_t, 4>& part) override
  {
    return part;
  }

  // The bytes of a colour item at the context: from the n-th of the run of "拡張色設定" right
  // after the item's effect (n = the item's place among that effect's colour items; after an
  // input the output in between is passed over), else the item's own.
  static std::array<std::uint8_t, 3> getItemColor(const Render::ObjectContext& context, const EffectItemColor& item);
  // R, G, B at the context, rounded (halves away from zero) and limited to 0..255.
  std::array<std::uint8_t, 3> colorAt(const Render::ObjectContext& context) const;

  EffectItemNumber r{&items, L"R", 255, 0, 255, 1};
  EffectItemNumber g{&items, L"G", 255, 0, 255, 1};
  EffectItemNumber b{&items, L"B", 255, 0, 255, 1};
  EffectItemNumberGroup rgb{&items, L"Group", {&r, &g, &b}};
};

} // namespace Effect
