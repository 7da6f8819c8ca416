#pragma once
// The control effects that govern the layers below them (groups, the camera, time) and the camera
// filters that tune how objects look under a camera (lights, material, orientation).
#include <array>
#include <cstdint>
#include <optional>

#include "Effect/Control/AnchorEffects.h"
#include "Effect/Control/CameraRecord.h"
#include "Effect/Control/GroupAudioGain.h"
#include "Effect/Control/GroupControlLink.h"
#include "Effect/EffectClass.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemInteger.h"
#include "Effect/Item/EffectItemLayerObject.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Effect/Item/EffectItemSelect.h"
#include "Effect/Output/AudioGain.h"
#include "Effect/Output/OutputShaderEffect.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/Matrix.h"
#include "Media/Gpu/PixelShader.h"

namespace Media {
class RenderBuffer;
class ResourceBuffer;
} // namespace Media
namespace Render {
struct BloomRecord;
struct CameraMatrices;
struct GroupMatrices;
struct LightRecord;
} // namespace Render

namespace Effect {

// "グループ制御": one 3-D placement (and, without a camera, one perspective) for the objects of
// the following layers. It computes its matrices on the walking thread, where the render section
// takes them for the governed objects.
class GroupControl : public EffectClass<GroupControl, MoveEffect>, public GroupControlLink {
public:
  GroupControl();
  int getLayerRange() override { return layers.value; }
  void preInputVideo(Render::ObjectContext& context) override;
  void controlVideo(Render::ObjectContext& context) override;
  // The context's view moved by X, Y and Z (for its handles).
  void getOutputView(OutputView& view, Render::ObjectContext& context) override;

  // The matrices of the group at the context's frame; `outer` is the enclosing group's (or none).
  Render::GroupMatrices calcMatrices(const Render::ObjectContext& context, const Render::GroupMatrices* outer,
                                     float width, float height) const;
  // Scale exactly 100 and Z and the three rotations exactly 0 (a NaN is not flat).
  bool isFlat(const Render::ObjectContext& context) const;

  EffectItemNumber x{&items, L"X", 0, -100000, 100000, 0.01};
  EffectItemNumber y{&items, L"Y", 0, -100000, 100000, 0.01};
  EffectItemNumber z{&items, L"Z", 0, -100000, 100000, 0.01};
  EffectItemNumberGroup position{&items, L"Group", {&x, &y, &z}};
  EffectItemNumber rotationX{&items, L"X軸回転", 0, -3600, 3600, 0.01};
  EffectItemNumber rotationY{&items, L"Y軸回転", 0, -3600, 3600, 0.01};
  EffectItemNumber rotationZ{&items, L"Z軸回転", 0, -3600, 3600, 0.01};
  EffectItemNumber scale{&items, L"拡大率", 100, 0, 10000, 0.001};
  EffectItemLayerRange layers{&items, L"対象レイヤー数", 0, 0, 1000};
};

// "グループ制御(音声)": one volume and balance for the sound of the following layers.
class GroupAudioControl : public EffectClass<GroupAudioControl>, public GroupControlLink, public GroupAudioGain {
public:
  GroupAudioControl();
  int getLayerRange() override { return layers.value; }
  void controlAudio(Render::AudioObjectContext& context) override;
  // The pair for volume and balance, times the enclosing control's pair when there is one.
  static AudioGain calcGain(double volume, double balance, const AudioGain* outer);

