#pragma once
// The built-in effects the render code treats specially, recognised by their display names.
#include <cwchar>

#include "Effect/EffectBase.h"

namespace Render {

inline constexpr const wchar_t* kGroupControl = L"グループ制御";
inline constexpr const wchar_t* kGroupAudioControl = L"グループ制御(音声)";
inline constexpr const wchar_t* kCameraControl = L"カメラ制御";
inline constexpr const wchar_t* kTimeControl = L"時間制御(オブジェクト)";
inline constexpr const wchar_t* kPartialFilter = L"部分フィルタ";
inline constexpr const wchar_t* kSceneChange = L"シーンチェンジ";
inline constexpr const wchar_t* kExtendedColor = L"拡張色設定";
inline constexpr const wchar_t* kSimpleOutput = L"基本出力";

inline bool isEffect(const Effect::EffectBase& effect, const wchar_t* name)
{
  return effect.displayName == name || std::wcscmp(effect.displayName, name) == 0;
}

} // namespace Render
