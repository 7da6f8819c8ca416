/*
 * Sets the name, the Filter type, the media type and the category of the object effects and audio
 * filters. Their items are built by the member initializers in the header before a constructor
 * body runs. The render and sample work is done in the filterVideo and filterAudio overrides.
 */
#include "Effect/Filter/BasicFilters.h"

namespace Effect {

namespace {
const wchar_t kBasic[] = L"基本効果";
const wchar_t kAudio[] = L"音声効果";
} // namespace

BasicMove::BasicMove() : EffectClass(L"座標", EffectType::Filter, MediaType::Video)
{
  category = kBasic;
  // Points the base at a member of this same object, which is already constructed here because
  // members come before the body.
  positionGroup = &position;
}

BasicScale::BasicScale() : EffectClass(L"拡大率", EffectType::Filter, MediaType::Video) { category = kBasic; }

BasicAlpha::BasicAlpha() : EffectClass(L"透明度", EffectType::Filter, MediaType::Video) { category = kBasic; }

BasicAngle::BasicAngle() : EffectClass(L"回転", EffectType::Filter, MediaType::Video) { category = kBasic; }

BasicExpand::BasicExpand() : EffectClass(L"領域拡張", EffectType::Filter, MediaType::Video) { category = kBasic; }

BasicInvert::BasicInvert() : EffectClass(L"反転", EffectType::Filter, MediaType::Video) { category = kBasic; }

AudioVolume::AudioVolume() : EffectClass(L"音量調整", EffectType::Filter, MediaType::Audio) { category = kAudio; }

AudioFadeFilter::AudioFadeFilter() : EffectClass(L"音量フェード", EffectType::Filter, MediaType::Audio)
{
  category = kAudio;
}

AudioMonoFilter::AudioMonoFilter() : EffectClass(L"モノラル化", EffectType::Filter, MediaType::Audio)
{
  category = kAudio;
}

} // namespace Effect
