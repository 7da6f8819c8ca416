// What the control effects and the camera filters compute while a frame renders.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "Anchor/AnchorDrag.h"
#include "Anchor/AnchorList.h"
#include "Edit/Command/EditCommand.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Control/ControlEffects.h"
#include "Effect/Filter/FilterImage.h"
#include "Effect/Movement/MovementBase.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Gpu/VertexList.h"
#include "Media/Gpu/VertexShader.h"
#include "Render/AudioObjectContext.h"
#include "Render/AudioSectionMath.h"
#include "Render/CameraBloomBase.h"
#include "Render/ControlMatrices.h"
#include "Render/ObjectContext.h"
#include "Render/RenderService.h"
#include "Render/RenderVideoWorker.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/BlendStateList.h"
#include "Shader/BuiltinShaders.h"
#include "Shader/PixelShaderList.h"

namespace Effect {

namespace {

float value(const EffectItemNumber& item, const Render::ObjectContext& context)
{
  return float(item.getValue(context));
}

float frameWidth(const Render::ObjectContext& context)
{
  // A scene size of 0 or less counts as 1; at height 0 calcRecord would turn every set field of
  // view into a focal length of 0.
  return context.scene ? float(std::max(context.scene->width, 1)) : 1920.0f;
}

float frameHeight(const Render::ObjectContext& context)
{
  return context.scene ? float(std::max(context.scene->height, 1)) : 1080.0f;
}

} // namespace

// --- グループ制御 ---

bool GroupControl::isFlat(const Render::ObjectContext& context) const
{
  // The comparison comes after rounding to float, so a scale of 100.000001 still counts as 100. X
  // and Y are not tested: a shift within the plane leaves the group flat.
  return value(scale, context) == 100.0f && value(z, context) == 0.0f && value(rotationZ, context) == 0.0f &&
         value(rotationY, context) == 0.0f && value(rotationX, context) == 0.0f;
}

Render::GroupMatrices GroupControl::calcMatrices(const Render::ObjectContext& context,
                                                 const Render::GroupMatrices* outer, float width, float height) const
{
  using namespace Media;
  const float gx = value(x, context), gy = value(y, context), gz = value(z, context);
  const float s = value(scale, context) * 0.01f;
  // Points are row vectors, so the product reads left to right: turn about Z, Y and X, scale, then
  // move. With the move last, the turns and the scale act about the group's own centre. At scale
  // 200 and X 100 without rotation, a point at x 10 goes to 20 and then to 120.
  const Float4x4 local = Media::rotationZ(value(rotationZ, context) * kDegreeToRadian) *
                         Media::rotationY(value(rotationY, context) * kDegreeToRadian) *
                         Media::rotationX(value(rotationX, context) * kDegreeToRadian) * scaling(s, s, s) *
                         translation(gx, gy, gz);
  Render::GroupMatrices m;
  const bool flat = isFlat(context);
  if (outer) {
    // The group's own placement comes first and the enclosing one after it, so an outer shift of
    // 50 takes the point at 120 to 170. One group in the nest that is not flat makes all those
    // inside it not flat.
    m.matrix = local * outer->matrix;
    m.projection = outer->projection;
    m.flat = outer->flat && flat;
  } else {
    // Only the outermost group makes a projection, from a view that holds nothing but its X and Y.
    // Inner groups copy it, so the whole nest shares one perspective.
    OutputView centre;
    centre.x = gx;
    centre.y = gy;
    m.matrix = local;
    m.projection = Render::ObjectContext::calcScreenMatrix(centre, width, height);
    m.flat = flat;
  }
  return m;
}

void GroupControl::preInputVideo(Render::ObjectContext& context)
{
  // Both the group and its matrices must be present in the view; otherwise this group counts as
  // outermost. The result is a shared const object, so it can outlive this call and its readers
  // cannot alter it.
  const Render::GroupMatrices* outer =
      context.view.group && context.view.groupMatrices ? context.view.groupMatrices.get() : nullptr;
  context.madeGroup = std::make_shared<const Render::GroupMatrices>(
      calcMatrices(context, outer, frameWidth(context), frameHeight(context)));
}

// The matrices were made on the walking thread; the job has nothing to draw.
void GroupControl::controlVideo(Render::ObjectContext&) {}

void GroupControl::getOutputView(OutputView& view, Render::ObjectContext& context)
{
  view = context.view;
  view.x += value(x, context);
  view.y += value(y, context);
  view.z += value(z, context);
}

// --- グループ制御(音声) ---

AudioGain GroupAudioControl::calcGain(double volume, double balance, const AudioGain* outer)
{
  // Balance only lowers the far side. Volume 80 with balance 25 gives right 0.8 and left 0.75 x
  // 0.8 = 0.6; an outer pair of 0.5 left and 1 right then makes that 0.3 and 0.8.
  const float v = float(volume * 0.01);
  AudioGain g{v, v};
  if (balance > 0)
    g.left = float((100.0 - balance) * 0.01) * v;
  else if (balance < 0)
    g.right = float((100.0 + balance) * 0.01) * v;
  if (outer) {
    g.left *= outer->left;
    g.right *= outer->right;
  }
  return g;
}

void GroupAudioControl::controlAudio(Render::AudioObjectContext& context)
{
  const Render::ObjectContext items = context.itemContext();
  const AudioGain* outer = nullptr;
  // One link is enough: the gain of the control at the front of the chain already contains the
  // product of those around it. That control must therefore have run its own controlAudio for this
  // frame first.
  if (context.group && !context.group->chain.empty())
    if (const auto* enclosing = dynamic_cast<const GroupAudioGain*>(context.group->chain.front().get()))
      outer = &enclosing->gain();
  setGain(calcGain(volume.getValue(items), balance.getValue(items), outer));
}

// --- 時間制御(オブジェクト) ---

int TimeControl::frameOfTime(double time) { return int(std::floor(time + 1e-6)); }

// Holds the elapsed frames in steps of h, multiplies them by the repeat count, wraps them into the
// object and reads the position item there as a percentage of the length. Take frames 100 to 199,
// hold 5, repeat 2 and frame 163: elapsed 63 is held at 60, doubled to 120 and wrapped to 20. If
// the position item reads 20 at frame 120, the result is 0.2 x 99 + 100 = 119.8.
double TimeControl::mapTime(const Render::ObjectContext& context, int frame, int holdFrames) const
{
  const Edit::Object& object = *context.object;
  const int start = object.startFrame;
  // This is the offset of endFrame, not a count of frames. The wrap below therefore uses length +
  // 1, so that endFrame itself is still reached.
  const int length = std::max(object.endFrame - start, 0);
  const int h = std::max(holdFrames, 1);
  const int r = std::max(repeat.value, 1);
  // With 100 repeats, r * k leaves the int range beyond about 21 million elapsed frames, hence the
  // wider type.
  const long long elapsed = frame - start;
  const long long k = elapsed - elapsed % h;
  long long e = (r * k) % (length + 1);
  // The remainder takes the sign of the dividend, so a frame before the start gives a negative
  // one. Three frames before a 100-frame object, -3 becomes 97.
  if (e < 0)
    e += length + 1;
  const double p = position.getValueAtFrame(context, start + int(e));
  return p * 0.01 * length + start;
}

void TimeControl::preInputVideo(Render::ObjectContext& context)
{
  // mapTime dereferences the object without a test of its own.
  if (!context.object)
    return;
  const double t = mapTime(context, context.frame, hold.value);
  // What reads the context after this call sees the mapped moment. The time keeps its fraction
  // while the frame is whole: 119.8 gives frame 119, and 28.9999999999 gives 29 because
  // frameOfTime adds 1e-6 before rounding down.
  context.time = t;
  context.frame = frameOfTime(t);
}

void TimeControl::preInputAudio(Render::AudioObjectContext& context)
{
  if (!context.object || !context.scene)
    return;
  const double t = mapTime(context.itemContext(), context.frame, 1);
  const Edit::Scene& scene = *context.scene;
  context.time = t;
  context.frame = frameOfTime(t);
  const double rate = scene.videoRate > 0 ? double(scene.videoRate) : 30.0;
  // The sample comes from the fractional time, so sound does not snap to whole frames. At 44100
  // samples a second, video rate 30 and scale 1, time 10.5 gives sample 15435. A video rate of 0
  // or less counts as 30.
  context.firstSample = std::llround(double(scene.audioRate) * t * double(scene.videoScale) / rate);
}

// --- カメラ制御 ---

Media::Float4 CameraControl::getTarget(const Render::ObjectContext& context) const
{
  Media::Float4 base{0, 0, 0, 1};
  // The camera's own layer counts as the base only while the layer item is a single constant
  // value. The item numbers layers from 1 and layerIndex from 0, so value 3 means index 2. The
  // target items are then an offset from the eye: eye (100, 0, -1024) with items (0, 0, 1) gives
  // target (100, 0, -1023), and moving the camera keeps its direction.
  const bool constant =
      targetLayer.movement && targetLayer.movement->hasFixedPointCount() && targetLayer.movement->pointCount == 1;
  if (constant && context.object && int(targetLayer.valueAt(0)) - 1 == context.object->layerIndex)
    base = {value(x, context), value(y, context), value(z, context), 1};
  else
    base = targetLayer.getPosition(context);
  return {base.x + value(targetX, context), base.y + value(targetY, context), base.z + value(targetZ, context), 1};
}

CameraControl::Record CameraControl::calcRecord(const Render::ObjectContext& context, float height) const
{
  Record r;
  r.eye = {value(x, context), value(y, context), value(z, context), 1};
  r.target = getTarget(context);
  r.tilt = value(tilt, context);
  // The angle spans the frame's height: at height 1080, 60 degrees give 540 / tan(30°), about 935.
  // An angle of 0 leaves the record's default of 1024.
  const float fov = value(fieldOfView, context);
  if (fov > 0)
    r.focal = (height * 0.5f) / std::tan(fov * 0.5f * Media::kDegreeToRadian);
  return r;
}

Media::Float4x4 CameraControl::calcViewMatrix(const Record& record)
{
  Media::Float4 direction{record.target.x - record.eye.x, record.target.y - record.eye.y,
                          record.target.z - record.eye.z, 0};
  if (direction.x == 0 && direction.y == 0 && direction.z == 0)
    direction = {0, 0, 1, 0};
  // The roll follows the look-to, so it turns the finished picture about the viewing axis and
  // leaves eye and direction alone.
  return Media::lookTo(record.eye, direction, record.up) * Media::rotationZ(record.tilt * Media::kDegreeToRadian);
}

Render::CameraMatrices CameraControl::calcMatrices(const Record& record, float width, float height)
{
  Render::CameraMatrices m;
  m.eye = record.eye;
  m.target = record.target;
  m.direction = {record.target.x - record.eye.x, record.target.y - record.eye.y, record.target.z - record.eye.z, 0};
  // The same fallback as in calcViewMatrix, so that the stored direction agrees with the view
  // matrix.
  if (m.direction.x == 0 && m.direction.y == 0 && m.direction.z == 0)
    m.direction = {0, 0, 1, 0};
  m.view = calcViewMatrix(record);
  // A script may set a projection distance of 0 or less: the picture shrinks to the centre, and
  // the matrices stay invertible for the lighting.
  const float focal = record.focal > 1e-3f ? record.focal : 1e-3f;
  m.focal = focal;
  // The record keeps the focal length it came with; only m.focal and the projection use the
  // limited one.
  m.record = record;
  m.viewProjection = m.view * Render::cameraProjection(focal, width, height);
  return m;
}

// Makes the camera's matrices once, at the opening, and leaves them in madeCamera. The steps
// depend on each other: read the items, let the chain's scripts change the record, save that as
// the camera's own, swap in the editing view if it is on, build the matrices, and last collect the
// lights and blooms.
void CameraControl::preInputVideo(Render::ObjectContext& context)
{
  // The closing pass has the camera open already: its matrices are the ones of the opening.
  if (context.view.camera)
    return;
  const float width = frameWidth(context), height = frameHeight(context);
  Record record = calcRecord(context, height);
  // The camera filters of the camera's chain prepare themselves: its camera scripts run here and
  // may change the camera's own record.
  Render::ObjectContext lights = context;
  // The scripts write through this pointer into the local record, so the record has to outlive
  // prepareVideo. Working on a copy of the context keeps the filter chain and the pointer out of
  // the caller's context.
  lights.openingCamera = &record;
  lights.buildFilterChain(int(MediaType::CameraLight));
  lights.prepareVideo();
  // Without an anchor list the editing view is ignored and the camera's own view is rendered.
  const bool freeView =
      context.anchors && context.worker && Render::RenderVideoWorker::read(context.worker->CameraFreeView) != 0;
  // Taken after the scripts have run and before the editing view replaces the record. drawGuides
  // needs this copy to draw the real camera while the scene is seen from elsewhere.
  const Record own = record;
  if (freeView && context.scene) {
    const CameraView& v = context.scene->cameraView;
    record = Record{};
    record.eye = {v.positionX, v.positionY, v.positionZ, 1};
    // The rotation fields hold the target point here, not angles; anchorEvent stores them the same
    // way. Tilt and focal length come from the fresh record, 0 and 1024.
    record.target = {v.rotationX, v.rotationY, v.rotationZ, 1};
  }
  // The lights' records go with this camera's matrices, so a later camera of the frame has only
  // its own.
  Render::CameraMatrices made = calcMatrices(record, width, height);
  // calcMatrices stored the record it was given, which may be the editing view's, so the camera's
  // own is put back.
  made.record = own;
  made.freeView = freeView && context.scene;
  for (const std::shared_ptr<Edit::Object>& object : *lights.chain) {
    // makeRecord reads item values through this context, so it must stand on the object that owns
    // the filter.
    lights.setCurrent(object);
    for (const std::shared_ptr<EffectBase>& effect : object->chain) {
      if (effect->disabled || effect->type != EffectType::Filter || effect->media != MediaType::CameraLight)
        continue;
      if (const auto* light = dynamic_cast<const CameraLight*>(effect.get()))
        made.lights.push_back(light->makeRecord(lights));
      else if (const auto* ambient = dynamic_cast<const CameraLightAmbient*>(effect.get()))
        made.lights.push_back(ambient->makeRecord(lights));
      else if (auto bloom = std::dynamic_pointer_cast<const CameraLightBloom>(effect)) {
        made.blooms.push_back(bloom->makeRecord(lights));
        // The record shares ownership of the filter, so the effect is still alive when the closing
        // job calls applyBloom on it. The move comes last because makeRecord still needs the
        // pointer.
        made.blooms.back().effect = std::move(bloom);
      }
    }
  }
  context.madeCamera = std::make_shared<const Render::CameraMatrices>(std::move(made));
}

void CameraControl::calcCornerRays(const Render::CameraMatrices& camera, float width, float height,
                                   Media::Float4 rays[4])
{
  // In view space the eye is the origin and the image plane lies at z = focal, measured in pixels.
  // For 1920 x 1080 and focal 1024 the top left corner is (-960, -540, 1024), about 1504 from the
  // eye, so its ray before the turn into world space is about (0.64, 0.36, -0.68). A length of 0
  // or NaN gives -z instead.
  const Media::Float4x4 toWorld = Media::inverse(camera.view);
  const float hw = width * 0.5f, hh = height * 0.5f, f = camera.focal;
  const Media::Float4 eye = Media::transformPoint(0, 0, 0, toWorld);
  const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  for (int i = 0; i < 4; ++i) {
    const Media::Float4 c = Media::transformPoint(corners[i][0], corners[i][1], f, toWorld);
    const float dx = eye.x - c.x, dy = eye.y - c.y, dz = eye.z - c.z;
    const float n = std::sqrt(dx * dx + dy * dy + dz * dz);
    rays[i] = n > 0 ? Media::Float4{dx / n, dy / n, dz / n, 0} : Media::Float4{0, 0, -1, 0};
  }
}

CameraControl::CommonResource::CommonResource() { guide.loadBuiltin(Shader::findBuiltinShader("cameraGuidePixel")); }

namespace {

using Color = std::array<float, 4>;

// Guide lines as quads of a width in pixels on the screen, clipped at the camera's near plane
// (where the depth z / w reaches 1), with the depth of the line at each end.
class GuideLines {
public:
  GuideLines(const Media::Float4x4& viewProjection, float width, float height)
      : viewProjection_(viewProjection), width_(width), height_(height)
  {}
  // Takes two world points, cuts the part in front of the near plane away, and stores a quad
  // already in screen coordinates. Working in pixels keeps the line's width the same at any
  // distance.
  void add(const Media::Float4& a, const Media::Float4& b, float lineWidth, const Color& color)
  {
    Media::Float4 p = Media::transform({a.x, a.y, a.z, 1}, viewProjection_);
    Media::Float4 q = Media::transform({b.x, b.y, b.z, 1}, viewProjection_);
    // w - z is 0 on the near plane and negative on the eye's side of it. The negated test also
    // drops a line whose two distances are both NaN.
    const float dp = p.w - p.z, dq = q.w - q.z;
    if (!(dp >= 0 || dq >= 0))
      return;
    const auto cut = [](const Media::Float4& from, const Media::Float4& to, float t) {
      return Media::Float4{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t,
                           from.w + (to.w - from.w) * t};
    };
    // The cut lands where w - z is 0. With dp -1 and dq 3, t is -1 / -4 = 0.25, and -1 + 0.25 x 4
    // is 0. It must precede the division by w, which would mirror points behind the eye.
    if (dp < 0)
      p = cut(p, q, dp / (dp - dq));
    else if (dq < 0)
      q = cut(q, p, dq / (dq - dp));
    if (!(p.w > 0 && q.w > 0))
      return;
    const float px = (p.x / p.w + 1) * 0.5f * width_, py = (1 - p.y / p.w) * 0.5f * height_;
    const float qx = (q.x / q.w + 1) * 0.5f * width_, qy = (1 - q.y / q.w) * 0.5f * height_;
    const float dx = qx - px, dy = qy - py;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line seen end-on has no direction to set its width against, and an endless length would
    // spoil the normal.
    if (!(length > 1e-4f) || !std::isfinite(length))
      return;
    // The normal is half the line width long, and the corners lie on both sides of the line: a
    // horizontal line of width 2 gets the offset (0, 1) and so covers 2 pixels of height.
    const float nx = -dy / length * lineWidth * 0.5f, ny = dx / length * lineWidth * 0.5f;
    // z / w changes linearly across the screen, so the two end values give the right depth along
    // the whole line.
    const float pz = p.z / p.w, qz = q.z / q.w;
    const auto vertex = [&](float x, float y, float z) {
      return Media::XYZ_COL{x / width_ * 2 - 1, 1 - y / height_ * 2, z, color[0], color[1], color[2], color[3]};
    };
    auto& v = list.vertices;
    v.push_back(vertex(px + nx, py + ny, pz));
    v.push_back(vertex(qx + nx, qy + ny, qz));
    v.push_back(vertex(qx - nx, qy - ny, qz));
    v.push_back(vertex(px - nx, py - ny, pz));
  }

