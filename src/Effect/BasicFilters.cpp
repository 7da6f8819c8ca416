/*
 * Gives the standard filters their identity: each constructor passes a name, the filter type and
 * the media kind to the base class and then sets the category, the basic one for video and the
 * audio one for sound. The inverting filter can also take over the GPU resource of another
 * instance.
 */
#include "Effect/BasicFilters.h"

namespace Effect {

namespace {
const wchar_t kBasic[] = L"基本効果";
const wchar_t kAudio[] = L"音声効果";
} // namespace

BasicMove::BasicMove() : EffectBase(L"座標", EffectType::Filter, MediaType::Video) { category = kBasic; }

BasicScale::BasicScale() : EffectBase(L"拡大率", EffectType::Filter, MediaType::Video) { category = kBasic; }

BasicAlpha::BasicAlpha() : EffectBase(L"透明度", EffectType::Filter, MediaType::Video) { category = kBasic; }

BasicAngle::BasicAngle() : EffectBase(L"回転", EffectType::Filter, MediaType::Video) { category = kBasic; }

BasicExpand::BasicExpand() : EffectBase(L"領域拡張", EffectType::Filter, MediaType::Video) { category = kBasic; }

BasicInvert::BasicInvert() : EffectBase(L"反転", EffectType::Filter, MediaType::Video) { category = kBasic; }

void BasicInvert::createCommonResource()
{
  // The shaders and the constant buffer are created by the GPU layer.
}

void BasicInvert::shareResource(EffectBase& prototype)
{
  // Only another BasicInvert has a matching resource; for a different effect the cast gives null
  // and the current pointer is kept.
  if (auto* other = dynamic_cast<BasicInvert*>(&prototype))
    commonResource = other->commonResource;
}

AudioVolume::AudioVolume() : EffectBase(L"音量調整", EffectType::Filter, MediaType::Audio) { category = kAudio; }

AudioFadeFilter::AudioFadeFilter() : EffectBase(L"音量フェード", EffectType::Filter, MediaType::Audio)
{
  category = kAudio;
}

AudioMonoFilter::AudioMonoFilter() : EffectBase(L"モノラル化", EffectType::Filter, MediaType::Audio)
{
  category = kAudio;
}

} // namespace Effect
