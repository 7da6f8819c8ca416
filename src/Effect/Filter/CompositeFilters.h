#pragma once
// Filters that place, repeat, resize, shade or fade the whole object: ドロップシャドウ, リサイズ,
// 画像ループ, オブジェクト分割 and フェード.
#include "Effect/EffectClass.h"
#include "Effect/Filter/BlurFilters.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Media/Gpu/PixelShader.h"

namespace Effect {

// The image over a blurred, coloured copy of its shape at an offset, or the shadow drawn as an
// object of its own.
class DropShadowFilter : public EffectClass<DropShadowFilter>, public BokashiUser {
public:
  DropShadowFilter();
  void onRegistered() override { resolveBokashi(); }
  void shareResource(EffectBase& prototype) override;
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  bool filterReadsImageOnly() const override { return true; }
  EffectItemNumber x{&items, L"X", -40, -1000, 1000, 1};
  EffectItemNumber y{&items, L"Y", 24, -1000, 1000, 1};
  EffectItemNumber density{&items, L"濃さ", 40, 0, 100, 0.1};
  EffectItemNumber spread{&items, L"拡散", 10, 0, 500, 1};
  EffectItemColor color{&items, L"影色", 0, 0, 0};
  EffectItemCheck separate{&items, L"影を別オブジェクトで描画", false};
};

// Rescales the image by percent (overall, then per axis) or to a size in pixels.
class ResizeFilter : public EffectClass<ResizeFilter> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader grid;   // uvScale, samplesX, samplesY in the shared small constants
    Media::PixelShader sample; // the grid of one sample (uvScale alone)
  };
  ResizeFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  bool filterReadsImageOnly() const override { return true; }
  // Off: a side halved exactly takes its two samples like any other ratio (the figures and the
  // test of the general grid).
  static void setHalvingInOneSample(bool on);
  // Off: one sample a pixel is drawn by the grid shader too (the test of the one-sample shader).
  static void setOneSampleShader(bool on);
  EffectItemNumber zoom{&items, L"拡大率", 100, 0, 10000, 0.001};
  EffectItemNumber x{&items, L"X", 100, 0, 10000, 0.001};
  EffectItemNumber y{&items, L"Y", 100, 0, 10000, 0.001};
  EffectItemCheck nearest{&items, L"補間なし", false};
  EffectItemCheck inPixels{&items, L"ピクセル数でサイズ指定", false};
};

// Tiles the image nx x ny times (shifted by the offsets, wrapped), as one image or as separate
// objects.
class ImageLoop : public EffectClass<ImageLoop> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader loop; // inverseSize, offset in the shared small constants
  };
  ImageLoop();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber countX{&items, L"横回数", 1, 1, 100, 1};
  EffectItemNumber countY{&items, L"縦回数", 1, 1, 100, 1};
  EffectItemNumber offsetX{&items, L"オフセットX", 0, -10000, 10000, 0.001};
  EffectItemNumber offsetY{&items, L"オフセットY", 0, -10000, 10000, 0.001};
  EffectItemCheck separate{&items, L"個別オブジェクト", false};
};

// Cuts the object into a grid of tiles, each drawn as an object of its own.
class ObjectDivide : public EffectClass<ObjectDivide> {
public:
  ObjectDivide();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber countX{&items, L"横分割数", 10, 1, 100, 1};
  EffectItemNumber countY{&items, L"縦分割数", 10, 1, 100, 1};
};

// Fades the object in over its first seconds and out over its last.
class FadeFilter : public EffectClass<FadeFilter> {
public:
  FadeFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber fadeIn{&items, L"イン", 0.5, 0, 10, 0.01};
  EffectItemNumber fadeOut{&items, L"アウト", 0.5, 0, 10, 0.01};
};

// The progress 0..1 of a fade at the context with in and out times in seconds, and which of the
// phases is active (shared with the wipe).
struct FadeProgress {
  double progress = 1;
  bool in = false, out = false;
};
FadeProgress fadeProgress(const Render::ObjectContext& context, double inSeconds, double outSeconds);

} // namespace Effect
