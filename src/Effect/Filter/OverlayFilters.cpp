/*
 * Builds the overlay filters' setting items, option lists and GPU resources, leaving the drawing
 * to their filterVideo methods. The constructors set labels and categories, and each
 * CommonResource loads built-in shaders and sizes a constant buffer for the structs that
 * filterVideo uploads. For the image composite, a change of an item leads through itemEvent to
 * updateItemVisibility and then to rebuilt panels.
 */
#include "Effect/Filter/OverlayFilters.h"

#include "Effect/Item/EffectEvent.h"
#include "Plugin/InputService.h"
#include "Resource/TransitionResource.h"
#include "Shader/BuiltinShaders.h"
#include "System/FileName.h"

namespace Effect {

const EffectItemSelect::SharedList& ImageComposite::modeList()
{
  static const EffectItemSelect::SharedList list{{0, L"前方から合成"},
                                                 {1, L"後方から合成"},
                                                 {2, L"色情報を上書き"},
                                                 {3, L"輝度をアルファ値として上書き"},
                                                 {4, L"輝度をアルファ値として乗算"}};
  return list;
}

ImageComposite::ImageComposite() : EffectClass(L"画像合成", EffectType::Filter, MediaType::Video)
{
  positionGroup = &position;
  picture.notify = 1;
  updateItemVisibility();
  category = L"加工";
}

ImageComposite::CommonResource::CommonResource()
{
  composite.loadBuiltin(Shader::findBuiltinShader("imageComposite"));
  // The 32 bytes must equal the size of CompositeConstants, which filterVideo uploads by bare
  // pointer.
  Media::ConstantBufferCommon::create(constants, nullptr, 32);
}

bool ImageComposite::acceptsDroppedFile(const std::wstring& path)
{
  // An index of 0 or below refuses the file, as does an item without a filter string.
  return !picture.filter.empty() && System::FileName::findFilterIndex(picture.filter, path) > 0;
}

void ImageComposite::updateItemVisibility()
{
  bool movie = picture.scene >= 0;
  if (!movie && !picture.path.empty()) {
    const Plugin::InputService* input = Plugin::InputService::Get();
    // A path counts as a movie unless its extension is in the image table; without an input
    // service every path does, so the loop item stays available.
    movie = !input || input->getImageTable().count(System::FileName::getExtension(picture.path)) == 0;
  }
  loopPlay.hasControl = movie ? 1 : 0;
}

// 画像 decides whether ループ再生 applies: the setting window is built again.
bool ImageComposite::itemEvent(EffectEvent& event)
{
  if (event.code != kItemChanged)
    return false;
  // hasControl has to be settled before the panels are rebuilt from it.
  updateItemVisibility();
  event.rebuildPanels();
  return true;
}

FrameLineFilter::FrameLineFilter() : EffectClass(L"枠線", EffectType::Filter, MediaType::Video) { category = L"装飾"; }

FrameLineFilter::CommonResource::CommonResource()
{
  plain.loadBuiltin(Shader::findBuiltinShader("frameLine"));
  pattern.loadBuiltin(Shader::findBuiltinShader("frameLinePattern"));
  Media::ConstantBufferCommon::create(constants, nullptr, 48);
}

bool FrameLineFilter::acceptsDroppedFile(const std::wstring& path)
{
  return !patternImage.filter.empty() && System::FileName::findFilterIndex(patternImage.filter, path) > 0;
}

WipeFilter::WipeFilter()
    : EffectClass(L"ワイプ", EffectType::Filter, MediaType::Video),
      kind(&items, L"ワイプの種類", 0, Resource::TransitionResource::getTransitionList())
{
  category = L"切り替え効果";
}

TempDraw::TempDraw() : EffectClass(L"オフスクリーン描画", EffectType::Filter, MediaType::Video) {}

} // namespace Effect
