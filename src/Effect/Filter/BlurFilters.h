#pragma once
// The blur filters ("ぼかし") and the blur routines other effects build on.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "Effect/EffectClass.h"
#include "Effect/Filter/FilterInPlace.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemSelect.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/PixelShader.h"
#include "Resource/FigureResource.h"

namespace Effect {

// "ぼかし": a separable box blur (two boxes per axis, a tent), optionally weighted towards the
// bright parts. Its blur and blurGrow serve other effects through the registered prototype's
// resources; they read none of the prototype's items.
class BokashiFilter : public EffectClass<BokashiFilter>, public FilterInPlace {
public:
  // Per edge mode (0 grow, 1 transparent outside, 2 clamped) a horizontal [0] and a vertical [1]
  // pass, as pixel shaders (2k + 1 taps) and as running sums (compute, any radius at one cost).
  struct CommonResource {
    CommonResource();
    Media::PixelShader pixel[3][2];
    Media::ComputeShader compute[3][2];
    Media::ConstantBufferCommon constants; // width, height, range, divide
  };
  // Which passes a blur takes: by the radii, or forced (tests compare both).
  enum class Path { Automatic, Pixel, Compute };
  // Above this sum of the two radii the passes are running sums. Both give the same image; on the
  // software rasterizer the running sums are the faster from a sum of about 5 on, and several
  // times faster at 20 (bench/blur-compare.sh).
  static constexpr int pixelPassLimit = 4;

  BokashiFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  bool filterReadsImageOnly() const override { return true; }
  // Grown by the two radii (unless at a fixed size), each pixel reading the input within them.
  std::optional<std::array<std::uint32_t, 2>> filterResultSize(Render::ObjectContext& context, std::uint32_t width,
                                                               std::uint32_t height) override;
  std::optional<std::array<std::int32_t, 4>> filterInputPart(Render::ObjectContext& context, std::uint32_t width,
                                                             std::uint32_t height,
                                                             const std::array<std::int32_t, 4>& part) override;
  // Installs the transition masks' blur with this prototype (ShapeClipFiltersRender.cpp).
  void onRegistered() override;

  // Radius r (pixels), aspect in -1..1 (above 0 less vertical blur, below 0 less horizontal), edge
  // mode as above. Radius 0 returns the image itself; none when mode 0 grows past 16384 a side.
  VideoImage blur(VideoImage image, int radius, float aspect, int mode, Path path = Path::Automatic);
  // One vertical then one horizontal box of the radius, growing by it on every side.
  VideoImage blurGrow(VideoImage image, int radius);

  EffectItemNumber range{&items, L"範囲", 5, 0, 1000, 1};
  EffectItemNumber aspect{&items, L"縦横比", 0, -100, 100, 0.01};
  EffectItemNumber light{&items, L"光の強さ", 0, 0, 60, 0.1};
  EffectItemCheck keepSize{&items, L"サイズ固定", false};

private:
  VideoImage boxPass(VideoImage source, int axis, int radius, int mode, bool compute);
  // The horizontal and vertical radius at the context.
  void radii(const Render::ObjectContext& context, int& horizontal, int& vertical) const;
};

// "境界ぼかし": fades the image out towards its rectangle, or erodes and softens its own
// transparency boundary.
class BorderBlurFilter : public EffectClass<BorderBlurFilter> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader edgeFade, alphaSumY, alphaSumX, alphaCombine;
  };
  BorderBlurFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber range{&items, L"範囲", 5, 0, 1000, 1};
  EffectItemNumber aspect{&items, L"縦横比", 0, -100, 100, 0.01};
  EffectItemCheck alphaBorder{&items, L"透明度の境界をぼかす", false};
};

