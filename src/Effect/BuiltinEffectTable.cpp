/*
 * Lists the built-in effect classes as constant data and hands that list out as a span; nothing is
 * registered here until a caller walks it. Each row pairs an order number and a Japanese display
 * name with a pointer to a small function generated for that one class. A caller goes through the
 * rows and calls the pointer with an EffectService, which then gets the class registered. That
 * function receives only the registry, so the number and the name take effect only if the caller
 * reads them from the row itself.
 */
#include "Effect/BuiltinEffectTable.h"

#include "Effect/Control/ControlEffects.h"
#include "Effect/Control/PartEffect.h"
#include "Effect/Control/SceneChange.h"
#include "Effect/EffectService.h"
#include "Effect/Filter/BasicFilters.h"
#include "Effect/Filter/BlurFilters.h"
#include "Effect/Filter/ClipFilter.h"
#include "Effect/Filter/ColorFilters.h"
#include "Effect/Filter/CompositeFilters.h"
#include "Effect/Filter/DecorationFilters.h"
#include "Effect/Filter/DistortionFilters.h"
#include "Effect/Filter/KeyFilters.h"
#include "Effect/Filter/LightFilters.h"
#include "Effect/Filter/MaskFilters.h"
#include "Effect/Filter/OverlayFilters.h"
#include "Effect/Filter/PixelFilters.h"
#include "Effect/Filter/ProcessFilters.h"
#include "Effect/Filter/ShapeClipFilters.h"
#include "Effect/Input/BufferInputs.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Input/TextInput.h"
#include "Effect/Input/WaveImageInput.h"
#include "Effect/Output/OutputEffects.h"
#include "Effect/Script/ScriptEffects.h"

