#pragma once
// The output effects: the drawing outputs "標準描画" and "映像再生", the particle output, the
// simple 2-D output and the audio output, with the process-wide blend-mode list.
#include "Effect/Control/AnchorEffects.h"
#include "Effect/EffectClass.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemGroupLabel.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Effect/Item/EffectItemSelect.h"
#include "Effect/Output/AudioGain.h"
#include "Effect/Output/OutputShaderEffect.h"
#include "Media/Gpu/ConstantBufferCommon.h"

namespace Media {
class VertexList;
}

namespace Effect {

// "通常", "加算", ... "差分" (values 0 to 12); their names are file keys.
const EffectItemSelect::SharedList& blendModeList();

// The audio items of "映像再生" and "音声再生".
class OutputAudioEffect {
public:
  explicit OutputAudioEffect(ItemList& items);

  // The pair an object is mixed with: the context's pair (already through the object's audio
  // filters) times volume and balance of the items, then the governing group audio control's
  // pair and the layer's pair, each when there is one.
  static AudioGain calcGain(AudioGain context, double volume, double balance, const AudioGain* group,
                            const AudioGain* layer);
  // Adds left x source channel 0 to mix channel 0 and right x source channel 1 to mix channel 1
  // over the shorter length; a mono source feeds both from its one channel, a mono mix takes
  // both additions. Nothing is clamped; mix samples past the common length stay as they are.
  static void mixInto(Media::AudioBuffer& mix, const Media::AudioBuffer& source, AudioGain gain);
  // Mixes the object's samples into the context's target with the items read at its frame.
  void mixAudio(Render::AudioObjectContext& context, const Media::AudioBuffer& samples) const;
  EffectItemGroupLabel audioLabel;
  EffectItemNumber volume;
  EffectItemNumber balance;
};

// The drawing items shared by "標準描画" and "映像再生".
class BasicOutput : public MoveEffect, public OutputShaderEffect {
public:
  // Shared GPU resource of the drawing outputs: one 160-byte constant buffer, made once on the
  // prototype of each of the two outputs and shared by its instances.
  struct CommonResource {
    CommonResource();
    Media::ConstantBufferCommon constantBuffer;
  };

  BasicOutput(const wchar_t* displayName, MediaType media);

  // The context's view with the drawing items added at the context's frame.
  void getOutputView(OutputView& view, Render::ObjectContext& context) override;
  // Placed pixel-exactly when an off-screen drawing filter has drawn the object already, else
  // drawn with the view.
  void outputVideo(Render::ObjectContext& context, VideoImage image) override;
  bool outputReadsImageOnly() const override { return true; }
  std::optional<std::array<std::int32_t, 4>> outputSeenPart(Render::ObjectContext& context, std::uint32_t width,
                                                            std::uint32_t height) override;

  EffectItemGroupLabel drawLabel{&items, L"描画"};
  EffectItemNumber x{&items, L"X", 0, -100000, 100000, 0.01};
  EffectItemNumber y{&items, L"Y", 0, -100000, 100000, 0.01};
  EffectItemNumber z{&items, L"Z", 0, -100000, 100000, 0.01};
  EffectItemNumberGroup position{&items, L"Group", {&x, &y, &z}};
  EffectItemNumber centerX{&items, L"中心X", 0, -5000, 5000, 0.01};
  EffectItemNumber centerY{&items, L"中心Y", 0, -5000, 5000, 0.01};
  EffectItemNumber centerZ{&items, L"中心Z", 0, -5000, 5000, 0.01};
  EffectItemNumber rotationX{&items, L"X軸回転", 0, -3600, 3600, 0.01};
  EffectItemNumber rotationY{&items, L"Y軸回転", 0, -3600, 3600, 0.01};
  EffectItemNumber rotationZ{&items, L"Z軸回転", 0, -3600, 3600, 0.01};
  EffectItemNumber scale{&items, L"拡大率", 100, 0, 10000, 0.001};
  EffectItemNumber aspect{&items, L"縦横比", 0, -100, 100, 0.001};
  EffectItemNumber alpha{&items, L"透明度", 0, 0, 100, 0.01};
  EffectItemSelect blend{&items, L"合成モード", 0, blendModeList()};
};

class VideoOutput : public EffectClass<VideoOutput, BasicOutput> {
public:
  VideoOutput();
};

class MovieOutput : public EffectClass<MovieOutput, BasicOutput>, public OutputAudioEffect {
public:
  MovieOutput();
  void outputAudio(Render::AudioObjectContext& context, AudioSamples samples) override;
};

class AudioOutput : public EffectClass<AudioOutput>, public OutputAudioEffect {
public:
  AudioOutput();
  void outputAudio(Render::AudioObjectContext& context, AudioSamples samples) override;
};

// "パーティクル出力": copies of the image emitted at a rate from the emitter, each computed in
// closed form from its emission time and its own random sequence, drawn as one vertex list.
class ParticleOutput : public EffectClass<ParticleOutput, MoveEffect>, public OutputShaderEffect {
public:
  // At most this many of the newest particles are visited per frame.
  static constexpr int kParticleLimit = 10000;

