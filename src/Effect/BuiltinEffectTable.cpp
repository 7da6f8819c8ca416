#include "Effect/BuiltinEffectTable.h"

#include "Effect/BasicFilters.h"
#include "Effect/ControlEffects.h"
#include "Effect/EffectService.h"
#include "Effect/MediaInputs.h"
#include "Effect/OutputEffects.h"

namespace Effect {

namespace {

template <class T>
void add(EffectService& registry)
{
  registry.registerEffect<T>();
}

const BuiltinEffectEntry kTable[] = {
    {9, L"動画ファイル", &add<MovieLoad>},
    {10, L"画像ファイル", &add<ImageLoad>},
    {11, L"音声ファイル", &add<AudioLoad>},
    {12, L"モデルファイル", &add<ModelLoad>},
    {14, L"図形", &add<FigureLoad>},
    {15, L"シーン", &add<SceneLoad>},
    {19, L"標準描画", &add<VideoOutput>},
    {20, L"音声再生", &add<AudioOutput>},
    {21, L"映像再生", &add<MovieOutput>},
    {22, L"基本出力", &add<SimpleOutput>},
    {23, L"パーティクル出力", &add<ParticleOutput>},
    {25, L"グループ制御", &add<GroupControl>},
    {26, L"グループ制御(音声)", &add<GroupAudioControl>},
    {27, L"カメラ制御", &add<CameraControl>},
    {28, L"時間制御(オブジェクト)", &add<TimeControl>},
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

std::span<const BuiltinEffectEntry> builtinEffectTable() { return kTable; }

} // namespace Effect
