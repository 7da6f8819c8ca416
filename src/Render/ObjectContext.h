#pragma once
// The context of one object at one frame: which object is rendered, when, which objects make up
// its filter chain, which controls govern it and where its output goes. The render section keeps
// one working context for its walk and queues a copy with every job; all operations on a context
// run on one thread at a time, so nothing in it is locked.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Effect/Control/CameraRecord.h"
#include "Effect/EffectTypes.h"
#include "Effect/Output/OutputView.h"
#include "Media/Gpu/Matrix.h"
#include "Render/AudioSectionMath.h"
#include "Render/ControlMatrices.h"
#include "Render/SectionInfo.h"

namespace Edit {
class Scene;
class Object;
} // namespace Edit
namespace Media {
class VertexList;
}
namespace Anchor {
class AnchorList;
}

namespace Render {

class ResourceCache;
class PreInputBuffer;
class RenderVideoWorker;

// Offset, size and depth of a light whose shadow map is projected from the camera's target point.
struct LightProjection {
  float dx = 0, dy = 0, dz = 0;
  float size = 1;
  float depth = 1;
};

struct ObjectContext {
  using Chain = std::vector<std::shared_ptr<Edit::Object>>;

  // Flag bytes.
  enum Flag {
    FilterAnchorsOff = 0, // direct drawing: placed pixel-exactly, no filter anchors
    NoRectangle = 1,      // handles as a point, no size handles
    DrawnInPieces = 2,    // drawn several times or in pieces
    OwnPositionOff = 3,   // the output leaves out its own X, Y and Z
    FirstCamera = 4,      // 1 until the first camera batch of the section has ended
    FirstClipping = 5,    // 1 until the first clipping object of the section has been drawn
    ExtendedColor = 6,    // an enabled "拡張色設定" is in the chain
  };

  Edit::Scene* scene = nullptr; // the scene being rendered
  // The scene's focused object as the section began (the UI thread may change the focus while
  // the frame renders); compared only, never used to reach the object.
  const Edit::Object* focusObject = nullptr;
  std::int32_t layer = 0;               // layer index of the current object (0 = first)
  std::int32_t frame = 0;               // frame the current object is evaluated at
  double time = 0.0;                    // the same moment as a possibly fractional frame
  std::int32_t heldFrame = -1;          // before-frame renders: the frame whose pictures media show; else -1
  std::int32_t index = 0;               // sub-object being drawn
  std::int32_t count = 1;               // number of sub-objects
  std::int32_t frameOffset = 0;         // frames by which a piece starts later than its object
  std::shared_ptr<Edit::Object> object; // the current object
  SectionInfo section;                  // of the current object at frame and time
  std::shared_ptr<Chain> chain;         // the filter chain; empty for control objects
  Effect::OutputView view;
  std::shared_ptr<Media::VertexList> vertexList; // drawn instead of the image's quad
  Anchor::AnchorList* anchors = nullptr;         // only in preview renders
  ResourceCache* resources = nullptr;
  std::shared_ptr<PreInputBuffer> preInput;
  ObjectContext* parent = nullptr;
  std::uint8_t flags[7] = {0, 0, 0, 0, 1, 1, 0};
  // Set by the object's job while its input runs when nothing after the input writes into the
  // image (no video filter or only ones that read it, an output that only reads it): an input may
  // then hand out a shared image (a cached still) instead of a copy of its own.
  bool imageReadOnly = false;
  // The video worker of the section (its previous-object image and its view settings).
  RenderVideoWorker* worker = nullptr;
  // Playback renders: how many of the following frames will be asked for next, so that inputs
  // may start loading their media (a movie's pictures) while this frame renders; 0 otherwise.
  std::int32_t readAhead = 0;
  // Set by a camera or group control's pre-input operation for the objects it will govern; the
  // render section moves them into the governed objects' views.
  std::shared_ptr<const CameraMatrices> madeCamera;
  std::shared_ptr<const GroupMatrices> madeGroup;
  // While a camera control opens: its record, which the camera scripts of its chain may change
  // (the camera's matrices are made from it after them); none otherwise.
  Effect::CameraRecord* openingCamera = nullptr;

  // While renderVideo (or a partial filter) runs the chain's filters on the image it then draws:
  // the chain's last enabled video filter, whose result that image is; else none.
  const Effect::EffectBase* finalFilter = nullptr;
  // How a partial filter lays that result into the frame: the part {x0, y0, x1, y1} of a result of
  // that size it shows; none when the object's output draws it.
  std::function<std::array<std::int32_t, 4>(const ObjectContext&, std::uint32_t, std::uint32_t)> finalPlacement;
  // Set on the walking thread when the object after this one may take its image as its own (the
  // previous object's image): all of the image can be seen then.
  bool imageTakenNext = false;
  // How deep runVideoFilters calls are nested (a filter that runs the rest of the chain on a piece
  // of its own is one level down), and the filter the first level is running.
  std::int32_t filterDepth = 0;
  const Effect::EffectBase* runningFilter = nullptr;

  // Copies scene through chain.
  void copyHead(const ObjectContext& other);
  // Makes the object current with its section at this context's frame and time.
  void setCurrent(const std::shared_ptr<Edit::Object>& object);