namespace Effect {

namespace {

// Gives unrelated effect classes one common function signature, so that their rows fit in a single
// array. For instance, &add<MovieLoad> is an ordinary pointer to a function taking an
// EffectService&, and the class type is fixed inside it at compile time.
template <class T>
void add(EffectService& registry)
{
  registry.registerEffect<T>();
}

// The rows rise from kFirstEffectOrder (9) to 90 without a gap or a repeat. Position and number
// have to stay in step, because the header describes the row order as the registration order. The
// names are string literals, so the pointers in the rows stay valid for the whole run.
const BuiltinEffectEntry kTable[] = {
    {9, L"動画ファイル", &add<MovieLoad>},
    {10, L"画像ファイル", &add<ImageLoad>},
    {11, L"音声ファイル", &add<AudioLoad>},
    {12, L"モデルファイル", &add<ModelLoad>},
    {13, L"テキスト", &add<TextInput>},
    {14, L"図形", &add<FigureLoad>},
    {15, L"シーン", &add<SceneLoad>},
    {16, L"フレームバッファ", &add<FrameLoad>},
    {17, L"オーディオバッファ", &add<AudioBufferLoad>},
    {18, L"直前オブジェクト", &add<BeforeObjectLoad>},
    {19, L"標準描画", &add<VideoOutput>},
    {20, L"音声再生", &add<AudioOutput>},
    {21, L"映像再生", &add<MovieOutput>},
    {22, L"基本出力", &add<SimpleOutput>},
    {23, L"パーティクル出力", &add<ParticleOutput>},
    {24, L"部分フィルタ", &add<PartEffect>},
    {25, L"グループ制御", &add<GroupControl>},
    {26, L"グループ制御(音声)", &add<GroupAudioControl>},
    {27, L"カメラ制御", &add<CameraControl>},
    {28, L"時間制御(オブジェクト)", &add<TimeControl>},
    {29, L"音声波形表示", &add<WaveImageInput>},
    {30, L"色調補正", &add<ColorFilter>},
    {31, L"グラデーション", &add<GradationFilter>},
    {32, L"単色化", &add<MonochromeFilter>},
    {33, L"特定色域変換", &add<ColorChangeFilter>},
    {34, L"拡張色設定", &add<ExpandedColorFilter>},
    {35, L"クリッピング", &add<ClipFilter>},
    {36, L"斜めクリッピング", &add<LineClipFilter>},
    {37, L"扇クリッピング", &add<AngleClipFilter>},
    {38, L"マスク", &add<MaskFilter>},
    {39, L"ぼかし", &add<BokashiFilter>},
    {40, L"レンズブラー", &add<BokehFilter>},
    {41, L"放射ブラー", &add<BlurFilter>},
    {42, L"方向ブラー", &add<BlurDirectionFilter>},
    {43, L"境界ぼかし", &add<BorderBlurFilter>},
    {44, L"グロー", &add<GlowFilter>},
    {45, L"発光", &add<BloomFilter>},
    {46, L"閃光", &add<FlashFilter>},
    {47, L"拡散光", &add<DiffusionFilter>},
    {48, L"ライト", &add<LightFilter>},
    {49, L"色ずれ", &add<ColorShiftFilter>},
    {50, L"縁取り", &add<BorderFilter>},
    {51, L"枠線", &add<FrameLineFilter>},
    {52, L"ドロップシャドウ", &add<DropShadowFilter>},
    {53, L"凸エッジ", &add<BevelFilter>},
    {54, L"クロマキー", &add<ChromaKeyFilter>},
    {55, L"ルミナンスキー", &add<LuminanceKeyFilter>},
    {56, L"カラーキー", &add<ColorKeyFilter>},
    {57, L"エッジ抽出", &add<EdgeFilter>},
    {58, L"波紋", &add<RippleFilter>},
    {59, L"ラスター", &add<RasterFilter>},
    {60, L"極座標変換", &add<PolarFilter>},
    {61, L"ディスプレイスメントマップ", &add<DisplacementFilter>},
    {62, L"リサイズ", &add<ResizeFilter>},
    {63, L"画像合成", &add<ImageComposite>},
    {64, L"シャープ", &add<ShapeFilter>},
    {65, L"ノイズ除去", &add<NoiseReductionFilter>},
    {66, L"インターレース解除", &add<DeinterlaceFilter>},
    {67, L"ノイズ", &add<NoiseFilter>},
    {68, L"モザイク", &add<MosaicFilter>},
    {69, L"オフスクリーン描画", &add<TempDraw>},
    {70, L"画像ループ", &add<ImageLoop>},
    {71, L"オブジェクト分割", &add<ObjectDivide>},
    {72, L"フェード", &add<FadeFilter>},
    {73, L"ワイプ", &add<WipeFilter>},
    {74, L"シーンチェンジ", &add<SceneChange>},
    {75, L"振動", &add<QuakeFilter>},
    {76, L"スクリプト制御", &add<ScriptEdit>},
    {77, L"並行光源(カメラ制御)", &add<CameraLight>},
    {78, L"環境光(カメラ制御)", &add<CameraLightAmbient>},
    {79, L"ライトブルーム(カメラ制御)", &add<CameraLightBloom>},
    {80, L"材質設定(カメラ制御)", &add<MaterialSetting>},
    {81, L"カメラ制御オプション", &add<CameraOption>},
    {82, L"座標", &add<BasicMove>},
    {83, L"拡大率", &add<BasicScale>},
    {84, L"透明度", &add<BasicAlpha>},
    {85, L"回転", &add<BasicAngle>},
    {86, L"領域拡張", &add<BasicExpand>},
    {87, L"反転", &add<BasicInvert>},
    {88, L"音量フェード", &add<AudioFadeFilter>},
    {89, L"モノラル化", &add<AudioMonoFilter>},
    {90, L"音量調整", &add<AudioVolume>},
};

} // namespace

// The span points straight at kTable, which has static lifetime, so a caller may keep it. Its
// length comes from the array type and follows added rows by itself.
std::span<const BuiltinEffectEntry> builtinEffectTable() { return kTable; }

} // namespace Effect
