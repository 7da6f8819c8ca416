/*
 * Constructs the output effects and the blend mode list they share. The items are members declared
 * with their ranges in the classes, so the constructors here name each effect, give its media
 * type, and set the flags and pointers that tie base class fields to those items.
 */
#include "Effect/Output/OutputEffects.h"

#include "Effect/EffectService.h"

namespace Effect {

const EffectItemSelect::SharedList& blendModeList()
{
  static const EffectItemSelect::SharedList list{
      {0, L"通常"},         {1, L"加算"},     {2, L"減算"},     {3, L"乗算"}, {4, L"スクリーン"},
      {5, L"オーバーレイ"}, {6, L"比較(明)"}, {7, L"比較(暗)"}, {8, L"輝度"}, {9, L"色差"},
      {10, L"陰影"},        {11, L"明暗"},    {12, L"差分"},
  };
  return list;
}

namespace {
// Built before any effect exists.
const bool blendModesBuilt = (blendModeList(), true);
} // namespace

OutputAudioEffect::OutputAudioEffect(ItemList& items)
    : audioLabel(&items, L"音声"), volume(&items, L"音量", 100, 0, 1000, 0.01),
      balance(&items, L"左右", 0, -100, 100, 0.01)
{
  audioLabel.notSaved = 1;
}

BasicOutput::BasicOutput(const wchar_t* displayName, MediaType media)
    : MoveEffect(displayName, EffectType::Output, media)
{
  drawLabel.notSaved = 1;
  // These point at members of this same instance, so they are valid for as long as it lives.
  positionGroup = &position;
  sizeItem = &scale;
}

BasicOutput::CommonResource::CommonResource() { Media::ConstantBufferCommon::create(constantBuffer, nullptr, 160); }

VideoOutput::VideoOutput() : EffectClass(L"標準描画", MediaType::Video) {}

// The base that holds items is listed first in the class and so is built first; the audio part
// takes a reference to that list and needs it to exist. Swapping the bases would break this.
MovieOutput::MovieOutput() : EffectClass(L"映像再生", MediaType::VideoAudio), OutputAudioEffect(items) {}

AudioOutput::AudioOutput() : EffectClass(L"音声再生", EffectType::Output, MediaType::Audio), OutputAudioEffect(items) {}

ParticleOutput::ParticleOutput() : EffectClass(L"パーティクル出力", EffectType::Output, MediaType::Video)
{
  label.notSaved = 1;
  positionGroup = &position;
}

// Looked up at the time of the call, so the input need not be registered when this effect is
// constructed.
EffectDefine* ParticleOutput::getDefaultInput() { return EffectService::findEffectDefine(L"図形"); }

SimpleOutput::SimpleOutput() : EffectClass(L"基本出力", EffectType::Output, MediaType::Video)
{
  drawLabel.notSaved = 1;
}

} // namespace Effect