  Media::VertexListQuadPosColor list;

private:
  Media::Float4x4 viewProjection_;
  float width_, height_;
};

// The object constants of a draw with that projection, opacity 1 and blend mode 0.
void uploadProjection(const Media::Float4x4& projection)
{
  Shader::ObjectConstants k{};
  // The matrices here multiply row vectors from the left; the shader constants receive the
  // transpose.
  const Media::Float4x4 t = Media::transpose(projection);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      k.projection[i][j] = t.m[i][j];
  k.alpha = 1;
  k.blend = 0;
  OutputShaderEffect::uploadObjectConstants(k);
}

// More grid lines than a preview can show are not drawn (the range and step come from the scene file).
constexpr int kMaxGridLines = 4096;

} // namespace

// Collects the lines on the CPU first and draws them in one call, then adds the camera's pyramid
// in the editing view. The lines are projected with the matrices of the view on screen, while the
// camera's body is placed with its own record.
void CameraControl::drawGuides(Render::ObjectContext& context, Media::RenderBuffer& frame)
{
  const Render::CameraMatrices* camera = context.view.cameraMatrices.get();
  if (!camera || frame.width() == 0 || frame.height() == 0)
    return;
  const float width = float(frame.width()), height = float(frame.height());
  GuideLines lines(camera->viewProjection, width, height);

  if (context.scene && context.worker && Render::RenderVideoWorker::read(context.worker->CameraGrid) != 0) {
    const double range = context.scene->gridRange, step = context.scene->gridStep;
    // The count is checked as a double before it becomes an int, so a tiny step can neither
    // overflow it nor start an endless loop. Range 1000 and step 100 give 20 steps, hence 21 lines
    // each way; the 1e-6 keeps the last one when the quotient falls just short of 20.
    if (range > 0 && step > 0 && 2 * range / step < kMaxGridLines) {
      const Color grey{0.4f, 0.4f, 0.4f, 0.8f};
      const float r = float(range);
      for (int i = 0; i <= int(std::floor(2 * range / step + 1e-6)); ++i) {
        const float x = float(-range + i * step);
        lines.add({x, 0, -r, 1}, {x, 0, r, 1}, 1, grey);
        lines.add({-r, 0, x, 1}, {r, 0, x, 1}, 1, grey);
      }
    }
  }

  // The focused camera marks its own target; else a focused object it governs marked its position.
  const CameraRecord& own = camera->record;
  // This takes the camera's own target even in the editing view, and replaces what a governed
  // object may have marked since the opening.
  if (context.focusObject && context.focusObject == context.object.get())
    markedTarget = own.target;
  if (markedTarget.w != 0) {
    const Media::Float4 t = markedTarget;
    // Long enough to run far past the scene; the part behind the eye is cut off in add.
    constexpr float far = 1000000;
    lines.add({t.x - far, t.y, t.z, 1}, {t.x + far, t.y, t.z, 1}, 1.5f, {0.4f, 0.15f, 0.15f, 0.4f});
    lines.add({t.x, t.y, t.z - far, 1}, {t.x, t.y, t.z + far, 1}, 1.5f, {0.15f, 0.15f, 0.4f, 0.4f});
    lines.add({t.x, t.y - far, t.z, 1}, {t.x, t.y + far, t.z, 1}, 1.5f, {0.1f, 0.2f, 0.1f, 0.4f});
  }

  // In the editing view the camera itself: its image plane, the lines to its eye and its target.
  Media::Float4 eye{}, corners[4];
  if (camera->freeView) {
    // Built from the camera's own record, because the context's view matrix belongs to the editing
    // view here. The image plane stands at the focal distance and is as large as the frame, one
    // unit per pixel.
    const Render::CameraMatrices body = calcMatrices(own, width, height);
    const Media::Float4x4 toWorld = Media::inverse(body.view);
    const float hw = width * 0.5f, hh = height * 0.5f, f = body.focal;
    const float at[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    for (int i = 0; i < 4; ++i)
      corners[i] = Media::transformPoint(at[i][0], at[i][1], f, toWorld);
    eye = Media::transformPoint(0, 0, 0, toWorld);
    const Color white{1, 1, 1, 0.8f};
    for (int i = 0; i < 4; ++i)
      lines.add(corners[i], corners[(i + 1) % 4], 1.0f, white);
    for (int i = 0; i < 4; ++i)
      lines.add(corners[i], eye, 1.5f, white);
    lines.add(eye, own.target, 1.5f, white);
  }

  Resource::SharedResourceSet& set = Resource::SharedResourceSet::require();
  if (!lines.list.vertices.empty()) {
    // The line vertices have been through the camera already, so its matrix must not be applied
    // again. The pyramid below keeps world points and does get viewProjection.
    uploadProjection(Media::Float4x4{});
    bindStates(nullptr, false, true);
    // The lines are tested against the opaque depth and write the frame alone.
    bindSceneWithDepth(frame, nullptr, true);
    set.shaders().objectColoredDepthVertex.bind();
    commonResource().guide.bind();
    drawVertices(nullptr, lines.list);
  }
  if (camera->freeView) {
    // Its viewing pyramid, translucent: it joins the translucent layer of the camera's objects.
    Media::VertexListTrianglePosColor faces;
    const auto face = [&](const Media::Float4& a, const Media::Float4& b, const Color& c) {
      for (const Media::Float4& p : {eye, a, b})
        faces.vertices.push_back({p.x, p.y, p.z, c[0], c[1], c[2], c[3]});
    };
    const Color dark{0, 0, 0, 0.3f}, light{1, 1, 1, 0.3f};
    face(corners[0], corners[1], dark);
    face(corners[1], corners[2], dark);
    face(corners[3], corners[0], dark);
    // Corners 2 and 3 are the bottom ones, so the light face tells which way up the camera is.
    face(corners[2], corners[3], light);
    uploadProjection(camera->viewProjection);
    bindStates(nullptr, false, true);
    bindSceneWithDepth(frame);
    faces.bindDepthShader();
    drawVertices(nullptr, faces);
  }
}

// --- 並行光源(カメラ制御), 環境光(カメラ制御) ---

Render::LightRecord CameraLight::makeRecord(const Render::ObjectContext& context) const
{
  using namespace Media;
  // With all angles 0 the light stands at -z, the side where the default camera stands. Latitude
  // turns it first, then longitude, and tilt last about the z axis. Normalising removes the
  // rounding the three turns leave.
  const Float4x4 r = Media::rotationX(-value(latitude, context) * kDegreeToRadian) *
                     Media::rotationY(-value(longitude, context) * kDegreeToRadian) *
                     Media::rotationZ(value(tilt, context) * kDegreeToRadian);
  const Float4 p = transform({0, 0, -1, 1}, r);
  const float n = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  Render::LightRecord light;
  light.type = shadow.value ? 2 : 1;
  if (n > 0) {
    light.pos[0] = p.x / n;
    light.pos[1] = p.y / n;
    light.pos[2] = p.z / n;
  }
  const float b = value(brightness, context) * 0.01f;
  const auto c = color.getColor();
  light.col[0] = c[0] * b;
  light.col[1] = c[1] * b;
  light.col[2] = c[2] * b;
  // Brightness 50 gives b = 0.5 and 0.5 here. From brightness 100 upwards b is 1 or more and this
  // stays at 0 instead of going negative.
  light.col[3] = std::max(1.0f - b, 0.0f);
  light.range = light.depth = float(shadowRange.value);
  return light;
}

Render::LightRecord CameraLightAmbient::makeRecord(const Render::ObjectContext& context) const
{
  const float b = value(brightness, context) * 0.01f;
  const auto c = color.getColor();
  // Only the three colour parts are set; everything else keeps the record's defaults.
  Render::LightRecord light;
  light.col[0] = c[0] * b;
  light.col[1] = c[1] * b;
  light.col[2] = c[2] * b;
  return light;
}

// --- ライトブルーム(カメラ制御) ---

namespace {
// The padding fills the block to 16 bytes, the unit constant buffers are laid out in. The order of
// the fields has to match the shaders that read them.
struct BloomConstants {
  std::int32_t range;
  float divive;
  std::int32_t pad[2];
};
struct BrightConstants {
  float threshold, ratio, limit, pad;
};
} // namespace

CameraLightBloom::CommonResource::CommonResource()
{
  boxX.loadBuiltin(Shader::findBuiltinShader("cameraBloomBoxX"));
  boxY.loadBuiltin(Shader::findBuiltinShader("cameraBloomBoxY"));
  brightChanged.loadBuiltin(Shader::findBuiltinShader("cameraBloomBrightChanged"));
  Media::ConstantBufferCommon::create(constants, nullptr, sizeof(BloomConstants));
}

Render::BloomRecord CameraLightBloom::makeRecord(const Render::ObjectContext& context) const
{
  Render::BloomRecord record;
  record.strength = float(clampedValue(strength, context) * 0.01);
  // The spread becomes a whole number because it serves as a pixel radius, which applyBloom
  // divides with integer division.
  record.spread = roundedValue(spread, context);
  return record;
}

// A vertical pass into the scratch image and a horizontal one back together make a square box, and
// the result ends up in source again. Radius 25 averages 51 texels per pass, each weighted 1/51.
// Radius 0 leaves the image as it is.
void CameraLightBloom::blur(Media::ResourceBuffer& source, Media::ResourceBuffer& scratch, int radius,
                            std::array<std::int32_t, 4>* reach) const
{
  if (radius <= 0)
    return;
  CommonResource& res = commonResource();
  const BloomConstants c{radius, 1.0f / float(2 * radius + 1), {0, 0}};
  res.constants.update(&c);
  if (!reach) {
    res.boxY.drawSourceConstant(scratch, source, &res.constants, nullptr);
    res.boxX.drawSourceConstant(source, scratch, &res.constants, nullptr);
    return;
  }
  // Sums of transparent texels stay +0 beyond the radius. The parts grow from blur to blur, so
  // what an earlier blur left in the scratch image lies inside the part drawn now.
  const auto grown = [](std::int32_t v, std::int32_t by, std::uint32_t side) {
    // The sum is made in 64 bits so that a large radius cannot overflow before the clamp to the
    // image.
    return std::int32_t(std::clamp<std::int64_t>(std::int64_t(v) + by, 0, side));
  };
  std::array<std::int32_t, 4>& r = *reach;
  // Rows grow before the vertical pass and columns only before the horizontal one, since the first
  // pass spreads nothing sideways. With radius 25, {100, 100, 200, 150} draws as {100, 75, 200,
  // 175} and then as {75, 75, 225, 175}, given an image large enough.
  r[1] = grown(r[1], -radius, source.height());
  r[3] = grown(r[3], radius, source.height());
  res.boxY.drawSourceConstant(scratch, source, &res.constants, nullptr, r);
  r[0] = grown(r[0], -radius, source.width());
  r[2] = grown(r[2], radius, source.width());
  res.boxX.drawSourceConstant(source, scratch, &res.constants, nullptr, r);
}

void CameraLightBloom::applyBloom(Media::RenderBuffer& frame, float s, int r, Media::ResourceBuffer* base,
                                  std::optional<std::array<std::int32_t, 4>> reach) const
{
  // Written as a negation so that a NaN strength also stops here.
  if (!(s > 0) || r <= 0 || frame.width() == 0 || frame.height() == 0)
    return;
  // Nothing over-bright, nothing to add.
  if (reach && Media::isEmptyRect(*reach))
    return;
  Resource::SharedResourceSet& set = Resource::SharedResourceSet::require();
  Shader::PixelShaderList& list = set.shaders();
  const std::unique_ptr<Media::ResourceBuffer> bright =
      Media::ResourceBuffer::create(frame.width(), frame.height(), frame.format());
  const std::unique_ptr<Media::ResourceBuffer> scratch =
      Media::ResourceBuffer::create(frame.width(), frame.height(), frame.format());
  // The part above a luminance of 1.
  const BrightConstants b{1, 1, 1, 0};
  list.smallConstants.update(&b);
  // A base of another size cannot be compared pixel by pixel, so the plain extraction is used
  // then. The comparison samples a resource made from the frame rather than the frame itself.
  if (base && base->width() == frame.width() && base->height() == frame.height()) {
    const std::unique_ptr<Media::ResourceBuffer> now = frame.createResourceBuffer(true);
    list.smallConstants.bind(0);
    commonResource().brightChanged.drawTwoSources(*bright, *now, *base, nullptr);
  } else {
    list.smallConstants.bind(0);
    list.brightExtract.drawRenderBufferSource(*bright, frame);
  }
  // Strength 1 and spread 400 give 0.5 for each of the four additions below.
  const float k = float(r) * s / 800.0f;
  const float factor[4] = {k, k, k, k};
  const auto add = [&] { list.copy.drawSourceBlendToRenderBuffer(frame, *bright, set.blends().get(14), factor); };
  // Each blur works on the result of the one before, so the added glows get wider and softer.
  // Spread 400 uses the radii 25, 25, 50, 100 and 200, which add up to 400: the spread is the
  // farthest the light travels. The reach grows along with them, but it is this function's own
  // copy, so the caller's stays as it was.
  blur(*bright, *scratch, r / 16, reach ? &*reach : nullptr);
  blur(*bright, *scratch, r / 16, reach ? &*reach : nullptr);
  add();
  for (int divisor : {8, 4, 2}) {
    blur(*bright, *scratch, r / divisor, reach ? &*reach : nullptr);
    add();
  }
}

// Runs twice a frame, told apart by whether the view has a camera open. The closing order matters:
// lighting comes before the guides so that they are not lit, the guides before the composite
// because the pyramid joins the translucent layer, and bloom last so that it works on the complete
// picture.
void CameraControl::controlVideo(Render::ObjectContext& context)
{
  Media::RenderBuffer* frame = context.view.target;
  if (!frame)
    return;
  if (!context.view.camera) {
    // Opening: the governed objects start on empty depth and translucency.
    markedTarget = {0, 0, 0, 0};
    frame->clearSceneDepth();
    return;
  }
  const Render::CameraMatrices* camera = context.view.cameraMatrices.get();
  // Over a transparent clear of +0 only what was drawn since can be brighter than 1: the lighting
  // keeps the pixels nothing was drawn on, and the guides are not that bright.
  std::optional<std::array<std::int32_t, 4>> reach;
  // Without such a clear the background itself may be bright, so reach stays empty and bloom
  // covers the whole frame.
  if (frame->clearedToPlusZero())
    reach = frame->writtenSinceClear();
  auto* bloomBase = dynamic_cast<Render::CameraBloomBase*>(context.preInput.get());
  Media::ResourceBuffer* base = bloomBase ? &bloomBase->image : nullptr;
  if (camera && !camera->lights.empty()) {
    Media::Float4 rays[4];
    calcCornerRays(*camera, float(frame->width()), float(frame->height()), rays);
    applyLighting(context, *frame, rays);
  }
  if (context.anchors)
    drawGuides(context, *frame);
  compositeTransparent(*frame);
  if (camera)
    for (const Render::BloomRecord& bloom : camera->blooms)
      if (bloom.effect)
        bloom.effect->applyBloom(*frame, bloom.strength, bloom.spread, base, reach);
}

void CameraControl::getOutputView(OutputView& view, Render::ObjectContext& context)
{
  view = context.view;
  view.x += value(x, context);
  view.y += value(y, context);
  view.z += value(z, context);
}

namespace {

bool freeViewInUse(const Render::ObjectContext& context)
{
  return context.anchors && context.worker && Render::RenderVideoWorker::read(context.worker->CameraFreeView) != 0;
}

// The editing view as the UI thread sees the setting.
bool freeViewSetting()
{
  Render::RenderService* render = Render::RenderService::Get();
  return render && Render::RenderVideoWorker::read(render->getVideoWorker().CameraFreeView) != 0;
}

int largestPointCount(const EffectItemNumberGroup& group)
{
  int n = 0;
  // The member with the most points decides, since a drag writes all three; an empty group gives
  // 0.
  for (const EffectItemNumber* item : group.members)
    n = std::max(n, item->pointCount());
  return n;
}

} // namespace

// A value without movement can be edited from any handle. The current-position handle needs every
// item to be like that. An inner section handle also accepts items that have a point at every
// boundary: with 2 inner boundaries the points are 0 to 3, so a moving item with 4 points passes
// and one with only a start and an end does not. The two end handles are accepted in any case.
bool CameraControl::canEditAt(const Edit::Object& object, int id) const
{
  const int inner = int(object.sections.size());
  if (id == kPositionId)
    return largestPointCount(position) <= 1 && largestPointCount(targetPosition) <= 1;
  if (id >= 1 && id <= inner) {
    for (const EffectItemNumberGroup* group : {&position, &targetPosition}) {
      const int n = largestPointCount(*group);
      if (n > 1 && n != inner + 2)
        return false;
    }
  }
  return true;
}

void CameraControl::addAnchors(Render::ObjectContext& context, const EffectRef& self, int width, int height)
{
  // The opening job leaves the handles to the closing one, which knows the camera's matrices.
  if (!context.view.camera || !context.view.cameraMatrices || !context.anchors)
    return;
  const Render::CameraMatrices& camera = *context.view.cameraMatrices;
  const bool freeView = freeViewInUse(context);
  Anchor::AnchorList& list = *context.anchors;
  if (freeView)
    MoveEffect::addAnchors(context, self, width, height);

  // The handle carries the state anchorEvent starts from: pointA is the target items, pointB the
  // resulting target in the world, and vectorC the angle from +y, the angle about y, the distance
  // and the relative flag. Eye (0, 0, -1024) and target 0 give angles of pi/2 and pi and distance
  // 1024.
  Anchor::AnchorItem& handle = list.addCameraAnchor(context.object, self, sectionHandleId(context), 0x40000000);
  handle.dragMatrix = camera.viewProjection;
  handle.pointA = {value(targetX, context), value(targetY, context), value(targetZ, context), 0};
  handle.pointB = camera.target;
  const float dx = camera.eye.x - camera.target.x, dy = camera.eye.y - camera.target.y,
              dz = camera.eye.z - camera.target.z;
  const bool constant =
      targetLayer.movement && targetLayer.movement->hasFixedPointCount() && targetLayer.movement->pointCount == 1;
  // The same test as in getTarget: the target hangs on the camera, so there is no fixed point to
  // orbit about. The editing view has its own target and is left out.
  const bool relative = !freeView && constant && int(targetLayer.valueAt(0)) - 1 == context.object->layerIndex;
  handle.vectorC = {std::atan2(std::sqrt(dx * dx + dz * dz), dy), std::atan2(dx, dz),
                    std::sqrt(dx * dx + dy * dy + dz * dz), relative ? 1.0f : 0.0f};

  if (context.flags[Render::ObjectContext::FirstCamera]) {
    // The icon shows 0 for the editing view, 1 when both eye and target have a point at this
    // frame, and 2 otherwise.
    const int state =
        freeView ? 0 : (position.hasPointAtContext(context) && targetPosition.hasPointAtContext(context) ? 1 : 2);
    list.addIconAnchor(context.object, self, kViewModeIconId, state);
  }
  if (context.focusObject && context.focusObject == context.object.get())
    list.addPointMarker(this, camera.target, std::nullopt);
}

// Handles the right-button drag itself and leaves other events to MoveEffect. It writes either the
// scene's editing view or the camera's items, and reports a right drag as handled even when
// nothing could be changed.
bool CameraControl::anchorEvent(Anchor::AnchorDrag& drag)
{
  if (drag.event == Anchor::AnchorDrag::Press && drag.id == kViewModeIconId && Edit::EditService::Get())
    Edit::EditCommand::setCameraFreeView(!freeViewSetting());
  if (drag.event != Anchor::AnchorDrag::DragRight)
    return MoveEffect::anchorEvent(drag);
  if (!drag.object)
    return true;
  const bool editable = canEditAt(*drag.object, drag.id);
  const int inner = int(drag.object->sections.size());
  const float pitch0 = drag.vectorC.x, yaw0 = drag.vectorC.y, distance0 = drag.vectorC.z;
  const bool relative = drag.vectorC.w != 0;
  // Moves the world origin by the pixel offset and returns only the displacement, hence w 0.
  const auto worldMove = [&](float dx, float dy) {
    const Media::Float4 moved = drag.getDraggedPosition({0, 0, 0, 1}, drag.dragMatrix, dx, dy);
    return Media::Float4{moved.x, moved.y, moved.z, 0};
  };
  if (relative) {
    if (!editable)
      return true;
    if (drag.ctrl) {
      // The wheel moves it along its viewing direction (the target items), 8 units a step,
      // forward for a turn towards the screen.
      Media::Float4 along{drag.pointA.x, drag.pointA.y, drag.pointA.z, 0};
      const float n = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
      along = n > 0 && std::isfinite(n) ? Media::Float4{along.x / n, along.y / n, along.z / n, 0}
                                        : Media::Float4{0, 0, 1, 0};
      // One step with stepY -1 gives +8 along the direction. With target items (0, 0, 1024) the
      // direction is (0, 0, 1), so Z grows by 8.
      const float amount = -float(drag.stepY) * 8;
      x.addAnchorValue(drag.id, inner, along.x * amount);
      y.addAnchorValue(drag.id, inner, along.y * amount);
      z.addAnchorValue(drag.id, inner, along.z * amount);
      return true;
    }
    // The camera moves against the mouse; its target goes with it.
    const Media::Float4 step = worldMove(-float(drag.stepX), -float(drag.stepY));
    x.addAnchorValue(drag.id, inner, step.x);
    y.addAnchorValue(drag.id, inner, step.y);
    z.addAnchorValue(drag.id, inner, step.z);
    return true;
  }
  // With Shift the target moves against the mouse and the camera keeps its angles to it; else the
  // camera orbits about the target, by the whole movement since the press.
  Media::Float4 target = drag.pointB, targetItems = drag.pointA;
  float yaw = yaw0, pitch = pitch0, distance = distance0;
  if (drag.ctrl) {
    // The wheel dollies: the distance to the target grows by 8 units a step, to at least 4.
    distance = std::max(distance0 + float(drag.stepY) * 8, 4.0f);
  } else if (drag.shift) {
    const Media::Float4 step = worldMove(-float(drag.offsetX), -float(drag.offsetY));
    // Target and target items shift by the same step, because the target is a base point plus the
    // items. Only the items can be written back, but the eye is computed from the target.
    target = {target.x + step.x, target.y + step.y, target.z + step.z, 1};
    targetItems = {targetItems.x + step.x, targetItems.y + step.y, targetItems.z + step.z, 0};
  } else {
    // 2000 pixels make a full turn, 500 a quarter.
    const float turn = 2.0f * 3.14159265f * 0.0005f;
    yaw = yaw0 + float(drag.offsetX) * turn;
    // The limits stay 0.001 short of straight up and straight down. There sin(pitch) is 0, so the
    // yaw would have no effect and the viewing direction would be parallel to the up vector.
    pitch = std::clamp(pitch0 + float(drag.offsetY) * turn, 0.001f, 3.1405928f);
  }
  // The inverse of the angles made in addAnchors: pitch pi/2, yaw pi and distance 1024 put the eye
  // back at z -1024.
  const Media::Float4 eye{target.x + distance * std::sin(yaw) * std::sin(pitch), target.y + distance * std::cos(pitch),
                          target.z + distance * std::cos(yaw) * std::sin(pitch), 1};
  if (!(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z)))
    return true;
  Edit::EditService* edit = Edit::EditService::Get();
  const std::shared_ptr<Edit::Scene> scene = edit ? edit->getCurrentScene() : nullptr;
  // The editing view belongs to the scene, so it may be changed even when the camera's items
  // cannot be edited at this handle; that test comes after this block.
  if (freeViewSetting() && scene) {
    Media::Float4 t = target;
    float ddx = t.x - eye.x, ddy = t.y - eye.y, ddz = t.z - eye.z;
    float length = std::sqrt(ddx * ddx + ddy * ddy + ddz * ddz);
    if (length == 0) {
      ddx = 0, ddy = 0, ddz = 1;
      length = 1;
    }
    // Pushes the stored target out to 256 units along the same direction, so the picture does not
    // change. At distance 64, k is 4 and the target lands at 64 x 4 = 256. Later orbits then turn
    // about that farther point.
    if (length < 256) {
      const float k = 256 / length;
      t = {eye.x + ddx * k, eye.y + ddy * k, eye.z + ddz * k, 1};
    }
    scene->cameraView.positionX = eye.x;
    scene->cameraView.positionY = eye.y;
    scene->cameraView.positionZ = eye.z;
    scene->cameraView.rotationX = t.x;
    scene->cameraView.rotationY = t.y;
    scene->cameraView.rotationZ = t.z;
    return true;
  }
  if (!editable)
    return true;
  x.setAnchorValue(drag.id, inner, eye.x);
  y.setAnchorValue(drag.id, inner, eye.y);
  z.setAnchorValue(drag.id, inner, eye.z);
  // An orbit or a dolly leaves the target where it is, so its items are written only for Shift.
  if (drag.shift) {
    targetX.setAnchorValue(drag.id, inner, targetItems.x);
    targetY.setAnchorValue(drag.id, inner, targetItems.y);
    targetZ.setAnchorValue(drag.id, inner, targetItems.z);
  }
  return true;
}

// --- カメラ制御オプション, 材質設定(カメラ制御) ---

VideoImage CameraOption::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  // The image passes through untouched; the filter only leaves its settings in the view for the
  // drawing of this object.
  context.view.cullBackFace = hideBackFace.value;
  context.view.orientation = orientation.value;
  return image;
}

VideoImage MaterialSetting::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  // The percentage becomes a factor: the default 70 gives 0.7.
  context.view.shine = value(gloss, context) * 0.01f;
  return image;
}

} // namespace Effect
