/*
 * Sets up the light filters: their names and category, their selection lists, and the blur filters
 * some of them lean on. Such helpers are looked up when a filter is registered, and shareResource
 * then copies them from the prototype to another instance. Registration therefore has to come
 * before sharing, and sharing before an instance draws.
 */
#include "Effect/Filter/LightFilters.h"

namespace Effect {

namespace {
const wchar_t kLight[] = L"光効果";
} // namespace

const EffectItemSelect::SharedList& flashCompositionList()
{
  static const EffectItemSelect::SharedList list{{0, L"前方に合成"}, {1, L"後方に合成"}, {2, L"光成分のみ"}};
  return list;
}

const EffectItemSelect::SharedList& glowShapeList()
{
  static const EffectItemSelect::SharedList list{
      {0, L"通常"},         {1, L"クロス(4本)"},  {2, L"クロス(6本)"}, {3, L"クロス(8本)"},
      {4, L"クロス(10本)"}, {5, L"クロス(12本)"}, {6, L"ライン"},
  };
  return list;
}

namespace {
// Built before any effect exists.
const bool listsBuilt = (flashCompositionList(), glowShapeList(), true);
} // namespace

BloomFilter::BloomFilter() : EffectClass(L"発光", EffectType::Filter, MediaType::Video) { category = kLight; }

void BloomFilter::shareResource(EffectBase& prototype)
{
  // The base class shares its part first, then the blur is passed on. The static_cast relies on
  // the prototype being of this same class.
  EffectClass::shareResource(prototype);
  shareBokashi(static_cast<BloomFilter&>(prototype));
}

FlashFilter::FlashFilter() : EffectClass(L"閃光", EffectType::Filter, MediaType::Video) { category = kLight; }

void FlashFilter::onRegistered()
{
  // The pointer stays null when the registered prototype is missing or of another type;
  // filterVideo checks for that and throws.
  radial_ = std::dynamic_pointer_cast<BlurFilter>(findRegisteredPrototype(L"放射ブラー"));
}

void FlashFilter::shareResource(EffectBase& prototype)
{
  EffectClass::shareResource(prototype);
  radial_ = static_cast<FlashFilter&>(prototype).radial_;
}

DiffusionFilter::DiffusionFilter() : EffectClass(L"拡散光", EffectType::Filter, MediaType::Video) { category = kLight; }

void DiffusionFilter::shareResource(EffectBase& prototype)
{
  EffectClass::shareResource(prototype);
  shareBokashi(static_cast<DiffusionFilter&>(prototype));
}

LightFilter::LightFilter() : EffectClass(L"ライト", EffectType::Filter, MediaType::Video) { category = kLight; }

GlowFilter::GlowFilter() : EffectClass(L"グロー", EffectType::Filter, MediaType::Video) { category = kLight; }

void GlowFilter::shareResource(EffectBase& prototype)
{
  EffectClass::shareResource(prototype);
  shareBokashi(static_cast<GlowFilter&>(prototype));
}

} // namespace Effect