  EffectItemNumber volume{&items, L"音量", 100, 0, 1000, 0.01};
  EffectItemNumber balance{&items, L"左右", 0, -100, 100, 0.01};
  EffectItemLayerRange layers{&items, L"対象レイヤー数", 0, 0, 1000};
};

// "カメラ制御": puts the objects of the following layers into one 3-D scene seen through a camera.
// Opening (the walking thread): the camera's matrices for the governed objects; its jobs clear
// the frame's depth at the opening and composite the translucent layer at the closing.
class CameraControl : public EffectClass<CameraControl, MoveEffect>,
                      public OutputShaderEffect,
                      public CameraTargetMark {
public:
  using Record = CameraRecord;
  struct CommonResource {
    CommonResource();
    Media::PixelShader guide; // a guide line where no opaque object lies in front of it
  };

  CameraControl();
  int getLayerRange() override { return layers.value; }
  void preInputVideo(Render::ObjectContext& context) override;
  void controlVideo(Render::ObjectContext& context) override;
  void getOutputView(OutputView& view, Render::ObjectContext& context) override;
  // At the closing: the camera handle (orbit, pan, dolly), the view-mode icon in the first camera,
  // the target marker of the focused camera and, in the editing view, the position handles.
  void addAnchors(Render::ObjectContext& context, const EffectRef& self, int width, int height) override;
  bool anchorEvent(Anchor::AnchorDrag& drag) override;
  // Whether a camera drag may write the items at the handle's section point (or all points).
  bool canEditAt(const Edit::Object& object, int id) const;

  static constexpr int kViewModeIconId = 200000001;

  // The target point: the target items plus the camera's own eye when the target layer is the
  // camera's own (a constant), else plus the aimed object's position.
  Media::Float4 getTarget(const Render::ObjectContext& context) const;
  // The camera's own record at the context's frame for a frame of that height.
  Record calcRecord(const Render::ObjectContext& context, float height) const;
  // Look-to of eye, direction and up, then the roll; a target equal to the eye looks along +z.
  static Media::Float4x4 calcViewMatrix(const Record& record);
  // The view, the projection with the record's focal length and both multiplied.
  static Render::CameraMatrices calcMatrices(const Record& record, float width, float height);
  // Unit vectors from the image-plane corners (top left, top right, bottom right, bottom left) to
  // the eye, in world space.
  static void calcCornerRays(const Render::CameraMatrices& camera, float width, float height, Media::Float4 rays[4]);
  // The editor's guides of a preview frame, at the closing: the grid on the plane y = 0 when
  // "CameraGrid" is on, the axes through the marked target point (the focused camera's target or
  // the focused object's position) and, in the editing view, the camera itself (its image plane,
  // the lines to its eye and target, its translucent viewing pyramid).
  void drawGuides(Render::ObjectContext& context, Media::RenderBuffer& frame);

  EffectItemNumber x{&items, L"X", 0, -100000, 100000, 0.01};
  EffectItemNumber y{&items, L"Y", 0, -100000, 100000, 0.01};
  EffectItemNumber z{&items, L"Z", -1024, -100000, 100000, 0.01};
  EffectItemNumberGroup position{&items, L"Group", {&x, &y, &z}};
  EffectItemNumber targetX{&items, L"目標X", 0, -100000, 100000, 0.01};
  EffectItemNumber targetY{&items, L"目標Y", 0, -100000, 100000, 0.01};
  EffectItemNumber targetZ{&items, L"目標Z", 0, -100000, 100000, 0.01};
  EffectItemNumberGroup targetPosition{&items, L"Group2", {&targetX, &targetY, &targetZ}};
  EffectItemLayerObject targetLayer{&items, 0, 0, 1000, 1};
  EffectItemNumber tilt{&items, L"傾き", 0, -3600, 3600, 0.01};
  EffectItemNumber fieldOfView{&items, L"視野角", 0, 0, 120, 0.01};
  EffectItemLayerRange layers{&items, L"対象レイヤー数", 0, 0, 1000};
};

// "並行光源(カメラ制御)": a directional light with optional shadows.
class CameraLight : public EffectClass<CameraLight> {
public:
  CameraLight();
  // The record the camera takes when it opens, at the context's frame.
  Render::LightRecord makeRecord(const Render::ObjectContext& context) const;
  void updateItemVisibility() override;
  bool itemEvent(EffectEvent& event) override;

