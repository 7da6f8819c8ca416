/*
 * Gives each buffer input its effect name, the input type and the media it yields, picture or
 * sound.
 */
#include "Effect/Input/BufferInputs.h"

namespace Effect {

FrameLoad::FrameLoad() : EffectClass(L"フレームバッファ", EffectType::Input, MediaType::Video) {}

BeforeObjectLoad::BeforeObjectLoad() : EffectClass(L"直前オブジェクト", EffectType::Input, MediaType::Video) {}

AudioBufferLoad::AudioBufferLoad() : EffectClass(L"オーディオバッファ", EffectType::Input, MediaType::Audio) {}

} // namespace Effect
