#pragma once
// "シーンチェンジ": hands the picture over from what the layers before it showed just before it
// started (the before image) to what they show now (the frame so far), by one of the built-in
// transitions or by a mask of the transition list (a wipe).
#include <functional>
#include <memory>
#include <vector>

#include "Effect/EffectClass.h"
#include "Effect/Filter/BlurFilters.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemSelect.h"
#include "Effect/Output/OutputShaderEffect.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/PixelShader.h"
#include "Resource/TransitionResource.h"

namespace Media {
class RenderBuffer;
}

namespace Effect {

class SceneChange : public EffectClass<SceneChange>, public OutputShaderEffect, public BokashiUser {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader slice, offset, randomLine;
    Media::ConstantBufferCommon constants; // 16 bytes, as the pass's shader reads them
    // The circle wipe drawn from its ellipse (centre, half axes, the blur's box widths).
    Media::PixelShader ellipse;
    Media::ConstantBufferCommon ellipseConstants; // 32 bytes
  };

  // What one frame of a transition works with. `before` is this frame's copy of the before image;
  // `frame` holds the after image on entry and the result on return.
  struct SceneChangeParams {
    SceneChange* effect = nullptr;
    CommonResource* resource = nullptr;
    VideoImage before;
    Media::RenderBuffer* frame = nullptr;
    float progress = 0;
    int angle = 0, divide = 5, blur = 2;
    bool vertical = false, reverse = false, keepAspect = true;
  };

  // One built-in transition: its name, its drawing and which items it uses (the flag bits).
  struct SceneChangeDefine {
    const wchar_t* name;
    std::function<void(SceneChangeParams&, const SceneChangeDefine&)> function;
    int flags;
  };
  enum Flag { Reverse = 1, Angle = 2, Divide = 4, Blur = 8, KeepAspect = 16, Vertical = 32 };
  static constexpr int kMaskFlags = Reverse | KeepAspect;

  // The 13 built-in transitions, in option order.
  static const std::vector<SceneChangeDefine>& defines();
  // The built-in transitions as values 0 to 12, then the transition masks from 13 on.
  static const std::shared_ptr<const EffectItemSelect::SharedList>& kindList();
  // The flag bits of a kind (the masks' for every value past the table).
  static int flagsOf(int kind);
  // Progress from 0 to 1 over the object: (time - start) / (end - start), over 1 frame when the
  // object is shorter than 3 frames.
  static float progressAt(double time, int startFrame, int endFrame);
  // The before image of the context's object into its pre-input buffer: the layers before it at
  // the frame before its start (the walking thread).
  static void renderBeforeImage(Render::ObjectContext& context);
  // That image for this frame (the buffer's own texture where it can be handed over, else a
  // copy); none, with its WARN line at the place, when the buffer is missing or does not fit the
  // frame.
  static VideoImage takeBeforeImage(Render::ObjectContext& context, const char* place);

  SceneChange();
  void onRegistered() override;
  void shareResource(EffectBase& prototype) override;
  bool itemEvent(EffectEvent& event) override;
  void updateItemVisibility() override;
  void preInputVideo(Render::ObjectContext& context) override;
  void controlVideo(Render::ObjectContext& context) override;

  // The wipe with mask k of the transition list.
  void wipe(SceneChangeParams& params, int mask);
  // The circle wipe worked out per pixel: before over the frame by the coverage of the ellipse
  // blurred by `blur` pixels (or the inverse coverage with `reverse`), what the painted mask gives
  // within a few hundredths at its edge.
  static void drawEllipseWipe(CommonResource& resource, Media::RenderBuffer& frame, Media::ResourceBuffer& before,
                              const Resource::TransitionEllipse& ellipse, int blur, bool reverse);

  EffectItemSelect kind{&items, L"種類", 0, kindList()};
  EffectItemNumber angle{&items, L"角度", 0, 0, 360, 1};
  EffectItemNumber divide{&items, L"分割数", 5, 2, 1000, 1};
  EffectItemNumber blur{&items, L"ぼかし", 2, 0, 100, 1};
  EffectItemCheck vertical{&items, L"縦方向", false};
  EffectItemCheck reverse{&items, L"反転", false};
  EffectItemCheck keepAspect{&items, L"縦横比固定", true};

  // The radial blur of the registered "放射ブラー" (throws "default effect not found" without it).
  BlurFilter& radial() const;
  // The blur of the registered "ぼかし" (the same without it).
  BokashiFilter& bokashiRoutine() const { return bokashi(); }

private:
  std::shared_ptr<BlurFilter> radial_;
};

} // namespace Effect
