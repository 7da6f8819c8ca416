// The figure input: a built-in figure or an SVG file drawn at the object's size, colour and line
// width, and its answers to the editing side (dropped SVG files, a refused file choice).
#include <cmath>

#include "Dialog/MessageBox.h"
#include "Edit/Scene.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Item/EffectEvent.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/SvgDocument.h"
#include "Render/ObjectContext.h"
#include "Resource/FigureImage.h"
#include "System/FileName.h"
#include "System/Log.h"

namespace Effect {

std::pair<std::uint32_t, std::uint32_t> FigureLoad::imageSize(float s, float a)
{
  float w = s, h = s;
  // The aspect shrinks one side and leaves the other at the full size. Size 100 with aspect 25
  // gives 75 x 100, and with aspect -25 it gives 100 x 75.
  if (a > 0)
    w = s * (100.0f - a) * 0.01f;
  else if (a < 0)
    h = s * (a + 100.0f) * 0.01f;
  // Written as negated comparisons so that a NaN side is rejected too, before the conversion to an
  // unsigned integer.
  if (!(w >= 1.0f) || !(h >= 1.0f))
    return {0, 0};
  return {std::uint32_t(std::ceil(w)), std::uint32_t(std::ceil(h))};
}

VideoImage FigureLoad::inputVideo(Render::ObjectContext& context)
{
  const auto [w, h] = imageSize(float(size.getValue(context)), float(aspect.getValue(context)));
  // Testing the width is enough, because imageSize() sets both sides to 0 together.
  if (w == 0)
    return nullptr;
  const std::array<float, 4> rgba = color.getColor(context);
  std::unique_ptr<Media::ResourceBuffer> image;
  // A choice of -1 means the SVG file in the path; other values name a figure from the built-in
  // list.
  if (figure.choice == -1) {
    if (figure.path.empty())
      return nullptr;
    if (w > Media::ResourceBuffer::maxSide || h > Media::ResourceBuffer::maxSide) {
      System::Log::warnWide("Effect::FigureLoad::inputVideo", L"figure image too large, not drawn [%ls %ux%u]",
                            figure.path.c_str(), w, h);
      return nullptr;
    }
    image = Media::renderSvgFile(figure.path, w, h, rgba);
  } else {
    Resource::FigureScene scene;
    if (context.scene) {
      // Negative sizes become 0 before the cast, since -1 would turn into 4294967295.
      scene.width = std::uint32_t(std::max(0, context.scene->width));
      scene.height = std::uint32_t(std::max(0, context.scene->height));
    }
    image = Resource::createFigureImage(figure.choice, scene, w, h, rgba, float(lineWidth.getValue(context)),
                                        roundCorners.value != 0);
  }
  return VideoImage(image.release());
}

std::wstring FigureLoad::getDisplayName()
{
  const std::wstring name = figure.getDisplayName();
  return name.empty() ? EffectBase::getDisplayName() : name;
}

bool FigureLoad::itemEvent(EffectEvent& event)
{
  switch (event.code) {
  case kItemChanged:
    if (event.item() == &figure && figure.choice == -1 && !Media::canLoadSvgFile(figure.path)) {
      figure.path.clear();
      // The choice has to leave -1 along with the cleared path, or inputVideo() would find no path
      // and draw nothing. Value 1 is preferred, and the list's smallest value stands in when 1 is
      // missing.
      figure.choice = figureList->hasValue(1) ? 1 : figureList->smallestValue();
      Dialog::postError(L"このファイルには対応していません");
      return false;
    }
    return true;
  case kFileDropped:
    if (event.path() && *event.path()) {
      figure.path = System::FileName::toExpandedPath(event.path());
      // Path and choice belong together: inputVideo() reads the path only while the choice is -1.
      figure.choice = -1;
    }
    return true;
  default:
    return EffectBase::itemEvent(event);
  }
}

bool FigureLoad::acceptsDroppedFile(const std::wstring& path) { return Media::isSvgFile(path); }

} // namespace Effect
