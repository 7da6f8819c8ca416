#pragma once
// Filters that lay something over or around the object, or draw it elsewhere first: 画像合成,
// 枠線, ワイプ and オフスクリーン描画.
#include "Effect/Control/AnchorEffects.h"
#include "Effect/EffectClass.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemMediaFile.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Effect/Item/EffectItemSelect.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/PixelShader.h"

namespace Effect {

// A picture, a movie frame or a scene laid over the object, scaled and placed, by one of five
// modes.
class ImageComposite : public EffectClass<ImageComposite, MoveXYAnchorEffect> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader composite;
    Media::ConstantBufferCommon constants; // scale, offset, type
  };
  static const EffectItemSelect::SharedList& modeList();
  ImageComposite();
  void preInputVideo(Render::ObjectContext& context) override;
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  bool acceptsDroppedFile(const std::wstring& path) override;
  // ループ再生 means something only for a movie or a scene.
  void updateItemVisibility() override;
  bool itemEvent(EffectEvent& event) override;
  EffectItemNumber x{&items, L"X", 0, -5000, 5000, 0.1};
  EffectItemNumber y{&items, L"Y", 0, -5000, 5000, 0.1};
  EffectItemNumberGroup position{&items, L"Group", {&x, &y}};
  EffectItemNumber zoom{&items, L"拡大率", 100, 0, 800, 0.01};
  EffectItemSelect mode{&items, L"合成モード", 2, modeList()};
  EffectItemMediaFile picture{&items, L"画像"};
  EffectItemCheck tile{&items, L"ループ画像", true};
  EffectItemCheck loopPlay{&items, L"ループ再生", true};
};

// A frame of a colour or a pattern round the object, with round corners, a gap or an overlap.
class FrameLineFilter : public EffectClass<FrameLineFilter> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader plain, pattern;
    Media::ConstantBufferCommon constants; // color, center, offset, dist, radius, len
  };
  FrameLineFilter();
  void preInputVideo(Render::ObjectContext& context) override;
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  bool acceptsDroppedFile(const std::wstring& path) override;
  EffectItemNumber x{&items, L"X", 0, -1000, 1000, 1};
  EffectItemNumber y{&items, L"Y", 0, -1000, 1000, 1};
  EffectItemNumber size{&items, L"サイズ", 10, 0, 1000, 1};
  EffectItemNumber roundness{&items, L"丸み", 0, 0, 1000, 1};
  EffectItemColor color{&items, L"枠色", 255, 255, 255};
  EffectItemMediaFile patternImage{&items, L"パターン画像"};
};

// Wipes the object in and out with a mask of the transition list that grows with the fade.
class WipeFilter : public EffectClass<WipeFilter> {
public:
  WipeFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber fadeIn{&items, L"イン", 0.5, 0, 10, 0.01};
  EffectItemNumber fadeOut{&items, L"アウト", 0.5, 0, 10, 0.01};
  EffectItemNumber blur{&items, L"ぼかし", 2, 0, 100, 1};
  EffectItemSelect kind; // over the transition list (made in the constructor, in this place)
  EffectItemCheck keepAspect{&items, L"縦横比固定", true};
  EffectItemCheck invertIn{&items, L"反転(イン)", false};
  EffectItemCheck invertOut{&items, L"反転(アウト)", false};
};

// Draws the object placed into a frame-sized image, so that later filters work on the screen;
// the output then draws that image as it is.
class TempDraw : public EffectClass<TempDraw> {
public:
  TempDraw();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
};

} // namespace Effect
