/*
 * Sets up three video filters before they draw. Each constructor fixes the display name and the
 * shared category, and each CommonResource loads built-in shaders by name. The mosaic and noise
 * resources also create a constant buffer, which filterVideo fills before the passes that use it.
 */
#include "Effect/Filter/ProcessFilters.h"

#include "Media/Gpu/Direct3DService.h"
#include "Shader/BuiltinShaders.h"

namespace Effect {

namespace {
const wchar_t kProcessing[] = L"加工";
} // namespace

NoiseReductionFilter::NoiseReductionFilter() : EffectClass(L"ノイズ除去", EffectType::Filter, MediaType::Video)
{
  category = kProcessing;
}

MosaicFilter::MosaicFilter() : EffectClass(L"モザイク", EffectType::Filter, MediaType::Video)
{
  category = kProcessing;
}

const EffectItemSelect::SharedList& NoiseFilter::compositionList()
{
  // The numbers are what filterVideo tests: 0 clears the image at full noise, 1 sets keepAlpha and
  // leaves black with the old alpha.
  static const EffectItemSelect::SharedList list{{0, L"アルファ値と乗算"}, {1, L"明るさと乗算"}};
  return list;
}

const EffectItemSelect::SharedList& NoiseFilter::kindList()
{
  // Its own list: the waveform presets share some of the names.
  static const EffectItemSelect::SharedList list{{0, L"Type1"}, {1, L"Type2"}, {2, L"Type3"},
                                                 {3, L"Type4"}, {4, L"Type5"}, {5, L"Type6"}};
  return list;
}

NoiseFilter::NoiseFilter() : EffectClass(L"ノイズ", EffectType::Filter, MediaType::Video) { category = kProcessing; }

NoiseReductionFilter::CommonResource::CommonResource()
{
  reduce.loadBuiltin(Shader::findBuiltinShader("noiseReduction"));
}

MosaicFilter::CommonResource::CommonResource()
{
  mosaic.loadBuiltin(Shader::findBuiltinShader("mosaic"));
  blockRows.loadBuiltin(Shader::findBuiltinShader("mosaicBlockRows"));
  // Must hold the eight 32-bit values of BlockRowConstants; only the compute pass reads it.
  Media::ConstantBufferCommon::create(blockConstants, nullptr, 32);
}

NoiseFilter::CommonResource::CommonResource()
{
  noise.loadBuiltin(Shader::findBuiltinShader("noise"));
  wave.loadBuiltin(Shader::findBuiltinShader("noiseWave"));
  rings.loadBuiltin(Shader::findBuiltinShader("noiseRings"));
  shuffled.loadBuiltin(Shader::findBuiltinShader("noiseShuffled"));
  layers.loadBuiltin(Shader::findBuiltinShader("noiseLayers"));
  layersVertex.loadBuiltin(Shader::findBuiltinShader("noiseLayersVertex"));
  layersLoaded.loadBuiltin(Shader::findBuiltinShader("noiseLayersLoaded"));
  noiseLoaded.loadBuiltin(Shader::findBuiltinShader("noiseLoaded"));
  inPlace = Media::Direct3DService::require().framebufferFetch;
  // Without framebuffer fetch these two shaders stay unloaded, so filterVideo has to test inPlace
  // before drawing with them.
  if (inPlace) {
    noiseInPlace.loadBuiltin(Shader::findBuiltinShader("noiseInPlace"));
    noiseVertex.loadBuiltin(Shader::findBuiltinShader("noiseVertex"));
  }
  Media::ConstantBufferCommon::create(constants, nullptr, 112);
}

Media::PixelShader& NoiseFilter::CommonResource::shaderOf(int type)
{
  // Value 3, listed as Type4, picks shuffled. Unknown values fall through to noise, and
  // filterVideo compares the returned address with noise to recognise the lattice types.
  return type == 3 ? shuffled : type == 4 ? wave : type == 5 ? rings : noise;
}

} // namespace Effect
