/*
 * Sets up the border and bevel filters, and decides from the input service's image filter which
 * dropped files the border accepts as its pattern.
 */
#include "Effect/Filter/DecorationFilters.h"

#include "Plugin/InputService.h"
#include "System/FileName.h"

namespace Effect {

namespace {
const wchar_t kDecoration[] = L"装飾";
} // namespace

BorderFilter::BorderFilter() : EffectClass(L"縁取り", EffectType::Filter, MediaType::Video)
{
  // Without an input service no filter is assigned here, and acceptsDroppedFile refuses any file
  // while it is empty.
  if (const Plugin::InputService* input = Plugin::InputService::Get())
    patternImage.filter = input->getImageFilter();
  category = kDecoration;
}

bool BorderFilter::acceptsDroppedFile(const std::wstring& path)
{
  return !patternImage.filter.empty() && System::FileName::findFilterIndex(patternImage.filter, path) > 0;
}

BevelFilter::BevelFilter() : EffectClass(L"凸エッジ", EffectType::Filter, MediaType::Video) { category = kDecoration; }

} // namespace Effect
