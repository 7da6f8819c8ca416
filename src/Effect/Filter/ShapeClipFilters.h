#pragma once
// "斜めクリッピング" and "扇クリッピング": clips along a line or a fan around a centre that a
// handle on the preview places.
#include "Effect/Control/AnchorEffects.h"
#include "Effect/EffectClass.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/PixelShader.h"

namespace Effect {

// Both clip in place: the image is multiplied by a coverage drawn with blend 8, and every soft
// edge is blur + 1 pixels wide.
class LineClipFilter : public EffectClass<LineClipFilter, MoveXYAnchorEffect> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader half, band;
    Media::ConstantBufferCommon constants;
  };
  struct Constants {
    float offset[2], direction[2];
    float length, range;
    float pad[2];
  };

  LineClipFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  // Installs the transition masks' horizontal and vertical clip with this prototype.
  void onRegistered() override;
  // Keeps the side of the line through the centre (pixels from the image centre, y down) that the
  // angle (degrees; 0 keeps the upper side) points to, or with a width a band along the line (a
  // negative width removes the band).
  void applyClip(Media::ResourceBuffer& image, float angle, int width, float centerX, float centerY, int blur);
  EffectItemNumber centerX{&items, L"中心X", 0, -5000, 5000, 0.1};
  EffectItemNumber centerY{&items, L"中心Y", 0, -5000, 5000, 0.1};
  EffectItemNumberGroup center{&items, L"Group", {&centerX, &centerY}};
  EffectItemNumber angle{&items, L"角度", 0, -3600, 3600, 0.01};
  EffectItemNumber blur{&items, L"ぼかし", 1, 0, 2000, 1};
  EffectItemNumber width{&items, L"幅", 0, -2000, 2000, 1};
};

class AngleClipFilter : public EffectClass<AngleClipFilter, MoveXYAnchorEffect> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader narrow, wide; // range below 180, and from 180 on
    Media::ConstantBufferCommon constants;
  };
  struct Constants {
    float offset[2], directionS[2], directionE[2], directionL[2];
    float range, limit;
    float pad[2];
  };

  AngleClipFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  // Installs the transition masks' clock clip with this prototype.
  void onRegistered() override;
  // Removes the wedge of the range angle (degrees) that starts at the base angle (0: the ray to the
  // left of the centre, turning clockwise on screen); centred on the base angle with the flag. A
  // range of 0 leaves the image, 360 or more clears it.
  void applyClip(Media::ResourceBuffer& image, float baseAngle, float rangeAngle, float centerX, float centerY,
                 int blur, bool centerOnBase);
  EffectItemNumber centerX{&items, L"中心X", 0, -5000, 5000, 0.1};
  EffectItemNumber centerY{&items, L"中心Y", 0, -5000, 5000, 0.1};
  EffectItemNumberGroup center{&items, L"Group", {&centerX, &centerY}};
  EffectItemNumber baseAngle{&items, L"基準角", 0, -3600, 3600, 0.01};
  EffectItemNumber rangeAngle{&items, L"範囲角", 90, -360, 360, 0.01};
  EffectItemNumber blur{&items, L"ぼかし", 1, 0, 2000, 1};
  EffectItemCheck centered{&items, L"基準角を中央にする", false};
};

} // namespace Effect