  ParticleOutput();
  // The context's view moved by X, Y and Z, with the blend mode; a transparency at emission makes
  // the object translucent for the camera's sort.
  void getOutputView(OutputView& view, Render::ObjectContext& context) override;
  void outputVideo(Render::ObjectContext& context, VideoImage image) override;
  // Appends particle k (emitted at frame `emission`, `age` seconds old) to `list` when it lives:
  // `base` transformed by its placement, its alpha times the particle's. False when it is dead.
  bool simulateParticle(const Render::ObjectContext& context, const Media::VertexList& base, Media::VertexList& list,
                        std::int64_t k, double emission, double age) const;
  // The random numbers of particle k of an object on `layer` starting at `startFrame`, in draw order.
  class Random {
  public:
    Random(int layer, int startFrame, std::int64_t k);
    float next();

  private:
    std::uint64_t h_;
  };
  // The figure input "図形", when it is registered.
  EffectDefine* getDefaultInput() override;

  EffectItemGroupLabel label{&items, L"パーティクル"};
  EffectItemNumber x{&items, L"X", 0, -100000, 100000, 0.01};
  EffectItemNumber y{&items, L"Y", 0, -100000, 100000, 0.01};
  EffectItemNumber z{&items, L"Z", 0, -100000, 100000, 0.01};
  EffectItemNumberGroup position{&items, L"Group", {&x, &y, &z}};
  EffectItemNumber rate{&items, L"出力頻度", 20, 0, 500, 0.1};
  EffectItemNumber speed{&items, L"出力速度", 400, 0, 20000, 0.1};
  EffectItemNumber acceleration{&items, L"加速度", 0, -20000, 20000, 0.1};
  EffectItemNumber direction{&items, L"出力方向", 0, -3600, 3600, 0.01};
  EffectItemNumber spread{&items, L"拡散角度", 30, 0, 360, 0.01};
  EffectItemNumber transparency{&items, L"透過率", 0, 0, 100, 0.01};
  EffectItemNumber transparencySpeed{&items, L"透過速度", 0, -200, 200, 0.01};
  EffectItemNumber scale{&items, L"拡大率", 100, 0, 10000, 0.001};
  EffectItemNumber scaleSpeed{&items, L"拡大速度", 0, -1000, 1000, 0.001};
  EffectItemNumber angle{&items, L"回転角", 0, -3600, 3600, 0.01};
  EffectItemNumber angleSpeed{&items, L"回転速度", 0, -10, 10, 0.01};
  EffectItemNumber gravity{&items, L"重力", 0, -2000, 2000, 0.01};
  EffectItemNumber lifetime{&items, L"生存時間", 0, 0, 600, 0.1};
  EffectItemSelect blend{&items, L"合成モード", 0, blendModeList()};
  EffectItemCheck randomOrigin{&items, L"移動範囲の座標からランダムに出力", false};
  EffectItemCheck directionAlongPath{&items, L"出力方向の基準を移動方向にする", false};
  EffectItemCheck angleAlongPath{&items, L"回転角の基準を移動方向にする", false};
  EffectItemCheck randomRotation3D{&items, L"3Dランダム回転", false};
};

// "基本出力": placed pixel by pixel while it is neither scaled nor turned.
class SimpleOutput : public EffectClass<SimpleOutput>, public OutputShaderEffect {
public:
  SimpleOutput();
  void getOutputView(OutputView& view, Render::ObjectContext& context) override;
  void outputVideo(Render::ObjectContext& context, VideoImage image) override;
  bool outputReadsImageOnly() const override { return true; }
  std::optional<std::array<std::int32_t, 4>> outputSeenPart(Render::ObjectContext& context, std::uint32_t width,
                                                            std::uint32_t height) override;

  EffectItemGroupLabel drawLabel{&items, L"描画"};
  EffectItemNumber x{&items, L"X", 0, -10000, 10000, 1};
  EffectItemNumber y{&items, L"Y", 0, -10000, 10000, 1};
  EffectItemNumberGroup position{&items, L"Group", {&x, &y}};
  EffectItemNumber scale{&items, L"拡大率", 100, 0, 10000, 0.001};
  EffectItemNumber alpha{&items, L"透明度", 0, 0, 100, 0.01};
  EffectItemSelect blend{&items, L"合成モード", 0, blendModeList()};

private:
  // Placed pixel by pixel at its base position moved by its own (whole) X and Y.
  bool placedDirectly(const Render::ObjectContext& context);
  void placeDirectly(OutputView& base, const Render::ObjectContext& context);
};

} // namespace Effect