  EffectItemNumber latitude{&items, L"緯度", 0, -3600, 3600, 0.01};
  EffectItemNumber longitude{&items, L"経度", 0, -3600, 3600, 0.01};
  EffectItemNumber tilt{&items, L"傾き", 0, -3600, 3600, 0.01};
  EffectItemNumber brightness{&items, L"明るさ", 50, 0, 200, 0.01};
  EffectItemColor color{&items, L"色", 255, 255, 255};
  EffectItemCheck shadow{&items, L"影を付ける", true};
  EffectItemInteger shadowRange{&items, L"影の範囲", 20000, 1000, 100000};
};

// "環境光(カメラ制御)": ambient light.
class CameraLightAmbient : public EffectClass<CameraLightAmbient> {
public:
  CameraLightAmbient();
  Render::LightRecord makeRecord(const Render::ObjectContext& context) const;

  EffectItemNumber brightness{&items, L"明るさ", 50, 0, 200, 0.01};
  EffectItemColor color{&items, L"色", 255, 255, 255};
};

// "ライトブルーム(カメラ制御)": bloom of the bright areas.
class CameraLightBloom : public EffectClass<CameraLightBloom> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader boxX, boxY;         // the mean of a row or a column, outside counting as 0
    Media::PixelShader brightChanged;      // the bright part where the frame differs from a base
    Media::ConstantBufferCommon constants; // range, divive
  };
  CameraLightBloom();
  // Strength and spread at the context's frame (the camera adds the effect to the record).
  Render::BloomRecord makeRecord(const Render::ObjectContext& context) const;
  // The glow of the frame's parts brighter than 1 added to it; strength x 0.01, spread in pixels.
  // With a base, only the pixels where the frame differs from it give light. With `reach`
  // ({x0, y0, x1, y1}) none outside it does, and only what the blurs carry it to is drawn.
  void applyBloom(Media::RenderBuffer& frame, float strength, int spread, Media::ResourceBuffer* base = nullptr,
                  std::optional<std::array<std::int32_t, 4>> reach = std::nullopt) const;
  // One vertical and one horizontal box of the radius over `source`, through `scratch`. With
  // `reach` ({x0, y0, x1, y1}: both images are transparent +0 outside it) only the pixels the
  // boxes carry that part to are drawn, and `reach` grows by the radius.
  void blur(Media::ResourceBuffer& source, Media::ResourceBuffer& scratch, int radius,
            std::array<std::int32_t, 4>* reach = nullptr) const;

  EffectItemNumber strength{&items, L"強さ", 100, 0, 500, 0.1};
  EffectItemNumber spread{&items, L"拡散", 400, 0, 2000, 1};
};

// "時間制御(オブジェクト)": renders the following layers at a frame computed from its items.
class TimeControl : public EffectClass<TimeControl> {
public:
  TimeControl();
  int getLayerRange() override { return layers.value; }
  // "位置" plays the governed layers at normal speed from their start.
  void onRegistered() override;
  void preInputVideo(Render::ObjectContext& context) override;
  void preInputAudio(Render::AudioObjectContext& context) override;

  // The mapped time for frame F of the control object (hold h = 1 for sound); the context is
  // positioned on the control object.
  double mapTime(const Render::ObjectContext& context, int frame, int hold) const;
  // The frame of a mapped time: its own arithmetic may put an integer time just below the integer.
  static int frameOfTime(double time);

  EffectItemNumber position{&items, L"位置", 0, 0, 100, 0.001};
  EffectItemInteger repeat{&items, L"繰り返し", 1, 1, 100};
  EffectItemInteger hold{&items, L"コマ落ち", 1, 1, 100};
  EffectItemLayerRange layers{&items, L"対象レイヤー数", 0, 0, 1000};
};

// "材質設定(カメラ制御)": the gloss of the object under the camera's lights.
class MaterialSetting : public EffectClass<MaterialSetting> {
public:
  MaterialSetting();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;

  EffectItemNumber gloss{&items, L"光沢度", 70, 0, 100, 1};
};

// "カメラ制御オプション": how the object faces the camera and whether its back is shown.
class CameraOption : public EffectClass<CameraOption> {
public:
  CameraOption();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;

  // 0 "標準", 3 "カメラの方を向く".
  static const EffectItemSelect::SharedList& orientationList();

  EffectItemSelect orientation{&items, L"オブジェクトの向き", 0, orientationList()};
  EffectItemCheck hideBackFace{&items, L"裏面を表示しない", false};
};

} // namespace Effect
