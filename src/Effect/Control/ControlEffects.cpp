/*
 * Sets up the control effects and camera filters: each constructor hands its name, type and media
 * to EffectClass and picks its category. The group and the camera also point positionGroup at
 * their X, Y and Z, which is how the shared handle code finds the items it moves. The light and
 * the time control then adjust their items later, in itemEvent and onRegistered.
 */
#include "Effect/Control/ControlEffects.h"

#include <mutex>
#include <set>
#include <string>

#include "Effect/EffectService.h"
#include "Effect/Item/EffectEvent.h"
#include "Effect/Movement/MovementDefine.h"
#include "Translate/TranslateService.h"

namespace Effect {

namespace {

constexpr const wchar_t* kObjectControl = L"オブジェクト制御";
constexpr const wchar_t* kCameraCategory = L"カメラ制御";

// The zero text of "視野角" in the language active when the camera was made. The texts live for
// the process (items and their copies keep a pointer to them).
const wchar_t* translatedDefaultText()
{
  static std::mutex mutex;
  static std::set<std::wstring> texts;
  const std::wstring text = Translate::TranslateService::translate(Translate::TableType::Effect, L"既定値");
  std::lock_guard<std::mutex> lock(mutex);
  // A std::set does not move its elements, so pointers given out earlier stay valid as texts are
  // added, and an equal text gives back the pointer already in use.
  return texts.insert(text).first->c_str();
}

} // namespace

GroupControl::GroupControl() : EffectClass(L"グループ制御", EffectType::Control, MediaType::Video, 1)
{
  category = kObjectControl;
  positionGroup = &position;
}

GroupAudioControl::GroupAudioControl() : EffectClass(L"グループ制御(音声)", EffectType::Control, MediaType::Audio, 2)
{
  category = kObjectControl;
}

CameraControl::CameraControl() : EffectClass(L"カメラ制御", EffectType::Control, MediaType::Video, 4)
{
  category = kObjectControl;
  positionGroup = &position;
  targetLayer.zeroText = L"---";
  fieldOfView.zeroText = translatedDefaultText();
}

CameraLight::CameraLight() : EffectClass(L"並行光源(カメラ制御)", EffectType::Filter, MediaType::CameraLight, 4)
{
  category = kCameraCategory;
  shadow.notify = 1;
}

void CameraLight::updateItemVisibility() { shadowRange.hasControl = shadow.value ? 1 : 0; }

// 影を付ける shows or hides 影の範囲: the setting window is built again.
bool CameraLight::itemEvent(EffectEvent& event)
{
  if (event.code != kItemChanged)
    return false;
  updateItemVisibility();
  event.rebuildPanels();
  return true;
}

CameraLightAmbient::CameraLightAmbient()
    : EffectClass(L"環境光(カメラ制御)", EffectType::Filter, MediaType::CameraLight, 4)
{
  category = kCameraCategory;
}

CameraLightBloom::CameraLightBloom()
    : EffectClass(L"ライトブルーム(カメラ制御)", EffectType::Filter, MediaType::CameraLight, 4)
{
  category = kCameraCategory;
}

TimeControl::TimeControl() : EffectClass(L"時間制御(オブジェクト)", EffectType::Control, MediaType::VideoAudio, 5)
{
  category = kObjectControl;
}

void TimeControl::onRegistered()
{
  const MovementDefine* linear = EffectService::findMovementDefine(L"直線移動(時間制御)");
  // Without that movement the position item keeps the state its constructor gave it.
  if (!linear)
    return;
  position.setMovement(linear->movement.get());
  // The second point must exist before it gets its value. mapTime reads the values as percent of
  // the object's length, so 0 to 100 runs through it once.
  position.setPointCount(2);
  position.setValue(0, 0);
  position.setValue(100, 1);
}

MaterialSetting::MaterialSetting() : EffectClass(L"材質設定(カメラ制御)", EffectType::Filter, MediaType::Video, 1)
{
  category = kCameraCategory;
}

CameraOption::CameraOption() : EffectClass(L"カメラ制御オプション", EffectType::Filter, MediaType::Video, 1)
{
  category = kCameraCategory;
}

const EffectItemSelect::SharedList& CameraOption::orientationList()
{
  // CameraOption::filterVideo passes the selected value on as view.orientation, so changing these
  // numbers changes what the view receives.
  static const EffectItemSelect::SharedList list{{0, L"標準"}, {3, L"カメラの方を向く"}};
  return list;
}

} // namespace Effect
