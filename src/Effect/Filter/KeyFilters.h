#pragma once
// The keying filters ("抽出"): クロマキー, カラーキー and ルミナンスキー.
#include "Effect/EffectClass.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemSelect.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/PixelShader.h"

namespace Effect {

// Makes the pixels near a key colour by hue and saturation transparent.
class ChromaKeyFilter : public EffectClass<ChromaKeyFilter> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader map, combine, rowSum;
    Media::ComputeShader edge[8]; // the key with edge correction 1 .. 8
    Media::ConstantBufferCommon constants;
  };
  // The constants of the map and combine passes (48 bytes).
  struct Constants {
    float keyH, keyS, lenH, lenS, keyU, keyV;
    std::int32_t range;
    float divie, correct, transparent;
    float keyDirection[2]; // (U, V) of the key at length 1, (1, 0) for grey: the hue distance's reference
  };

  ChromaKeyFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  bool filterReadsImageOnly() const override { return true; }
  // Hands this prototype to "特定色域変換", which makes its map with it.
  void onRegistered() override;

  // The key-distance map of the image (x: saturation distance, yz: U V, w: key weight) with the
  // constants left bound in slot 0. The key colour is straight RGB in 0..1; range is the edge
  // correction in pixels.
  std::unique_ptr<Media::ResourceBuffer> makeDiffMap(Media::ResourceBuffer& image, const float key[3], double hueRange,
                                                     double saturationRange, int range, bool colorCorrection,
                                                     bool transparencyCorrection);
  // Writes the constants of the map for the key colour into the shared buffer.
  void uploadConstants(const float key[3], double hueRange, double saturationRange, int range, bool colorCorrection,
                       bool transparencyCorrection);
  // The map's weights (w) summed over the 2 range + 1 texels of each row, the coordinates clamped
  // to the image (R32F): the first half of the edge correction's square sum.
  std::unique_ptr<Media::ResourceBuffer> sumMapRows(Media::ResourceBuffer& map, int range);

  EffectItemNumber hueRange{&items, L"色相範囲", 16, 0, 256, 1};
  EffectItemNumber saturationRange{&items, L"彩度範囲", 96, 0, 256, 1};
  EffectItemNumber edge{&items, L"境界補正", 1, 0, 8, 1};
  EffectItemColor keyColor{&items, L"基準色", 0, 0, 0, true, EffectItemKind::OptionalColor};
  EffectItemCheck colorCorrection{&items, L"色彩補正", false};
  EffectItemCheck transparencyCorrection{&items, L"透過補正", false};
};

// Makes the pixels near a key colour by luminance and colour difference transparent, in place.
class ColorKeyFilter : public EffectClass<ColorKeyFilter> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader map, erode, rowSum;
    Media::ConstantBufferCommon constants;
  };
  struct Constants {
    float key[3];
    std::int32_t range;
    float len[3];
    float divie;
  };

  ColorKeyFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;

  EffectItemNumber luminanceRange{&items, L"輝度範囲", 400, 0, 4096, 1};
  EffectItemNumber colorRange{&items, L"色差範囲", 400, 0, 4096, 1};
  EffectItemNumber edge{&items, L"境界補正", 1, 0, 80, 1};
  EffectItemColor keyColor{&items, L"基準色", 0, 0, 0, true, EffectItemKind::OptionalColor};
};

// Makes pixels transparent by their luminance.
class LuminanceKeyFilter : public EffectClass<LuminanceKeyFilter> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader key;
  };
  // In the shared 16-byte constant buffer.
  struct Constants {
    std::int32_t type;
    float offset, range;
    float pad;
  };
  static const EffectItemSelect::SharedList& modeList();

  LuminanceKeyFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;

  EffectItemNumber level{&items, L"基準輝度", 2048, -4096, 8192, 1};
  EffectItemNumber range{&items, L"輝度範囲", 512, 0, 4096, 1};
  EffectItemSelect mode{&items, L"モード", 0, modeList()};
};

} // namespace Effect