  // The current object, then the filter objects of the following layers (by the media rule) up
  // to the first object that is not a filter object.
  void buildFilterChain(int media);
  // Appends the governing group controls that carry filters, innermost first.
  void addGroupFilters();
  // preInputVideo of every enabled input and filter of the chain.
  void prepareVideo();
  // filterVideo of every enabled video filter of the chain after `after` (all when none); stops
  // at the first empty result.
  Effect::VideoImage runVideoFilters(Effect::VideoImage image, const Effect::EffectBase* after);
  // The part {x0, y0, x1, y1} of a width x height result of `filter` that can reach the frame,
  // when `filter` runs at the first level, every enabled video filter after it says what of its
  // input it needs (filterInputPart) and where the final result goes is known (the partial
  // filter's placement, the output's own answer); none when all of it can be seen. Asked by the
  // filter once it has changed the view for its result.
  std::optional<std::array<std::int32_t, 4>> seenPart(const Effect::EffectBase& filter, std::uint32_t width,
                                                      std::uint32_t height);
  // Off: seenPart knows nothing and every filter works out its whole result (tests and benches
  // compare the two).
  static void setSeenBounds(bool on);
  // The part {x0, y0, x1, y1} of the chain's width x height input that every enabled video filter
  // needs for what the output brings into the frame (as seenPart, before the first filter); also
  // the final result's size from the whole input. None when the chain has no video filter, one
  // that does not work in place (moves, flips, lays blocks or patterns from the image's corner),
  // or one whose whole image would be too large to make.
  std::optional<std::array<std::int32_t, 4>> seenInputPart(std::uint32_t width, std::uint32_t height,
                                                           std::array<std::uint32_t, 2>& finalSize);
  // Inputs of at least this many pixels (default 4096 x 4096) are cut to seenInputPart, where
  // that is at most half of them (tests lower it).
  static void setInputPartFrom(std::uint64_t pixels);
  // The last enabled video filter of the chain, or none.
  const Effect::EffectBase* lastVideoFilter();
  // The form filters use for their own sub-images.
  Effect::VideoImage applyVideoFilters(Effect::VideoImage image, const Effect::EffectBase* after,
                                       ObjectContext* parent);
  void collectFilterAnchors(int width, int height, const Effect::EffectBase* after);
  void collectCameraFilterAnchors(int width, int height);
  void controlVideo();
  // The output effect of chain element 0 draws the image into the view's target.
  void outputImage(Effect::VideoImage image);
  // What sets imageReadOnly: the chain's video filters (none, or all only reading the image they are
  // given); an output that only reads its image.
  bool hasVideoFilter();
  bool videoFiltersReadOnly();
  bool outputReadsOnly() const;
  void collectOutputAnchors(int width, int height);
  // The view the current object's output (or control) effect gives.
  void getOutputView(Effect::OutputView& out);
  // The job of a media object: input, filters, output.
  void renderVideo();

  // The audio samples of the context's frame for its current object.
  AudioSampleRange getAudioSampleRange() const;

  // Matrices of a view (row vectors, clip space as the drawing uses it).
  static Media::Float4x4 calcPlacementMatrix(const Effect::OutputView& view);
  static Media::Float4x4 calcRotationMatrix(const Effect::OutputView& view);
  static Media::Float4x4 getObjectMatrix(const Effect::OutputView& view);
  static Media::Float4x4 calcScreenMatrix(const Effect::OutputView& view, float width, float height);
  static Media::Float4x4 getCameraMatrix(const Effect::OutputView& view);
  static Media::Float4x4 getViewMatrix(const Effect::OutputView& view);
  static Media::Float4x4 calcCameraProjection(const Effect::OutputView& view, const LightProjection& light);

private:
  // Calls f(object, effect) for every enabled effect of the chain that passes `test`, after
  // `after` when given, with the object current; stops when f returns false.
  template <class Test, class F>
  void walkChain(const Effect::EffectBase* after, Test test, F f);
  // seenPart through `later` (filters with their objects, in chain order) from a width x height
  // image before the first of them; finalSize: the size of the last one's result.
  std::optional<std::array<std::int32_t, 4>>
  seenThrough(const std::vector<std::pair<std::shared_ptr<Edit::Object>, Effect::EffectBase*>>& later,
              std::uint32_t width, std::uint32_t height, std::array<std::uint32_t, 2>& finalSize,
              std::uint32_t* largestSide = nullptr);
  // The image, or the part of it that seenInputPart needs when it is huge, the view's pivot moved
  // by `shift` so that its pixels land where they did; finalSize as seenInputPart's.
  Effect::VideoImage cropInput(Effect::VideoImage image, std::array<std::uint32_t, 2>& finalSize,
                               std::array<float, 2>& shift);
};

// The filter chain of an object at a frame: the object, then the filter objects of the following
// layers (by the media rule) up to the first object that is not a filter object.
std::shared_ptr<ObjectContext::Chain>
makeFilterChain(const Edit::Scene& scene, const std::shared_ptr<Edit::Object>& object, int frame, int media);
// Appends the governing group control (of the named kind) and the groups enclosing it that carry
// filters, innermost first.
void appendGroupFilters(ObjectContext::Chain& chain, const Edit::Scene& scene,
                        const std::shared_ptr<Edit::Object>& group, int frame, int media, const wchar_t* groupName);

} // namespace Render
