/*
 * Gives each filter its display name and category, and loads the built-in shaders that the resize
 * and loop filters keep in their common resources. The render methods later draw with those
 * shaders.
 */
#include "Effect/Filter/CompositeFilters.h"

#include "Shader/BuiltinShaders.h"

namespace Effect {

DropShadowFilter::DropShadowFilter() : EffectClass(L"ドロップシャドウ", EffectType::Filter, MediaType::Video)
{
  category = L"装飾";
}

// The prototype must itself be a DropShadowFilter, as the cast is unchecked. The blur is shared in
// addition to what the base class shares.
void DropShadowFilter::shareResource(EffectBase& prototype)
{
  EffectClass::shareResource(prototype);
  shareBokashi(static_cast<DropShadowFilter&>(prototype));
}

ResizeFilter::CommonResource::CommonResource()
{
  grid.loadBuiltin(Shader::findBuiltinShader("resizeGrid"));
  sample.loadBuiltin(Shader::findBuiltinShader("resizeSample"));
}

ResizeFilter::ResizeFilter() : EffectClass(L"リサイズ", EffectType::Filter, MediaType::Video) { category = L"変形"; }

ImageLoop::ImageLoop() : EffectClass(L"画像ループ", EffectType::Filter, MediaType::Video) { category = L"配置"; }

ImageLoop::CommonResource::CommonResource() { loop.loadBuiltin(Shader::findBuiltinShader("imageLoop")); }

ObjectDivide::ObjectDivide() : EffectClass(L"オブジェクト分割", EffectType::Filter, MediaType::Video)
{
  category = L"配置";
}

FadeFilter::FadeFilter() : EffectClass(L"フェード", EffectType::Filter, MediaType::Video)
{
  category = L"切り替え効果";
}

} // namespace Effect
