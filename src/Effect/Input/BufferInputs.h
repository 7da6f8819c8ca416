#pragma once
// The inputs that take what the frame holds so far: the composed picture (フレームバッファ), the
// image of the media object drawn just before (直前オブジェクト) and the mixed sound
// (オーディオバッファ). They read and change state of the frame being composed, in the order the
// render section queues its objects.
#include "Effect/EffectClass.h"
#include "Effect/Item/EffectItemCheck.h"

namespace Effect {

class FrameLoad : public EffectClass<FrameLoad> {
public:
  FrameLoad();
  // A copy of the composition target (opaque unless the alpha is kept); the target is then
  // cleared when asked, so later objects start on an empty frame.
  VideoImage inputVideo(Render::ObjectContext& context) override;

  EffectItemCheck keepAlpha{&items, L"アルファチャンネルを維持", true};
  EffectItemCheck clearFrame{&items, L"フレームバッファをクリア", false};
};

class BeforeObjectLoad : public EffectClass<BeforeObjectLoad> {
public:
  BeforeObjectLoad();
  // Takes over the worker's image of the last media object drawn in this frame; none at the
  // start of a frame or after a control.
  VideoImage inputVideo(Render::ObjectContext& context) override;
};

class AudioBufferLoad : public EffectClass<AudioBufferLoad> {
public:
  AudioBufferLoad();
  // A copy of the frame's mix so far; with clearing on the mix is then silenced, so the sound is
  // heard only through this object.
  AudioSamples inputAudio(Render::AudioObjectContext& context) override;

  EffectItemCheck clearBuffer{&items, L"オーディオバッファをクリア", true};
};

} // namespace Effect