// "放射ブラー": a zoom blur around a centre.
class BlurFilter : public EffectClass<BlurFilter> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader radial;
    Media::ConstantBufferCommon constants; // sampleNum, sampleStep, center, offset
  };
  // Where a radial blur's result lies and how it samples: the result is width x height, its
  // pixel (0, 0) over the input's (left, top); the image centre moves by (shiftX, shiftY).
  struct Radial {
    double strength = 0, zoom = 1, centerX = 0, centerY = 0;
    std::int64_t left = 0, top = 0, width = 0, height = 0;
    int samples = 0;
    float shiftX = 0, shiftY = 0;
  };

  BlurFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  // Strength in percent, centre offset from the image centre; without keepSize the image grows
  // (up to 16384 a side) and (shiftX, shiftY) moves by the change of the image centre.
  VideoImage radialBlur(const VideoImage& image, float& shiftX, float& shiftY, double strength, double centerX,
                        double centerY, bool keepSize);
  // The same in two steps: the result's place for an image of that size (strength above 0), then
  // the blur. With `seen` ({x0, y0, x1, y1} of the result) only those pixels are worked out and
  // the others stay transparent: for a result of which no more can be seen.
  static Radial radialPlace(std::uint32_t width, std::uint32_t height, double strength, double centerX, double centerY,
                            bool keepSize);
  VideoImage radialBlur(const VideoImage& image, const Radial& place,
                        const std::optional<std::array<std::int32_t, 4>>& seen);
  EffectItemNumber range{&items, L"範囲", 20, 0, 80, 0.01};
  EffectItemNumber x{&items, L"X", 0, -2000, 2000, 0.1};
  EffectItemNumber y{&items, L"Y", 0, -2000, 2000, 0.1};
  EffectItemCheck keepSize{&items, L"サイズ固定", false};
};

// "方向ブラー": a blur along one direction, weighted towards the pixel.
class BlurDirectionFilter : public EffectClass<BlurDirectionFilter> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader directional;
    Media::ConstantBufferCommon constants; // offset, step, stepRatio, sampleNum
  };
  BlurDirectionFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  VideoImage directionalBlur(VideoImage image, double length, double angle, float ratio, bool keepSize);
  EffectItemNumber range{&items, L"範囲", 20, 0, 1000, 1};
  EffectItemNumber angle{&items, L"角度", 50, -3600, 3600, 0.01};
  EffectItemCheck keepSize{&items, L"サイズ固定", false};
};

// "レンズブラー": a mean under a figure of the figure list, weighted towards the bright parts, so
// that highlights take the figure's shape.
class BokehFilter : public EffectClass<BokehFilter> {
public:
  // Kernels up to this size (pixels a side) are summed texel by texel; larger ones on an image
  // reduced so that the mask stays about this size.
  static constexpr int directLimit = 79;
  struct CommonResource {
    CommonResource();
    Media::PixelShader grow, keep, reduced;
    Media::ConstantBufferCommon constants; // offset, step, ratio, sampleNum
  };
  BokehFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  // Radius r (pixels), figure `shape` of the list as the kernel; without keepSize the image grows
  // by r on every side. Radius 0 or a shape outside the list returns the image itself; none when
  // it would grow past 16384 a side.
  VideoImage lensBlur(VideoImage image, int shape, int radius, bool keepSize);
  EffectItemNumber range{&items, L"範囲", 5, 0, 1000, 1};
  EffectItemNumber light{&items, L"光の強さ", 32, 0, 60, 0.1};
  EffectItemSelect shape{&items, L"形状", 1, Resource::FigureResource::getFigureList()};
  EffectItemCheck keepSize{&items, L"サイズ固定", false};
};

// The registered prototype of a blur class, found once when a user of its routine registers;
// none when it is not registered (no device).
std::shared_ptr<EffectBase> findRegisteredPrototype(const wchar_t* name);
// The error of a routine whose prototype was not found: "default effect not found".
[[noreturn]] void throwDefaultEffectNotFound();

// The ぼかし routine held by the effects that use it: resolved at registration, shared by the
// instances made from the prototype.
class BokashiUser {
public:
  // For a user registered before "ぼかし": the blur's registration hands itself over.
  void takeBokashi(std::shared_ptr<BokashiFilter> bokashi) { bokashi_ = std::move(bokashi); }

protected:
  void resolveBokashi();
  void shareBokashi(const BokashiUser& other) { bokashi_ = other.bokashi_; }
  BokashiFilter& bokashi() const
  {
    if (!bokashi_)
      throwDefaultEffectNotFound();
    return *bokashi_;
  }

private:
  std::shared_ptr<BokashiFilter> bokashi_;
};

} // namespace Effect
