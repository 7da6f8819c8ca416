/*
 * Builds the list of wipes and, for one entry at a given progress, paints the mask image that the
 * wipe needs. createTransitionImage takes one of three ways: an entry without a shape is made from
 * a PNG's luminance, the clock and straight kinds cut into a full image with an installed clip
 * function, and path shapes are filled at a size that grows with the progress and then blurred.
 * The clip, blur and loader functions sit in one mutex-guarded set that other code fills; the
 * clips and the blur must be there before a mask that needs them is requested.
 */
#include "Resource/TransitionResource.h"

#include <QPainterPath>
#include <algorithm>
#include <mutex>

#include "Media/Draw/GpuPainter.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/ImageService.h"
#include "Resource/PathData.h"
#include "Resource/SharedResourceSet.h"
#include "System/Exception.h"
#include "System/FileName.h"

namespace Resource {

namespace {

struct Lists {
  std::vector<TransitionResource::Transition> transitions;
  Effect::EffectItemSelect::SharedList options;
  Lists()
  {
    using P = PathData;
    using T = TransitionResource;
    const struct {
      const wchar_t* name;
      int kind;
      P::Builtin path;
      // For the circle this is √2: an ellipse with axes w·√2 and h·√2 passes exactly through the
      // corners of a w by h image, so nothing is left uncovered at progress 1.
      float scale;
    } builtins[] = {{L"ワイプ(円)", T::Shape, P::Circle, 1.4142135f}, {L"ワイプ(四角)", T::Shape, P::Diamond, 2.0f},
                    {L"ワイプ(時計)", T::Clock, P::Square, 1.0f},     {L"ワイプ(横)", T::Horizontal, P::Square, 1.0f},
                    {L"ワイプ(縦)", T::Vertical, P::Square, 1.0f},    {L"ワイプ(星型)", T::Shape, P::Star, 3.0f},
                    {L"ワイプ(ハート)", T::Shape, P::Heart, 2.2f}};
    for (const auto& b : builtins)
      transitions.push_back({b.name, &P::builtin(b.path), b.scale, {}, b.kind});
    // PNG entries come after the built-ins, so positions 0 to 6 stay fixed while later positions
    // shift with the contents of the folder.
    std::vector<System::FileEntry> files = System::FileName::listFiles(L"%Transition%/*.png");
    for (const System::FileEntry* entry : System::FileName::sortFileList(files))
      transitions.push_back({System::FileName::getBaseName(entry->path), nullptr, 1.0f, entry->path, T::Shape});
    for (size_t i = 0; i < transitions.size(); ++i)
      options.addItem(static_cast<int32_t>(i), transitions[i].name);
  }
};

// Built inside the first call and const from then on, so references handed out stay valid and PNG
// files added later do not appear.
const Lists& lists()
{
  static const Lists instance;
  return instance;
}

struct Hooks {
  std::mutex mutex;
  TransitionResource::AngleClip angleClip;
  TransitionResource::LineClip lineClip;
  TransitionResource::Blur blur;
  TransitionResource::ImageLoader loader;
};

Hooks& hooks()
{
  static Hooks h;
  return h;
}

// Returns a copy made under the lock, so the caller runs the function with the mutex free. A hook
// may therefore call a setter without deadlock, and replacing it does not disturb a call in
// progress.
template <class F>
F hook(F Hooks::*member)
{
  std::lock_guard<std::mutex> lock(hooks().mutex);
  return hooks().*member;
}

[[noreturn]] void missingEffect(const char* className)
{
  throw System::makeException("Effect::EffectService::getDefaultEffect", "default effect not found", className);
}

std::uint32_t pixelFormat()
{
  const Media::Direct3DService* d3d = Media::Direct3DService::Get();
  return d3d ? d3d->pixelFormat : 10;
}

std::unique_ptr<Media::ResourceBuffer> blankImage(std::uint32_t w, std::uint32_t h, const float rgba[4])
{
  auto image = Media::ResourceBuffer::create(w, h, pixelFormat());
  image->createTexture2D();
  image->clear(rgba);
  return image;
}

std::unique_ptr<Media::ResourceBuffer> pngMask(const std::wstring& path, std::uint32_t w, std::uint32_t h, float p,
                                               float k, bool keepAspect)
{
  std::shared_ptr<Media::ImageBuffer> decoded;
  // An installed loader is the sole source: when it gives null, the file is not tried directly.
  // Only the direct read swallows std::exception; what a loader throws passes on to the caller.
  if (const auto loader = hook(&Hooks::loader)) {
    decoded = loader(path);
  } else {
    try {
      decoded = Media::ImageService::loadFromFile(path);
    } catch (const std::exception&) {
    }
  }
  if (!decoded || decoded->width() == 0 || decoded->height() == 0)
    return nullptr;
  Media::ResourceBuffer source(*decoded);
  auto result = Media::ResourceBuffer::create(w, h, pixelFormat());
  result->createTexture2D();

  // Half the width of the luminance band. Blur widens it, and k = 0 still leaves 16 / 384, about
  // 0.042.
  const float g = (k + 16.0f) / 384.0f;
  // The centre runs from 1 + g at p = 0 to -g at p = 1, so the band starts at or above 1 and ends
  // at or below 0. With k = 0 and p = 0.5, c is 0.5 and the limits are about 0.458 and 0.542.
  const float c = 1.0f - (2.0f * g + 1.0f) * p + g;
  struct {
    float limitMin, limitMax, scaleX, scaleY;
  } constants{c - g, c + g, 1.0f, 1.0f};
  static_assert(sizeof(constants) == 16);
  if (keepAspect) {
    // Compares the PNG's aspect with the target's, and shrinks one scale so that neither exceeds
    // 1. A square PNG on 1920×1080 gives l = 0.5625 and scaleY = 0.5625; a 2:1 PNG on a square
    // target gives l = 2 and scaleX = 0.5.
    const double l = (double(h) * decoded->width()) / (double(w) * decoded->height());
    if (l >= 1)
      constants.scaleX = float(1.0 / l);
    else
      constants.scaleY = float(l);
  }
  SharedResourceSet& set = SharedResourceSet::require();
  Shader::PixelShaderList& list = set.shaders();
  list.smallConstants.update(&constants);
  set.samplers().get(1)->bind();
  list.luminanceMask.drawSourceConstant(*result, source, &list.smallConstants, nullptr);
  return result;
}

// The width and height of a path shape at the progress.
void shapeSize(const TransitionResource::Transition& entry, std::uint32_t w, std::uint32_t h, float p, bool keepAspect,
               double& v, double& u)
{
  // For the circle at 1920×1080 and p = 0.5, keepAspect gives about 1358 for both sides, taken
  // from the longer one; otherwise the result is about 1358 by 764.
  const float s = entry.scale;
  if (keepAspect) {
    v = u = double(p * float(std::max(w, h)) * s);
  } else {
    v = double(p * float(w) * s);
    u = double(p * float(h) * s);
  }
}

} // namespace

const std::vector<TransitionResource::Transition>& TransitionResource::getTransitions() { return lists().transitions; }

const Effect::EffectItemSelect::SharedList& TransitionResource::getTransitionList() { return lists().options; }

void TransitionResource::setAngleClip(AngleClip clip)
{
  std::lock_guard<std::mutex> lock(hooks().mutex);
  hooks().angleClip = std::move(clip);
}

void TransitionResource::setLineClip(LineClip clip)
{
  std::lock_guard<std::mutex> lock(hooks().mutex);
  hooks().lineClip = std::move(clip);
}

void TransitionResource::setBlur(Blur blur)
{
  std::lock_guard<std::mutex> lock(hooks().mutex);
  hooks().blur = std::move(blur);
}

void TransitionResource::setImageLoader(ImageLoader loader)
{
  std::lock_guard<std::mutex> lock(hooks().mutex);
  hooks().loader = std::move(loader);
}

std::unique_ptr<Media::ResourceBuffer> createTransitionImage(const TransitionResource::Transition& entry,
                                                             std::uint32_t w, std::uint32_t h, float p, float k,
                                                             bool keepAspect)
{
  if (w == 0 || h == 0)
    return nullptr;
  if (w > Media::ResourceBuffer::maxSide || h > Media::ResourceBuffer::maxSide)
    return nullptr;
  if (!entry.shape)
    return pngMask(entry.path, w, h, p, k, keepAspect);

  // The clip kinds begin with a fully showing mask and cut away from it, so alpha has to start at
  // 1.
  static const float opaqueBlack[4] = {0, 0, 0, 1};
  switch (entry.kind) {
  case TransitionResource::Clock: {
    const auto clip = hook(&Hooks::angleClip);
    if (!clip)
      missingEffect("Effect::AngleClipFilter");
    auto image = blankImage(w, h, opaqueBlack);
    // The range angle goes from -360 at p = 0 through -270 at p = 0.25 to 0 at p = 1.
    clip(*image, 90.0f, (1.0f - p) * -360.0f, 0.0f, 0.0f, k);
    return image;
  }
  case TransitionResource::Horizontal:
  case TransitionResource::Vertical: {
    const auto clip = hook(&Hooks::lineClip);
    if (!clip)
      missingEffect("Effect::LineClipFilter");
    auto image = blankImage(w, h, opaqueBlack);
    // The clip centre travels the whole side: for w = 1920 it is -960 at p = 0, 0 at p = 0.5 and
    // 960 at p = 1.
    if (entry.kind == TransitionResource::Horizontal)
      clip(*image, -90.0f, 0.0f, (p - 0.5f) * float(w), 0.0f, k);
    else
      clip(*image, 0.0f, 0.0f, 0.0f, (p - 0.5f) * float(h), k);
    return image;
  }
  default:
    break;
  }

  double v, u;
  shapeSize(entry, w, h, p, keepAspect, v, u);
  std::unique_ptr<Media::ResourceBuffer> image;
  {
    Media::GpuPainter pass(w, h, pixelFormat() == 65 ? 65 : 10);
    if (v > 0 && u > 0)
      pass.painter().fillPath(entry.shape->createPathGeometry((w - v) / 2, (h - u) / 2, v, u), QColor(255, 255, 255));
    image = pass.upload();
  }
  // The hook is looked up only when there is something to blur, so a sharp shape works without it,
  // while the clip kinds need theirs at any k.
  if (k > 0) {
    const auto blur = hook(&Hooks::blur);
    if (!blur)
      missingEffect("Effect::BokashiFilter");
    image = blur(std::move(image), k);
  }
  return image;
}

std::optional<TransitionEllipse> transitionEllipse(const TransitionResource::Transition& entry, std::uint32_t w,
                                                   std::uint32_t h, float p, bool keepAspect)
{
  // The circle is recognised by the address of its PathData, so an equal but separate path does
  // not match. The size limits are those of createTransitionImage.
  if (entry.shape != &PathData::builtin(PathData::Circle) || entry.kind != TransitionResource::Shape || w == 0 ||
      h == 0 || w > Media::ResourceBuffer::maxSide || h > Media::ResourceBuffer::maxSide)
    return std::nullopt;
  double v, u;
  shapeSize(entry, w, h, p, keepAspect, v, u);
  // The negated test also catches a NaN progress. One failing side zeroes both, matching the fill
  // that createTransitionImage skips.
  if (!(v > 0 && u > 0))
    v = u = 0;
  return TransitionEllipse{float(w) / 2, float(h) / 2, float(v / 2), float(u / 2)};
}

} // namespace Resource
