/*
 * Names the three keying filters and loads the shaders they draw with. The constructors set name
 * and category, while the CommonResource constructors load the GPU programs and, for the two
 * colour keys, create a constant buffer sized for the filter's Constants. The drawing code only
 * fills and binds what is made here.
 */
#include "Effect/Filter/KeyFilters.h"

#include <string>

#include "Shader/BuiltinShaders.h"

namespace Effect {

namespace {
const wchar_t kKeying[] = L"抽出";
} // namespace

ChromaKeyFilter::ChromaKeyFilter() : EffectClass(L"クロマキー", EffectType::Filter, MediaType::Video)
{
  category = kKeying;
}

ChromaKeyFilter::CommonResource::CommonResource()
{
  map.loadBuiltin(Shader::findBuiltinShader("chromaKeyMap"));
  combine.loadBuiltin(Shader::findBuiltinShader("chromaKeyCombine"));
  rowSum.loadBuiltin(Shader::findBuiltinShader("keyRowSum"));
  // Radius r sits at index r - 1, so "chromaKeyEdge3" lands in edge[2]; filterVideo picks the
  // shader by the same rule.
  for (int r = 1; r <= 8; ++r)
    edge[r - 1].loadBuiltin(Shader::findBuiltinShader("chromaKeyEdge" + std::to_string(r)));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
}
static_assert(sizeof(ChromaKeyFilter::Constants) == 48);

ColorKeyFilter::ColorKeyFilter() : EffectClass(L"カラーキー", EffectType::Filter, MediaType::Video)
{
  category = kKeying;
}

ColorKeyFilter::CommonResource::CommonResource()
{
  map.loadBuiltin(Shader::findBuiltinShader("colorKeyMap"));
  erode.loadBuiltin(Shader::findBuiltinShader("colorKeyErode"));
  rowSum.loadBuiltin(Shader::findBuiltinShader("keyRowSum"));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
}
// Three floats and the integer fill the first 16-byte register, so len must start the second one,
// as the shader reads it.
static_assert(sizeof(ColorKeyFilter::Constants) == 32 && offsetof(ColorKeyFilter::Constants, len) == 16);

const EffectItemSelect::SharedList& LuminanceKeyFilter::modeList()
{
  static const EffectItemSelect::SharedList list{
      {0, L"暗い部分を透過"},           {1, L"明るい部分を透過"}, {2, L"明暗部分を透過"},
      {3, L"明暗部分を透過(補間無し)"}, {4, L"基準部分を透過"},   {5, L"基準部分を透過(補間無し)"},
  };
  return list;
}

LuminanceKeyFilter::LuminanceKeyFilter() : EffectClass(L"ルミナンスキー", EffectType::Filter, MediaType::Video)
{
  category = kKeying;
}

LuminanceKeyFilter::CommonResource::CommonResource() { key.loadBuiltin(Shader::findBuiltinShader("luminanceKey")); }

} // namespace Effect
