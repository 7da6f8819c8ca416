// What "シーンチェンジ" draws while a frame renders: the before image is rendered on the walking
// thread (the layers before the object at the frame before its start), the transition runs in the
// object's job over the frame drawn so far.
#include <algorithm>
#include <cmath>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Control/SceneChange.h"
#include "Effect/Filter/FilterImage.h"
#include "Effect/Output/OutputView.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/ObjectContext.h"
#include "Render/RenderVideoWorker.h"
#include "Resource/SharedResourceSet.h"
#include "Resource/TransitionResource.h"
#include "Shader/BuiltinShaders.h"
#include "Shader/PixelShaderList.h"
#include "System/Log.h"

namespace Effect {

namespace {

using Params = SceneChange::SceneChangeParams;
using Define = SceneChange::SceneChangeDefine;

constexpr double kDegree = 0.017453292;
constexpr float kTransparent[4] = {0, 0, 0, 0};

// Blend states: 0 premultiplied "over", 5 and 6 by the second colour's alpha, 21 by the factor.
const Shader::BlendState* blendState(std::size_t i) { return Resource::SharedResourceSet::require().blends().get(i); }
Shader::PixelShaderList& shaders() { return Resource::SharedResourceSet::require().shaders(); }

int frameWidth(const Params& p) { return int(p.frame->width()); }
int frameHeight(const Params& p) { return int(p.frame->height()); }

void copyInto(Media::RenderBuffer& frame, Media::ResourceBuffer& image)
{
  shaders().copy.drawSourceToRenderBuffer(frame, image);
}

// frame = image x (1 - factor) + frame x factor.
void fadeInto(Media::RenderBuffer& frame, Media::ResourceBuffer& image, float factor)
{
  const float f[4] = {factor, factor, factor, factor};
  shaders().copy.drawSourceBlendToRenderBuffer(frame, image, blendState(21), f);
}

VideoImage copyOfFrame(Params& p) { return VideoImage(p.frame->createResourceBuffer(true).release()); }

// Divisions of the strip transitions: the item, at most half the frame height, at least 1.
int stripCount(const Params& p) { return std::clamp(p.divide, 1, std::max(1, frameHeight(p) / 2)); }

void drawOffset(Params& p, Media::ResourceBuffer& image, int dx, int dy)
{
  // The padding brings the struct to the 16 bytes the shared constant buffer was created with.
  const struct {
    std::int32_t offset[2], pad[2];
  } c{{dx, dy}, {0, 0}};
  p.resource->constants.update(&c);
  p.resource->offset.drawSourceConstantToRenderBuffer(*p.frame, image, &p.resource->constants, nullptr);
}

// The image as a flat object of the frame (screen projection), over what is there or replacing it.
void drawFlat(Params& p, const OutputView& view, const VideoImage& image, bool over)
{
  if (over)
    blendState(0)->bind();
  OutputShaderEffect::drawPlaced(view, *p.frame, image, over);
}

// The before image keeps the share 1 - progress: at 0.25 three quarters of it still show.
void crossFade(Params& p, const Define&) { fadeInto(*p.frame, *p.before, p.progress); }

void fadeThrough(Params& p, const float colour[4])
{
  // x runs from 0 to 1 while the before image fades to the colour, then from 1 to 2 while the
  // colour fades to the after image. At progress 0.25, x is 0.5 and the frame is half before
  // image, half colour. The first half can clear the frame because the after image does not show
  // yet.
  const float x = 2 * p.progress;
  if (x < 1) {
    p.frame->clear(colour);
    fadeInto(*p.frame, *p.before, x);
  } else {
    // The before image is no longer needed, so its buffer is reused to hold the plain colour that
    // fades off the after image.
    p.before->clear(colour);
    fadeInto(*p.frame, *p.before, x - 1);
  }
}

void fadeBlack(Params& p, const Define&)
{
  static const float black[4] = {0, 0, 0, 1};
  fadeThrough(p, black);
}

void fadeWhite(Params& p, const Define&)
{
  static const float white[4] = {1, 1, 1, 1};
  fadeThrough(p, white);
}

void slice(Params& p, const Define&)
{
  const int offset = int(float(frameWidth(p)) * (p.reverse ? 1 - p.progress : p.progress));
  const struct {
    std::int32_t offsetX, offsetY, divide, pad;
  } c{p.vertical ? 0 : offset, p.vertical ? offset : 0, stripCount(p), 0};
  p.resource->constants.update(&c);
  Media::ResourceBuffer* source = p.before.get();
  VideoImage after;
  // Reversed, the after image is the one that moves, and its offset runs down to 0. It exists only
  // in the frame, so it has to be copied out before the before image overwrites it.
  if (p.reverse) {
    after = copyOfFrame(p);
    copyInto(*p.frame, *p.before);
    source = after.get();
  }
  p.resource->slice.drawSourceConstantToRenderBuffer(*p.frame, *source, &p.resource->constants, nullptr);
}

void randomLine(Params& p, const Define&)
{
  const int n = stripCount(p);
  // Only the count of the chosen direction is set, the other stays 0. stripCount limits it, so a
  // frame 1080 high gets at most 540 strips.
  const struct {
    float ratio;
    std::int32_t divideX, divideY, pad;
  } c{p.progress, p.vertical ? n : 0, p.vertical ? 0 : n, 0};
  p.resource->constants.update(&c);
  p.resource->randomLine.drawSourceConstantToRenderBuffer(*p.frame, *p.before, &p.resource->constants, nullptr);
}

void slide(Params& p, const Define&)
{
  const double w = frameWidth(p), h = frameHeight(p);
  const double theta = double(p.angle) * kDegree;
  const double f = p.reverse ? 1 - p.progress : p.progress;
  const double s = std::sin(theta), c = std::cos(theta);
  double dx, dy;
  // Lengthens the direction (cos, sin) until one part equals the full frame width or height, which
  // is just enough to move the picture out of the frame. On 1920 x 1080, angle 0 gives (1920, 0)
  // and angle 45 gives (1080, 1080). The test also picks the branch whose divisor is not 0.
  if (std::fabs(h * c) > std::fabs(w * s)) {
    dy = w * s / std::fabs(c);
    dx = c <= 0 ? -w : w;
  } else {
    dx = h * c / std::fabs(s);
    dy = s <= 0 ? -h : h;
  }
  const int ox = int(std::lround(dx * f)), oy = int(std::lround(dy * f));
  if (!p.reverse) {
    drawOffset(p, *p.before, ox, oy);
    return;
  }
  // Here f falls from 1 to 0, so the after image comes in from the far offset and comes to rest at
  // 0 on top of the before image.
  VideoImage after = copyOfFrame(p);
  copyInto(*p.frame, *p.before);
  drawOffset(p, *after, ox, oy);
}

void push(Params& p, const Define&)
{
  int dx = p.vertical ? 0 : frameWidth(p), dy = p.vertical ? -frameHeight(p) : 0;
  if (p.reverse) {
    dx = -dx;
    dy = -dy;
  }
  // The before image travels by (dx, dy) in all and the after image follows one frame behind. On a
  // frame 1920 wide at progress 0.25, the offsets are 480 and 480 - 1920 = -1440.
  const double t = p.progress;
  const int ox = int(std::lround(dx * t)), oy = int(std::lround(dy * t));
  // The frame holds the sole after image, so the copy must come before the clear.
  VideoImage after = copyOfFrame(p);
  p.frame->clear(kTransparent);
  drawOffset(p, *p.before, ox, oy);
  // A whole frame behind the before image: rounded on its own, its offset would leave a column
  // (or row) empty between the two where the before image's lies on a half pixel.
  drawOffset(p, *after, ox - dx, oy - dy);
}

void swap(Params& p, const Define&)
{
  // theta goes from 0 to pi and c from 1 to -1, so the after image comes from z 1024 to 0 while
  // the before image goes from 0 to 1024. The sine swings them apart in opposite directions, by up
  // to 0.33 of the frame's width or height at the middle.
  const double theta = double(p.progress) * 180 * kDegree;
  const float s = float(std::sin(theta)), c = float(std::cos(theta));
  const float e = p.reverse ? s : -s;
  const float g = float(p.vertical ? frameHeight(p) : frameWidth(p)) * 0.33f;
  VideoImage after = copyOfFrame(p);
  p.frame->clear(kTransparent);
  OutputView a, b;
  a.z = (c + 1) * 512;
  b.z = (1 - c) * 512;
  if (p.vertical) {
    a.y = e * g;
    b.y = -e * g;
  } else {
    a.x = -e * g;
    b.x = e * g;
  }
  // The picture with the larger z is drawn first so that the nearer one covers it. At 0.5 both are
  // at z 512, which is where the order changes.
  if (p.progress < 0.5f) {
    drawFlat(p, a, after, false);
    drawFlat(p, b, p.before, false);
  } else {
    drawFlat(p, b, p.before, false);
    drawFlat(p, a, after, false);
  }
}

void shrinkRotate(Params& p, const Define&)
{
  const float x = p.reverse ? 1 - p.progress : p.progress;
  OutputView v;
  // At x = 0.5 the picture is at z 2048, turned by 180 degrees, with alpha 0.75. Reversed, x falls
  // to 0 and the after image flies in along the same path.
  v.z = 8192 * x * x;
  v.rotationZ = 360 * x;
  v.alpha = 1 - x * x;
  if (!p.reverse) {
    drawFlat(p, v, p.before, true);
    return;
  }
  VideoImage after = copyOfFrame(p);
  copyInto(*p.frame, *p.before);
  drawFlat(p, v, after, true);
}

void rotate(Params& p, const Define&)
{
  // The before image turns from 0 to 90 degrees, where it is edge on, and the after image takes
  // over there. The added 180 makes it end face on: at progress 0.75 it stands at 135 + 180 = 315
  // degrees, 45 short of flat.
  const float angle = 180 * p.progress * (p.reverse ? -1.0f : 1.0f);
  VideoImage after = copyOfFrame(p);
  p.frame->clear(kTransparent);
  OutputView v;
  const bool first = p.progress < 0.5f;
  (p.vertical ? v.rotationX : v.rotationY) = first ? angle : angle + 180;
  drawFlat(p, v, first ? p.before : after, true);
}

void cubeRotate(Params& p, const Define&)
{
  const float a = float(p.vertical ? frameHeight(p) : frameWidth(p));
  const float d = p.reverse ? -90.0f : 90.0f;
  const float t = p.progress;
  VideoImage after = copyOfFrame(p);
  p.frame->clear(kTransparent);
  // z and centerZ at half the side length set the turning axis behind the face, so that two faces
  // 90 degrees apart meet like the sides of a cube.
  const auto face = [&](const VideoImage& image, float degrees) {
    OutputView v;
    v.z = a / 2;
    v.centerZ = a / 2;
    (p.vertical ? v.rotationX : v.rotationY) = degrees;
    drawFlat(p, v, image, true);
  };
  // The face that is turned further away is drawn first and the other covers it. At t = 0.25 the
  // after image stands at -67.5 degrees and the before image at 22.5.
  if (t < 0.5f) {
    face(after, (t - 1) * d);
    face(p.before, t * d);
  } else {
    face(p.before, t * d);
    face(after, (t - 1) * d);
  }
}

// Strongest in the middle of the object, none at either end.
float peak(float t) { return 1 - std::fabs(2 * t - 1); }

void radialBlur(Params& p, const Define&)
{
  const double strength = double(peak(p.progress)) * 80;
  // The change from before to after image falls where the blur is strongest, which hides the jump.
  // At progress 0.25 the peak is 0.5, so the strength is 40.
  const VideoImage source = p.progress < 0.5f ? p.before : copyOfFrame(p);
  float shiftX = 0, shiftY = 0;
  const VideoImage blurred = p.effect->radial().radialBlur(source, shiftX, shiftY, strength, 0, 0, true);
  // With no result the frame is left alone and goes on showing the after image.
  if (blurred)
    copyInto(*p.frame, *blurred);
}

void blurThrough(Params& p, const Define&)
{
  // Follows the same course as radialBlur with its own scale: at progress 0.25 the range is 200,
  // and at either end it is 0.
  const int range = int(std::lround(double(peak(p.progress)) * 400));
  const VideoImage source = p.progress < 0.5f ? p.before->clone() : copyOfFrame(p);
  const VideoImage blurred = p.effect->bokashiRoutine().blur(source, range, 0, 2);
  if (blurred)
    copyInto(*p.frame, *blurred);
}

} // namespace

const std::vector<SceneChange::SceneChangeDefine>& SceneChange::defines()
{
  // A row's position is its option value, used by kindList, flagsOf and controlVideo, and the
  // masks are numbered after the last row. Adding, removing or moving a row therefore changes the
  // meaning of values already chosen.
  static const std::vector<SceneChangeDefine> table{
      {L"クロスフェード", crossFade, 0},
      {L"暗転", fadeBlack, 0},
      {L"ホワイトアウト", fadeWhite, 0},
      {L"スライス", slice, Reverse | Divide | Vertical},
      {L"ランダムライン", randomLine, Divide | Vertical},
      {L"スライド", slide, Reverse | Angle},
      {L"押し出し", push, Reverse | Vertical},
      {L"スワップ", swap, Reverse | Vertical},
      {L"縮小回転", shrinkRotate, Reverse},
      {L"回転", rotate, Reverse | Vertical},
      {L"キューブ回転", cubeRotate, Reverse | Vertical},
      {L"放射ブラー", radialBlur, 0},
      {L"ぼかし", blurThrough, 0},
  };
  return table;
}

SceneChange::CommonResource::CommonResource()
{
  slice.loadBuiltin(Shader::findBuiltinShader("sceneChangeSlice"));
  offset.loadBuiltin(Shader::findBuiltinShader("sceneChangeOffset"));
  randomLine.loadBuiltin(Shader::findBuiltinShader("sceneChangeRandomLine"));
  // One buffer serves slice, offset and randomLine, so each drawing routine has to update it right
  // before its own pass.
  Media::ConstantBufferCommon::create(constants, nullptr, 16);
  ellipse.loadBuiltin(Shader::findBuiltinShader("sceneChangeEllipse"));
  Media::ConstantBufferCommon::create(ellipseConstants, nullptr, 32);
}

void SceneChange::renderBeforeImage(Render::ObjectContext& context)
{
  // Cleared first, so that an early return leaves no older image behind and takeBeforeImage
  // reports it as missing.
  context.preInput.reset();
  if (!context.worker || !context.scene || !context.object)
    return;
  // The scene outlives the frame's render; the render only borrows it.
  const std::shared_ptr<Edit::Scene> scene(std::shared_ptr<Edit::Scene>(), context.scene);
  // An object on layer 5 that starts at frame 100 asks for frame 99 with 4 as the layer argument.
  context.preInput =
      context.worker->renderSceneFrame(scene, context.object->startFrame - 1, context.time, context.layer - 1);
}

VideoImage SceneChange::takeBeforeImage(Render::ObjectContext& context, const char* place)
{
  if (!context.preInput) {
    System::Log::warnWide(place, L"no before frame buffer");
    return {};
  }
  auto* rendered = dynamic_cast<Render::RenderVideoWorker::RenderingBuffer*>(context.preInput.get());
  Media::RenderBuffer* frame = context.view.target;
  // The cast gives null for another kind of pre-input buffer. The sizes must match because the
  // transitions take their offsets and strip counts from the frame alone and apply them to both
  // images.
  if (!rendered || !frame || rendered->width() != frame->width() || rendered->height() != frame->height()) {
    System::Log::warnWide(place, L"invalid before frame buffer");
    return {};
  }
  // The buffer is this frame's alone: its texture becomes the before image.
  return VideoImage(rendered->takeImage().release());
}

void SceneChange::preInputVideo(Render::ObjectContext& context) { renderBeforeImage(context); }

void SceneChange::controlVideo(Render::ObjectContext& context)
{
  static const char* const place = "Effect::SceneChange::controlVideo";
  VideoImage before = takeBeforeImage(context, place);
  // The frame already shows the after image, so giving up here amounts to a plain cut.
  if (!before)
    return;
  SceneChangeParams p;
  p.effect = this;
  p.resource = &commonResource();
  p.frame = context.view.target;
  p.before = std::move(before);
  // With no object in the context, progress stays 0 and the transition is drawn at its start.
  p.progress = context.object ? progressAt(context.time, context.object->startFrame, context.object->endFrame) : 0;
  p.angle = roundedValue(angle, context);
  p.divide = roundedValue(divide, context);
  p.blur = roundedValue(blur, context);
  p.vertical = vertical.value;
  p.reverse = reverse.value;
  p.keepAspect = keepAspect.value;
  const int k = kind.value;
  const std::vector<SceneChangeDefine>& table = defines();
  if (k >= 0 && k < int(table.size())) {
    const SceneChangeDefine& define = table[std::size_t(k)];
    if (!define.function) {
      System::Log::warnWide(place, L"no scene change func");
      return;
    }
    define.function(p, define);
  } else {
    // A negative kind also ends up here, with a negative mask index that wipe turns down with a
    // warning.
    wipe(p, k - int(table.size()));
  }
}

void SceneChange::wipe(SceneChangeParams& p, int mask)
{
  static const char* const place = "Effect::SceneChange::wipe";
  const auto& transitions = Resource::TransitionResource::getTransitions();
  // Reversed, both the progress and the blend state are turned round: at progress 0.25 the mask is
  // made for 0.75. The before image still gives way to the after image, but the shape runs
  // backwards.
  const float progress = p.reverse ? 1 - p.progress : p.progress;
  std::unique_ptr<Media::ResourceBuffer> image;
  if (mask >= 0 && std::size_t(mask) < transitions.size()) {
    const auto& entry = transitions[std::size_t(mask)];
    // The circle needs no mask image: its coverage is worked out in the pass.
    if (const auto ellipse =
            Resource::transitionEllipse(entry, p.frame->width(), p.frame->height(), progress, p.keepAspect)) {
      drawEllipseWipe(*p.resource, *p.frame, *p.before, *ellipse, p.blur, p.reverse);
      return;
    }
    image = Resource::createTransitionImage(entry, p.frame->width(), p.frame->height(), progress, float(p.blur),
                                            p.keepAspect);
  }
  // Reached for an index outside the list as well as for a mask that could not be made; the frame
  // then keeps the after image.
  if (!image) {
    System::Log::warnWide(place, L"no scene change mask");
    return;
  }
  shaders().copyTwo.drawTwoSourcesToRenderBuffer(*p.frame, *p.before, *image, blendState(p.reverse ? 6 : 5));
}

void SceneChange::drawEllipseWipe(CommonResource& resource, Media::RenderBuffer& frame, Media::ResourceBuffer& before,
                                  const Resource::TransitionEllipse& ellipse, int blur, bool reverse)
{
  // The blur of the painted mask is a tent: boxes of radius ceil(k / 2) and floor(k / 2).
  const int k = std::max(blur, 0);
  // The box widths are twice the radius plus 1. For k = 5 the radii are 3 and 2 and the widths 7
  // and 5; for k = 0 both widths are 0.
  const struct {
    float center[2], radius[2], boxA, boxB, pad[2];
  } c{{ellipse.centerX, ellipse.centerY},
      {ellipse.radiusX, ellipse.radiusY},
      k > 0 ? float(2 * (k - k / 2) + 1) : 0.0f,
      k > 0 ? float(2 * (k / 2) + 1) : 0.0f,
      {0, 0}};
  // ellipseConstants was created with 32 bytes, so a change to this struct has to be made there
  // and in the shader too.
  static_assert(sizeof(c) == 32);
  resource.ellipseConstants.update(&c);
  resource.ellipse.drawSourceConstantToRenderBuffer(frame, before, &resource.ellipseConstants,
                                                    blendState(reverse ? 6 : 5));
}

} // namespace Effect
