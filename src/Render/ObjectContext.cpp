/*
 * Takes one object at one frame through its render: the input effect makes an image, the chain's
 * filters rework it in order, and the second effect of the chain's first object draws it. Most
 * passes over the chain go through walkChain, which makes each effect's object current before
 * calling it. To save work on large images, sizes are followed forwards through the filters and
 * the rectangle that reaches the frame is carried back. finalFilter, runningFilter and filterDepth
 * decide whether that answer applies, so finalFilter must be set before the filters run. The
 * matrix functions at the end depend only on the view passed in.
 */
#include "Render/ObjectContext.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Control/GroupControlLink.h"
#include "Effect/EffectBase.h"
#include "Effect/Filter/FilterInPlace.h"
#include "Media/Gpu/LayerMatrix.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/BuiltinNames.h"
#include "Render/CurrentObjectScope.h"
#include "Render/RenderVideoWorker.h"

namespace Render {

namespace {

using Effect::EffectType;
using Effect::MediaType;

// Filters for picture and sound together count as video filters; CameraLight filters do not and
// have their own anchor pass.
bool isVideoFilter(const Effect::EffectBase& e)
{
  return e.type == EffectType::Filter && (e.media == MediaType::Video || e.media == MediaType::VideoAudio);
}

// The pointer is borrowed from the object's chain. A null object and an empty chain both give
// null, so callers need one test.
const Effect::EffectBase* firstEffect(const Edit::Object* object)
{
  return object && !object->chain.empty() ? object->chain.front().get() : nullptr;
}

// Gives -1 when the first effect is no group link, or when there is no effect at all, since a
// dynamic_cast of null is null. -1 is also what ends the walk in appendGroupFilters.
int enclosingGroupLayer(const Edit::Object& group)
{
  const auto* link = dynamic_cast<const Effect::GroupControlLink*>(firstEffect(&group));
  return link ? link->enclosingGroupLayer.load() : -1;
}

std::atomic<bool> seenBounds{true};
// Inputs of at least this many pixels are cut to what the chain needs of them.
std::atomic<std::uint64_t> inputPartFrom{std::uint64_t(4096) * 4096};

// The fallback of 1 keeps calcScreenMatrix from dividing by zero when the view has no target.
float targetWidth(const Effect::OutputView& view) { return view.target ? float(view.target->width()) : 1.0f; }
float targetHeight(const Effect::OutputView& view) { return view.target ? float(view.target->height()) : 1.0f; }

} // namespace

// The view, vertex list, anchors, flags and filter-run state of this context stay as they are. The
// chain is copied as a shared pointer, so both contexts then see filters appended to it by
// addGroupFilters.
void ObjectContext::copyHead(const ObjectContext& other)
{
  scene = other.scene;
  focusObject = other.focusObject;
  layer = other.layer;
  frame = other.frame;
  time = other.time;
  heldFrame = other.heldFrame;
  index = other.index;
  count = other.count;
  frameOffset = other.frameOffset;
  object = other.object;
  section = other.section;
  chain = other.chain;
}

// frame and time must be set first, since the section is worked out from them. With a null object
// the section keeps its earlier values.
void ObjectContext::setCurrent(const std::shared_ptr<Edit::Object>& current)
{
  object = current;
  if (current)
    calcSectionInfo(section, *current, frame, time);
}

// `after` is found by address and is itself skipped. If it is not in the chain, f is never called.
// `test` runs before the effect's object is made current, so it must judge by the effect alone.
template <class Test, class F>
void ObjectContext::walkChain(const Effect::EffectBase* after, Test test, F f)
{
  if (!chain)
    return;
  CurrentObjectScope<ObjectContext> scope(*this);
  bool passed = after == nullptr;
  // A copy: the walk may run effects that look at the chain, never one that changes it.
  const std::shared_ptr<Chain> objects = chain;
  for (const auto& o : *objects) {
    bool current = false;
    for (const auto& effect : o->chain) {
      // This comes before the disabled check so that a disabled `after` still marks its place in
      // the chain.
      if (!passed) {
        passed = effect.get() == after;
        continue;
      }
      if (effect->disabled || !test(*effect))
        continue;
      // Done at the first matching effect of each object, so objects with nothing to run cost no
      // section calculation.
      if (!current) {
        setCurrent(o);
        current = true;
      }
      if (!f(*o, effect))
        return;
    }
  }
}

std::shared_ptr<ObjectContext::Chain> makeFilterChain(const Edit::Scene& scene,
                                                      const std::shared_ptr<Edit::Object>& object, int frame, int media)
{
  auto built = std::make_shared<ObjectContext::Chain>();
  built->push_back(object);
  const int last = scene.getHighestLayer();
  // Empty layers are passed over rather than ending the chain. For an object on layer 2 with layer
  // 3 empty, a filter object on 4 and a picture on 5, the chain holds the objects of layers 2 and
  // 4.
  for (int l = object->layerIndex + 1; l <= last; ++l) {
    auto found = scene.getMediaObjectAtFrame(l, frame, media);
    if (!found)
      continue;
    if (found->chain.front()->type != EffectType::Filter)
      break;
    built->push_back(std::move(found));
  }
  return built;
}

// Follows the layer links from group to group. The first effect of a group is the control itself,
// so only a group with more than one effect has filters to add.
void appendGroupFilters(ObjectContext::Chain& chain, const Edit::Scene& scene,
                        const std::shared_ptr<Edit::Object>& group, int frame, int media, const wchar_t* groupName)
{
  if (!group)
    return;
  if (group->chain.size() > 1)
    chain.push_back(group);
  int next = enclosingGroupLayer(*group);
  while (next != -1) {
    auto found = scene.getMediaObjectAtFrame(next, frame, media);
    const Effect::EffectBase* first = firstEffect(found.get());
    if (!first || !isEffect(*first, groupName))
      break;
    if (found->chain.size() > 1)
      chain.push_back(found);
    const int outer = enclosingGroupLayer(*found);
    // The next group must lie on a smaller layer index than this one. Without this rule two groups
    // naming each other would loop forever; -1 passes the test and ends the loop above.
    if (outer >= found->layerIndex)
      break;
    next = outer;
  }
}

// Needs scene and object. It puts a new chain in place instead of changing the old one, so
// contexts sharing the old chain keep it.
void ObjectContext::buildFilterChain(int media) { chain = makeFilterChain(*scene, object, frame, media); }

// Appends to the existing chain in place, so it has to follow buildFilterChain; without a chain or
// a governing group it does nothing.
void ObjectContext::addGroupFilters()
{
  if (view.group && chain)
    appendGroupFilters(*chain, *scene, view.group, frame, 1, kGroupControl);
}

void ObjectContext::prepareVideo()
{
  // There is no media test here, so filters of every media kind are prepared, not just video ones.
  walkChain(
      nullptr, [](const Effect::EffectBase& e) { return e.type == EffectType::Input || e.type == EffectType::Filter; },
      [this](Edit::Object&, const std::shared_ptr<Effect::EffectBase>& e) {
        e->preInputVideo(*this);
        return true;
      });
}

Effect::VideoImage ObjectContext::runVideoFilters(Effect::VideoImage image, const Effect::EffectBase* after)
{
  if (!image)
    return image;
  // Counts the nesting and remembers the outer running filter. As this happens in the destructor,
  // both are put back when a filter throws as well.
  struct Level {
    ObjectContext& c;
    const Effect::EffectBase* running;
    explicit Level(ObjectContext& context) : c(context), running(context.runningFilter) { ++c.filterDepth; }
    ~Level()
    {
      --c.filterDepth;
      c.runningFilter = running;
    }
  } level(*this);
  walkChain(after, isVideoFilter, [&](Edit::Object&, const std::shared_ptr<Effect::EffectBase>& e) {
    // Nested runs set this to null, so seenPart refuses to answer inside them: their images are
    // pieces, not what the output draws. When a first-level filter runs the rest of the chain
    // itself, depth is 2 meanwhile, and its own pointer returns once that run ends.
    runningFilter = filterDepth == 1 ? e.get() : nullptr;
    image = e->filterVideo(std::move(image), *this);
    return image != nullptr;
  });
  return image;
}

void ObjectContext::setSeenBounds(bool on) { seenBounds = on; }

// Walks the whole chain and keeps overwriting the result, so the last match wins. The pointer is
// borrowed from the chain.
const Effect::EffectBase* ObjectContext::lastVideoFilter()
{
  const Effect::EffectBase* last = nullptr;
  walkChain(nullptr, isVideoFilter, [&](Edit::Object&, const std::shared_ptr<Effect::EffectBase>& e) {
    last = e.get();
    return true;
  });
  return last;
}

std::optional<std::array<std::int32_t, 4>> ObjectContext::seenPart(const Effect::EffectBase& filter,
                                                                   std::uint32_t width, std::uint32_t height)
{
  // No answer means that the filter must make its whole result. That is the case outside a
  // finalFilter run, in nested runs, for a filter other than the running one, and when the next
  // object may take the full image.
  if (!seenBounds || !finalFilter || &filter != runningFilter || filterDepth != 1 || imageTakenNext)
    return std::nullopt;
  // The enabled video filters after it, up to the final one: each must say how large its result
  // is and what of its input it needs.
  std::vector<std::pair<std::shared_ptr<Edit::Object>, Effect::EffectBase*>> later;
  // For the final filter itself `later` stays empty, and seenThrough goes straight to the
  // placement.
  if (&filter != finalFilter) {
    if (!chain)
      return std::nullopt;
    // The same skipping as walkChain, but the pairs are collected because seenThrough has to visit
    // them backwards too, each with its own object.
    bool passed = false;
    for (const auto& o : *chain)
      for (const auto& e : o->chain) {
        if (!passed) {
          passed = e.get() == &filter;
          continue;
        }
        if (!e->disabled && isVideoFilter(*e))
          later.emplace_back(o, e.get());
      }
    if (later.empty() || later.back().second != finalFilter)
      return std::nullopt;
  }
  std::array<std::uint32_t, 2> finalSize{};
  return seenThrough(later, width, height, finalSize);
}

// Two passes: sizes forwards, then the needed rectangle backwards. Take a 1000 x 600 image and one
// later filter that adds 10 pixels per side and reads 10 around each pixel: the result is 1020 x
// 620. If the output shows {0, 0, 500, 620}, the filter needs {-20, -20, 500, 620}, which is kept
// inside the input as {0, 0, 500, 600}.
std::optional<std::array<std::int32_t, 4>>
ObjectContext::seenThrough(const std::vector<std::pair<std::shared_ptr<Edit::Object>, Effect::EffectBase*>>& later,
                           std::uint32_t width, std::uint32_t height, std::array<std::uint32_t, 2>& finalSize,
                           std::uint32_t* largestSide)
{
  if (!view.target || view.target->width() == 0 || view.target->height() == 0)
    return std::nullopt;
  // Forwards: the size of each later filter's input, and of the final result.
  std::vector<std::array<std::uint32_t, 2>> sizes;
  std::array<std::uint32_t, 2> size{width, height};
  if (!later.empty()) {
    CurrentObjectScope<ObjectContext> scope(*this);
    for (const auto& [o, e] : later) {
      setCurrent(o);
      // Stored before the size is advanced, so sizes[i] is the input of later[i] and the final
      // result's size remains in `size`.
      sizes.push_back(size);
      const std::optional<std::array<std::uint32_t, 2>> next = e->filterResultSize(*this, size[0], size[1]);
      if (!next)
        return std::nullopt;
      size = *next;
      // Covers the filters' results only; the caller starts it with the sides of the input.
      if (largestSide)
        *largestSide = std::max({*largestSide, size[0], size[1]});
    }
  }
  // Written even if no part is found afterwards, so callers must not take a filled size as a sign
  // of success.
  finalSize = size;
  std::optional<std::array<std::int32_t, 4>> part;
  if (finalPlacement) {
    part = finalPlacement(*this, size[0], size[1]);
  } else {
    // Clipping objects and objects drawn from a vertex list give no answer here, nor does a chain
    // whose first object has no output effect to ask.
    if (!chain || chain->empty() || chain->front()->chain.size() < 2 || chain->front()->clipping || vertexList)
      return std::nullopt;
    CurrentObjectScope<ObjectContext> scope(*this);
    setCurrent(chain->front());
    part = object->chain[1]->outputSeenPart(*this, size[0], size[1]);
  }
  // Kept inside a result of that size.
  const auto inside = [](const std::array<std::int32_t, 4>& p, const std::array<std::uint32_t, 2>& side) {
    const auto clamp = [](std::int32_t v, std::uint32_t limit) {
      return std::clamp<std::int32_t>(v, 0, std::int32_t(limit));
    };
    std::array<std::int32_t, 4> r{clamp(p[0], side[0]), clamp(p[1], side[1]), clamp(p[2], side[0]),
                                  clamp(p[3], side[1])};
    // Every empty rectangle takes one form. A part left of the image such as {-50, 0, -10, 80}
    // clamps to {0, 0, 0, 80} and becomes all zeros.
    if (Media::isEmptyRect(r))
      r = {0, 0, 0, 0};
    return r;
  };
  if (!part)
    return std::nullopt;
  std::array<std::int32_t, 4> r = inside(*part, size);
  // Back from the final result to this filter's, each filter at its own object.
  CurrentObjectScope<ObjectContext> scope(*this);
  // The index is tested before it is lowered, so the unsigned counter runs from the last filter
  // down to 0 and the loop is skipped when `later` is empty.
  for (std::size_t i = later.size(); i-- > 0;) {
    setCurrent(later[i].first);
    const std::optional<std::array<std::int32_t, 4>> needed =
        later[i].second->filterInputPart(*this, sizes[i][0], sizes[i][1], r);
    if (!needed)
      return std::nullopt;
    r = inside(*needed, sizes[i]);
  }
  return r;
}

std::optional<std::array<std::int32_t, 4>> ObjectContext::seenInputPart(std::uint32_t width, std::uint32_t height,
                                                                        std::array<std::uint32_t, 2>& finalSize)
{
  // filterDepth must be 0 because this is asked before the first filter runs. With a
  // finalPlacement there is no answer, so a partial filter's image is never cut this way.
  if (!seenBounds || !finalFilter || filterDepth != 0 || imageTakenNext || finalPlacement || !chain)
    return std::nullopt;
  std::vector<std::pair<std::shared_ptr<Edit::Object>, Effect::EffectBase*>> filters;
  for (const auto& o : *chain)
    for (const auto& e : o->chain)
      if (!e->disabled && isVideoFilter(*e))
        filters.emplace_back(o, e.get());
  if (filters.empty() || filters.back().second != finalFilter)
    return std::nullopt;
  {
    CurrentObjectScope<ObjectContext> scope(*this);
    for (const auto& [o, e] : filters) {
      setCurrent(o);
      // Asked with the filter's object current, as the answer may depend on its section. A single
      // filter that does not work in place rules out cutting the input.
      auto* inPlace = dynamic_cast<Effect::FilterInPlace*>(e);
      if (!inPlace || !inPlace->filtersInPlace(*this))
        return std::nullopt;
    }
  }
  // An image the whole chain could not make (a side past the largest) stays as it was.
  std::uint32_t largest = std::max(width, height);
  const std::optional<std::array<std::int32_t, 4>> part = seenThrough(filters, width, height, finalSize, &largest);
  if (largest > Media::ResourceBuffer::maxSide)
    return std::nullopt;
  return part;
}

void ObjectContext::setInputPartFrom(std::uint64_t pixels) { inputPartFrom = pixels; }

// Returns the image untouched, with finalSize and shift unchanged, unless cutting is possible and
// leaves at most half of the pixels. The image must not be null.
Effect::VideoImage ObjectContext::cropInput(Effect::VideoImage image, std::array<std::uint32_t, 2>& finalSize,
                                            std::array<float, 2>& shift)
{
  const std::uint32_t w = image->width(), h = image->height();
  // Multiplied in 64 bits so that large sides cannot overflow. With the default threshold of
  // 16,777,216 pixels, 5000 x 3000 stays whole and 6000 x 4000 is considered.
  if (std::uint64_t(w) * h < inputPartFrom.load() || image->clearOutside())
    return image;
  std::array<std::uint32_t, 2> whole{};
  const std::optional<std::array<std::int32_t, 4>> part = seenInputPart(w, h, whole);
  // An empty part would ask for a buffer without pixels, so the whole image is used then.
  if (!part || Media::isEmptyRect(*part))
    return image;
  // Each side keeps the parity of the whole so that the part's centre lies on a whole pixel of it.
  const auto span = [](std::int32_t a, std::int32_t b, std::uint32_t side) {
    // With a side of 6001, the part 100 to 2100 is 2000 long and grows to 2101. If b is already at
    // the edge, a moves down instead; it cannot fall below 0, because a part starting at 0 and
    // ending at the edge has the side's own parity.
    if (((b - a) ^ std::int32_t(side)) & 1)
      b < std::int32_t(side) ? ++b : --a;
    return std::array<std::int32_t, 2>{a, b};
  };
  const auto [x0, x1] = span((*part)[0], (*part)[2], w);
  const auto [y0, y1] = span((*part)[1], (*part)[3], h);
  const std::uint64_t pw = std::uint64_t(x1 - x0), ph = std::uint64_t(y1 - y0);
  // For 6000 x 4000 a part of 3000 x 4000 is exactly half and is still cut; anything larger is not
  // worth the copy.
  if (2 * pw * ph > std::uint64_t(w) * h)
    return image;
  auto cropped = std::shared_ptr<Media::ResourceBuffer>(Media::ResourceBuffer::create(
      std::uint32_t(pw), std::uint32_t(ph), image->format(), Media::ResourceBuffer::Contents::Overwritten));
  cropped->copyRegion(*image, x0, y0, std::uint32_t(pw), std::uint32_t(ph));
  // The part's pixels stay where they were: the pivot moves by the part's centre.
  shift = {float((x0 + x1 - std::int64_t(w)) / 2), float((y0 + y1 - std::int64_t(h)) / 2)};
  // For a width of 6000 and the part 1000 to 3000, the shift is (4000 - 6000) / 2 = -1000, so
  // centerX grows by 1000. Pixels lie 1000 further right relative to the part's centre than to the
  // whole's, and the pivot follows them. Equal parity makes the division by 2 exact.
  view.centerX -= shift[0];
  view.centerY -= shift[1];
  // A width other than 0 is how renderVideo knows that the image was cut.
  finalSize = whole;
  return cropped;
}

Effect::VideoImage ObjectContext::applyVideoFilters(Effect::VideoImage image, const Effect::EffectBase* after,
                                                    ObjectContext* parentContext)
{
  Anchor::AnchorList* savedAnchors = anchors;
  ObjectContext* savedParent = parent;
  // Only sub-object 0 collects anchors; the pointer is hidden from the filters of the others and
  // put back below, also when a filter throws.
  if (index != 0)
    anchors = nullptr;
  // A parent already set wins; parentContext only fills the gap for the length of this run.
  if (!parent && parentContext)
    parent = parentContext;
  try {
    image = runVideoFilters(std::move(image), after);
    if (anchors && image)
      collectFilterAnchors(int(image->width()), int(image->height()), after);
  } catch (...) {
    anchors = savedAnchors;
    parent = savedParent;
    throw;
  }
  anchors = savedAnchors;
  parent = savedParent;
  // The flag is passed up but never cleared, and it goes to parentContext even when another parent
  // was in force during the run.
  if (parentContext && flags[NoRectangle])
    parentContext->flags[NoRectangle] = 1;
  return image;
}

void ObjectContext::collectFilterAnchors(int width, int height, const Effect::EffectBase* after)
{
  if (!anchors)
    return;
  // Every filter gets the same size, that of the final image, and not the size of its own input.
  walkChain(after, isVideoFilter, [&](Edit::Object&, const std::shared_ptr<Effect::EffectBase>& e) {
    e->collectAnchors(*this, width, height);
    return true;
  });
}

void ObjectContext::collectCameraFilterAnchors(int width, int height)
{
  if (!anchors)
    return;
  // Walks the camera filters that isVideoFilter leaves out, from the start of the chain.
  walkChain(
      nullptr,
      [](const Effect::EffectBase& e) { return e.type == EffectType::Filter && e.media == MediaType::CameraLight; },
      [&](Edit::Object&, const std::shared_ptr<Effect::EffectBase>& e) {
        e->collectAnchors(*this, width, height);
        return true;
      });
}

void ObjectContext::controlVideo()
{
  walkChain(
      nullptr, [](const Effect::EffectBase& e) { return e.type == EffectType::Filter; },
      [this](Edit::Object&, const std::shared_ptr<Effect::EffectBase>& e) {
        e->controlVideo(*this);
        return true;
      });
}

bool ObjectContext::hasVideoFilter()
{
  bool any = false;
  walkChain(nullptr, isVideoFilter, [&](Edit::Object&, const std::shared_ptr<Effect::EffectBase>&) {
    any = true;
    return false;
  });
  return any;
}

// Stays true when the chain has no enabled video filter, and stops at the first one that writes
// into its image.
bool ObjectContext::videoFiltersReadOnly()
{
  bool readOnly = true;
  walkChain(nullptr, isVideoFilter, [&](Edit::Object&, const std::shared_ptr<Effect::EffectBase>& e) {
    readOnly = e->filterReadsImageOnly();
    return readOnly;
  });
  return readOnly;
}

bool ObjectContext::outputReadsOnly() const
{
  // As outputImage picks the output: the second effect of the chain's first object.
  const Effect::EffectBase* first = firstEffect(object.get());
  if (!first || (first->type == EffectType::Control && isEffect(*first, kPartialFilter)))
    return false;
  if (!chain || chain->empty() || !chain->front() || chain->front()->chain.size() < 2 || object->chain.size() < 2)
    return false;
  // outputImage draws with the chain's first object, which need not be the current one, so both
  // outputs have to leave the image alone.
  return object->chain[1]->outputReadsImageOnly() && chain->front()->chain[1]->outputReadsImageOnly();
}

void ObjectContext::outputImage(Effect::VideoImage image)
{
  // A vertex list can be drawn without an image, so a null image alone does not end the output.
  if (!image && !vertexList)
    return;
  const Effect::EffectBase* first = firstEffect(object.get());
  // A partial filter lays its result into the frame itself, so there is nothing for an output
  // effect to draw.
  if (first && first->type == EffectType::Control && isEffect(*first, kPartialFilter))
    return;
  if (!chain || chain->empty() || chain->front()->chain.size() < 2)
    return;
  CurrentObjectScope<ObjectContext> scope(*this);
  // The output is evaluated with the section of the chain's first object, even if a filter object
  // was current.
  setCurrent(chain->front());
  object->chain[1]->outputVideo(*this, std::move(image));
}

void ObjectContext::collectOutputAnchors(int width, int height)
{
  if (!anchors || !chain || chain->empty())
    return;
  const Effect::EffectBase* first = firstEffect(object.get());
  if (first && first->type == EffectType::Control && isEffect(*first, kPartialFilter))
    return;
  const std::shared_ptr<Edit::Object> media = chain->front();
  if (media->chain.size() < 2)
    return;
  CurrentObjectScope<ObjectContext> scope(*this);
  setCurrent(media);
  media->chain[1]->collectAnchors(*this, width, height);
}

// A control answers for itself, and a media object through its output effect. A filter object
// further down the chain gets the view of the chain's first object. Where there is no output
// effect, the context's own view is given.
void ObjectContext::getOutputView(Effect::OutputView& out)
{
  Effect::EffectBase* first = object && !object->chain.empty() ? object->chain.front().get() : nullptr;
  if (first && first->type == EffectType::Control) {
    first->getOutputView(out, *this);
    return;
  }
  const bool isMedia = !chain || chain->empty() || chain->front() == object;
  if (isMedia) {
    if (object && object->chain.size() >= 2)
      object->chain[1]->getOutputView(out, *this);
    else
      out = view;
    return;
  }
  // Filled aside and moved over once the scope has ended, so `out` is not touched while the other
  // object is current.
  Effect::OutputView temporary;
  {
    CurrentObjectScope<ObjectContext> scope(*this);
    setCurrent(chain->front());
    if (object->chain.size() >= 2)
      object->chain[1]->getOutputView(temporary, *this);
    else
      temporary = view;
  }
  out = std::move(temporary);
}

void ObjectContext::renderVideo()
{
  // Without a camera, getCameraMatrix falls back to the group's projection or the plain screen
  // one.
  if (object->clipping) {
    view.camera.reset();
    view.cameraMatrices.reset();
  }
  // Done before the input runs, so that the input and all filters already see the flag.
  if (chain) {
    for (const auto& o : *chain)
      for (const auto& e : o->chain)
        if (!e->disabled && isEffect(*e, kExtendedColor))
          flags[ExtendedColor] = 1;
  }
  // Must be known before inputVideo, which may hand out a shared image because of it, and is
  // cleared straight after so that later steps do not see it.
  imageReadOnly = outputReadsOnly() && videoFiltersReadOnly();
  Effect::VideoImage image = object->chain.front()->inputVideo(*this);
  imageReadOnly = false;
  if (!image)
    return;
  // Dropped only now, since the input may take the previous object's image as its own. When the
  // input gave no image, the function has returned and the earlier image stays.
  if (worker)
    worker->previousObjectImage.reset();
  // Only the part of the last filter's result that the output brings into the frame is seen.
  finalFilter = object->clipping ? nullptr : lastVideoFilter();
  // A huge input (a still larger than the frame) goes through the chain as the part that can be
  // seen: the filters' images stay about the frame's size instead of the still's.
  std::array<std::uint32_t, 2> wholeSize{};
  std::array<float, 2> shift{};
  // finalFilter is borrowed and switches the seen-part queries on, so it is cleared whether the
  // filters finish or throw.
  try {
    image = cropInput(std::move(image), wholeSize, shift);
    image = runVideoFilters(std::move(image), nullptr);
  } catch (...) {
    finalFilter = nullptr;
    throw;
  }
  finalFilter = nullptr;
  if (!image)
    return;
  // Drawn before the pivot is moved back, because a cut image lands correctly only with the
  // shifted pivot. A copy of the pointer is passed, as the image is still needed below.
  outputImage(image);
  int width = int(image->width()), height = int(image->height());
  // The shift is added back instead of restoring a saved pivot, so changes the filters made to the
  // pivot meanwhile are kept.
  if (wholeSize[0] != 0) {
    // The anchors are those of the whole result.
    view.centerX += shift[0];
    view.centerY += shift[1];
    width = int(wholeSize[0]);
    height = int(wholeSize[1]);
  }
  // The flag silences the filters' anchors only; the output's are collected in either case.
  if (!flags[FilterAnchorsOff])
    collectFilterAnchors(width, height, nullptr);
  collectOutputAnchors(width, height);
  if (worker)
    worker->previousObjectImage = std::move(image);
}

AudioSampleRange ObjectContext::getAudioSampleRange() const
{
  // Without a scene or object the range is a default one.
  if (!scene || !object)
    return {};
  return Render::getAudioSampleRange(scene->audioRate, scene->videoRate, scene->videoScale, frame, object->startFrame);
}

// Matrices.

Media::Float4x4 ObjectContext::calcRotationMatrix(const Effect::OutputView& v)
{
  using namespace Media;
  // With row vectors the leftmost factor acts first: scaling, then the turns about Z, Y and X.
  // Changing the order changes the picture.
  return scaling(v.scaleX, v.scaleY, v.scaleZ) * rotationZ(v.rotationZ * kDegreeToRadian) *
         rotationY(v.rotationY * kDegreeToRadian) * rotationX(v.rotationX * kDegreeToRadian);
}

Media::Float4x4 ObjectContext::calcPlacementMatrix(const Effect::OutputView& v)
{
  using namespace Media;
  // Brings the pivot to the origin, scales and turns about it, then moves to the position. With
  // centerX 10, scale 2, no rotation and x 100, a point at 15 goes to 5, then 10, then 110.
  return translation(-v.centerX, -v.centerY, -v.centerZ) * calcRotationMatrix(v) * translation(v.x, v.y, v.z);
}

Media::Float4x4 ObjectContext::getObjectMatrix(const Effect::OutputView& v)
{
  Media::Float4x4 p = calcPlacementMatrix(v);
  // The group acts after the object's own placement, so it moves and turns the object as a whole.
  if (v.group && v.groupMatrices)
    p = p * v.groupMatrices->matrix;
  return p;
}

// Perspective with the eye 1024 in front of z = 0, where one unit is one pixel: at width 1920, x =
// 960 gives 1. Depth comes out as 51.2 / (z + 1024), so it is larger for nearer points.
Media::Float4x4 ObjectContext::calcScreenMatrix(const Effect::OutputView& v, float width, float height)
{
  using namespace Media;
  Float4x4 q;
  q.m[0][0] = 2048.0f / width;
  q.m[1][1] = -2048.0f / height;
  q.m[2][2] = 0;
  q.m[2][3] = 1;
  q.m[3][2] = 51.2f;
  q.m[3][3] = 0;
  // The outer translations put the vanishing point at the object's position. With v.x 400, a point
  // at x 600 and z 1024 has twice the distance and lands at 500, halfway towards 400.
  return translation(-v.x, -v.y, 1024.0f) * q * translation(2.0f * v.x / width, -2.0f * v.y / height, 0);
}

Media::Float4x4 ObjectContext::getCameraMatrix(const Effect::OutputView& v)
{
  // A camera wins over the group's projection, and its matrix is returned without the layer
  // matrix.
  if (v.camera && v.cameraMatrices)
    return v.cameraMatrices->viewProjection;
  Media::Float4x4 m = v.group && v.groupMatrices && !v.camera ? v.groupMatrices->projection
                                                              : calcScreenMatrix(v, targetWidth(v), targetHeight(v));
  // Multiplied last, so the layer matrix works on the projected result.
  if (v.layerMatrix)
    m = m * v.layerMatrix->matrix;
  return m;
}

// Leaves out the object's own placement, unlike getMatrix, but includes the group's.
Media::Float4x4 ObjectContext::getViewMatrix(const Effect::OutputView& v)
{
  const bool camera = v.camera && v.cameraMatrices;
  const bool group = v.group && v.groupMatrices;
  if (camera && group)
    return v.groupMatrices->matrix * v.cameraMatrices->viewProjection;
  if (camera)
    return v.cameraMatrices->viewProjection;
  if (group)
    return v.groupMatrices->matrix * getCameraMatrix(v);
  // Takes the object's depth off, so that points at z = v.z are drawn at pixel scale: with v.z 500
  // they come to z = 0.
  return Media::translation(0, 0, -v.z) * getCameraMatrix(v);
}

Media::Float4x4 ObjectContext::calcCameraProjection(const Effect::OutputView& v, const LightProjection& light)
{
  // Without camera matrices the light is aimed at the origin.
  const Media::Float4 target = v.cameraMatrices ? v.cameraMatrices->target : Media::Float4{0, 0, 0, 1};
  const Media::Float4 eye{target.x + light.dx, target.y + light.dy, target.z + light.dz, 1};
  const Media::Float4x4 look = Media::lookTo(eye, {-light.dx, -light.dy, -light.dz, 0}, {0, 1, 0, 0});
  Media::Float4x4 o;
  // Parallel projection: x and y within half of `size` reach the edges of clip space, and y is
  // flipped. With size 2000, x = 500 gives 0.5.
  o.m[0][0] = 2.0f / light.size;
  o.m[1][1] = -2.0f / light.size;
  o.m[2][2] = 1.0f / light.depth;
  // Puts the eye in the middle of the depth range, so half of `depth` behind it is covered too.
  // With depth 4000, z = -2000 gives 0 and z = 1000 gives 0.75.
  o.m[3][2] = 0.5f;
  return look * o;
}

} // namespace Render

namespace Effect {

// The whole way from the object's own coordinates to clip space; the object matrix stands first
// because points are row vectors.
Media::Float4x4 OutputView::getMatrix() const
{
  return Render::ObjectContext::getObjectMatrix(*this) * Render::ObjectContext::getCameraMatrix(*this);
}

} // namespace Effect
