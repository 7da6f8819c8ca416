/*
 * Builds the on-screen handles for an object's position and size, and turns drags on them into
 * changes of the number items behind them. collectAnchors is the way in: it checks the locks, lets
 * the effect's addAnchors fill the anchor list, and puts the context back afterwards, since
 * section handles and the path are computed by moving the context to other frames. A handle's id
 * is a point number, from 0 at the start to the last point at the end, or kPositionId for the
 * frame on screen. Drags come in through anchorEvent, go to dragAnchor and end in movePosition.
 */
#include "Effect/Control/AnchorEffects.h"
#include "Anchor/AnchorFlags.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

#include "Anchor/AnchorDrag.h"
#include "Anchor/AnchorList.h"
#include "Anchor/AnchorView.h"
#include "Edit/EditService.h"
#include "Edit/LayerEntry.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Effect/Movement/MovementBase.h"
#include "Effect/Output/OutputView.h"
#include "Event/EventService.h"
#include "Render/ControlMatrices.h"
#include "Render/ObjectContext.h"
#include "Render/RenderVideoWorker.h"
#include "Setting/SettingService.h"
#include "System/Exception.h"

namespace Effect {

namespace {

using namespace Anchor::AnchorFlags;
using Color = Anchor::AnchorList::Color;

// Set by addSectionHandles on the three axis lines and tested by dragAnchor. It shares one word
// with the AnchorFlags bits, so it must not overlap any of them.
constexpr std::uint32_t kAxisHandle = 0x100000;

bool isFocused(const Render::ObjectContext& context)
{
  return context.scene && context.object && context.focusObject == context.object.get();
}

// sections holds only the inner boundaries, so an object with 2 entries has the points 0 to 3: the
// start, two boundaries and the end.
int innerBoundaries(const Edit::Object& object) { return int(object.sections.size()); }

Edit::EditService* editService() { return Edit::EditService::Get(); }

// Movements are told apart by the text of their name, so renaming one breaks the match without any
// compile error. A missing item, movement or name counts as no match.
bool movedBy(const EffectItemNumber* item, const wchar_t* name)
{
  return item && item->movement && item->movement->name && std::wcscmp(item->movement->name, name) == 0;
}

bool timeControlled(const EffectItemNumber* item)
{
  return movedBy(item, L"直線移動(時間制御)") || movedBy(item, L"補間移動(時間制御)");
}

// A colour of style.conf [Color], read once; a missing or malformed value throws.
Color readStyleColor(const char* key)
{
  static const System::IniFile::VALUE missing;
  const Setting::SettingService* settings = Setting::SettingService::Get();
  const System::IniFile::VALUE& value = settings ? settings->styleColor.getSection().findValue(key) : missing;
  const System::IniFile::RGBA c = value.toRGBA();
  return {c.r, c.g, c.b, c.a};
}

// Read on first use and kept for the rest of the run, so later style changes do not show. If the
// read throws, the static stays uninitialised and the next call tries again.
const Color& anchorColor()
{
  static const Color color = readStyleColor("Anchor");
  return color;
}

const Color& centerGroupColor()
{
  static const Color color = readStyleColor("CenterGroup");
  return color;
}

// Any axis other than 0 or 1 selects z, so callers have to rule out values such as -1 first. This
// overload returns a reference, which movePosition and dragAnchor write through.
float& component(Media::Float4& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }
float component(const Media::Float4& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

bool finite(const Media::Float4& p)
{
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w);
}

} // namespace

// The hook is empty until someone assigns it through this reference, so it has to be tested before
// it is called, as anchorEvent does.
std::function<void()>& AnchorEffectBase::clippingViewToggle()
{
  static std::function<void()> hook;
  return hook;
}

// The hook gets the object and a frame and answers with a section number. A negative answer means
// that no section is to be announced.
std::function<int(const AnchorEffectBase::ObjectRef&, int)>& AnchorEffectBase::selectSettingSection()
{
  static std::function<int(const ObjectRef&, int)> hook;
  return hook;
}

// Only the address is compared in addAnchors, and it is never dereferenced there, so it does not
// keep the object alive. It is atomic so that it can be changed and read on different threads.
std::atomic<const Edit::Object*>& AnchorEffectBase::settingObject()
{
  static std::atomic<const Edit::Object*> object{nullptr};
  return object;
}

// Boundaries are stored as offsets from the start frame. With start 100, end 199 and sections {30,
// 60}, the points 0 to 3 give the frames 100, 130, 160 and 199; points outside that range fall to
// the nearer end.
int AnchorEffectBase::pointFrame(const Edit::Object& object, int point)
{
  if (point <= 0)
    return object.startFrame;
  if (point - 1 < int(object.sections.size()))
    return object.startFrame + object.sections[std::size_t(point - 1)];
  return object.endFrame;
}

// Maps an object point to an index in the item's own values, or -1 if the item has none there.
// With 2 inner boundaries, an item of 2 values maps point 0 to 0 and point 3 to 1, but has nothing
// for points 1 and 2. An item of 4 values maps each point to itself, and a single value serves
// every point.
int AnchorEffectBase::valueIndexAt(const EffectItemNumber& item, int point, int inner)
{
  const int c = item.pointCount();
  if (c <= 0)
    return -1;
  if (c == 1 || point == 0)
    return 0;
  if (point >= inner + 1)
    return c - 1;
  return c == inner + 2 ? point : -1;
}

// Gives the point number when the current frame lies exactly on a point, otherwise kPositionId.
// The end is tested before the start, so an object one frame long reports its last point.
int AnchorEffectBase::sectionHandleId(const Render::ObjectContext& context)
{
  if (!context.object)
    return kPositionId;
  const Edit::Object& object = *context.object;
  const int frame = context.frame;
  if (frame == object.endFrame)
    return innerBoundaries(object) + 1;
  if (frame == object.startFrame)
    return 0;
  for (std::size_t i = 0; i < object.sections.size(); ++i)
    if (frame == object.startFrame + object.sections[i])
      return int(i) + 1;
  return kPositionId;
}

// One item with more than one value is enough; x may move while y and z stand still.
bool AnchorEffectBase::positionMoves() const
{
  if (!positionGroup)
    return false;
  for (const EffectItemNumber* item : positionGroup->members)
    if (item->pointCount() > 1)
      return true;
  return false;
}

// A point can be edited as soon as one position item has a value there and its movement allows the
// change. The other items may refuse.
bool AnchorEffectBase::canEditPoint(int point, int inner) const
{
  if (!positionGroup)
    return false;
  for (const EffectItemNumber* item : positionGroup->members) {
    const int index = valueIndexAt(*item, point, inner);
    if (index >= 0 && item->movement && item->movement->canEditPoint(*item, index))
      return true;
  }
  return false;
}

void AnchorEffectBase::collectAnchors(Render::ObjectContext& context, int width, int height)
{
  if (!context.anchors || !context.object || !context.scene || locked)
    return;
  const Edit::LayerEntry& entry = context.scene->getLayerEntry(context.object->layerIndex);
  if (entry.settings() && entry.settings()->lock)
    return;
  std::shared_ptr<EffectBase> self;
  // The anchors need a shared reference to this effect, and it is found by looking for this in the
  // object's chain. An effect that is not in the chain gets no anchors.
  for (const auto& e : context.object->chain)
    if (e.get() == this) {
      self = e;
      break;
    }
  if (!self)
    return;
  // Filters show handles only on the focused object, while other effect types go on and decide for
  // themselves what an unfocused object shows.
  if (type == EffectType::Filter && !isFocused(context))
    return;
  const double time = context.time;
  const float x = context.view.x, y = context.view.y, z = context.view.z;
  // addAnchors may leave the context at another frame and, in MoveXYZAnchorEffect, with a shifted
  // view. The frame is derived again from the saved time, and setCurrent comes last so that it
  // sees the restored values.
  const auto restore = [&] {
    context.time = time;
    context.frame = std::int32_t(time);
    context.view.x = x;
    context.view.y = y;
    context.view.z = z;
    context.setCurrent(context.object);
  };
  try {
    addAnchors(context, self, width, height);
  } catch (...) {
    // The context belongs to the caller, so it is put back before the exception travels on.
    restore();
    throw;
  }
  restore();
}

Anchor::AnchorItem& AnchorEffectBase::addPositionHandle(Anchor::AnchorList& list, const ObjectRef& object,
                                                        const EffectRef& self, int id, const float point[3],
                                                        const Media::Float4x4& matrix, std::uint32_t flags)
{
  if (type == EffectType::Filter)
    return list.addPointAnchor(object, self, id, point, matrix, flags);
  return list.addPositionAnchor(object, self, id, point, matrix, flags);
}

// A class that uses this step has to bring its own version, as MoveXYAnchorEffect does; otherwise
// the call ends in an exception instead of a silently missing handle.
void AnchorEffectBase::setCurrentAnchor(Render::ObjectContext&, const EffectRef&, int, std::uint32_t)
{
  throw System::makeException("Effect::AnchorEffectBase::setCurrentAnchor", "not implement.");
}

void AnchorEffectBase::setSectionAnchor(Render::ObjectContext&, const EffectRef&, int, std::uint32_t)
{
  throw System::makeException("Effect::AnchorEffectBase::setSectionAnchor", "not implement.");
}

void AnchorEffectBase::addPositionMarker(Anchor::AnchorList& list, const float point[3], const Media::Float4x4& matrix)
{
  // The marker takes a point that is already transformed, unlike the handles, which get the point
  // and its matrix separately.
  const Media::Float4 p = Media::transformPoint(point[0], point[1], point[2], matrix);
  if (type == EffectType::Filter)
    list.addPointMarker(this, p, anchorColor());
  else
    list.addPointMarker(this, p, std::nullopt);
}

// Draws the path of the position as a line strip. It leaves the context at the last sampled time,
// so it has to run after everything that depends on the current frame.
void AnchorEffectBase::addTrajectory(Render::ObjectContext& context)
{
  if (!positionMoves() || !context.object)
    return;
  // A single randomly moving item suppresses the whole path.
  for (const EffectItemNumber* item : positionGroup->members)
    if (movedBy(item, L"ランダム移動"))
      return;
  const Edit::Object& object = *context.object;
  bool oneSection = true;
  for (const EffectItemNumber* item : positionGroup->members)
    oneSection = oneSection && (item->flags & EffectItemNumber::kIgnoreSections);
  // The single 64-step path applies only if every position item ignores the sections. Otherwise
  // each section adds 32 steps, so objects with many sections keep their detail.
  const int samples = oneSection ? 64 : 32 * object.sectionCount();
  const bool dots = editService() && editService()->DisplayObjectMovePoint != 0;
  const double start = object.startFrame, end = object.endFrame;
  std::vector<Media::Float4> points;
  points.reserve(std::size_t(samples) + object.sections.size() + 1);
  std::size_t boundary = 0;
  for (int j = 0; j <= samples; ++j) {
    const double t = start + j * (end - start) / samples;
    const Media::Float4 p = getPositionAtTime(context, t);
    points.push_back(p);
    if (dots && j % 4 == 0)
      context.anchors->addDotMarker(this, p);
    const double next = start + (j + 1) * (end - start) / samples;
    // Boundaries between two samples get a point of their own, so that the line does not cut the
    // corner there. With 64 samples over frames 0 to 100 and a boundary at 30, sample 19 lies at
    // 29.6875 and the next at 31.25, so a point at 30 goes in between. The loop also copes with
    // several boundaries inside one step.
    while (!oneSection && boundary < object.sections.size() && j < samples &&
           next >= start + object.sections[boundary]) {
      points.push_back(getPositionAtTime(context, start + object.sections[boundary]));
      ++boundary;
    }
  }
  context.anchors->addLineStrip(this, points.data(), int(points.size()), std::nullopt);
}

// Takes a full target position, not a difference, and applies only what drag.pointB does not yet
// contain. Bits 0, 1 and 2 of axes allow x, y and z, so 7 moves all three and 3 leaves z alone.
void AnchorEffectBase::movePosition(Anchor::AnchorDrag& drag, const Media::Float4& target, unsigned axes)
{
  if (!positionGroup || !drag.object)
    return;
  const int inner = innerBoundaries(*drag.object);
  const std::size_t count = std::min<std::size_t>(positionGroup->members.size(), 3);
  for (std::size_t i = 0; i < count; ++i) {
    if (!(axes & (1u << i)))
      continue;
    float& applied = component(drag.pointB, int(i));
    const double diff = double(component(target, int(i))) - applied;
    if (!std::isfinite(diff))
      continue;
    EffectItemNumber& item = *positionGroup->members[i];
    // Rounded to the item's step; what is left over moves with the next step.
    const double step = std::round(diff * item.scale) / item.scale;
    // pointB stays unchanged here, which is how small movements add up. With scale 10, a target
    // 0.04 away rounds to nothing; when the target reaches 0.08, the item moves by 0.1.
    if (step == 0)
      continue;
    item.addAnchorValue(drag.id, inner, step);
    // Records the rounded step rather than the target, so pointB stays in line with what the item
    // really received.
    applied += float(step);
  }
}

bool AnchorEffectBase::anchorEvent(Anchor::AnchorDrag& drag)
{
  // Returns true for the three kinds of event handled here, even when a press or double click
  // finds nothing to do, and false for the rest.
  switch (drag.event) {
  case Anchor::AnchorDrag::DragLeft:
    dragAnchor(drag);
    return true;
  case Anchor::AnchorDrag::Press:
    // The clipping icon is tested first. After that only ids below kPositionId count, because
    // these are point numbers that pointFrame can turn into a frame.
    if (drag.id == kClippingIconId) {
      if (auto& toggle = clippingViewToggle())
        toggle();
    } else if (drag.id >= 0 && drag.id < kPositionId && drag.object) {
      if (auto& select = selectSettingSection()) {
        const int section = select(drag.object, pointFrame(*drag.object, drag.id));
        // The setting window only answers; the one call of list 5 is made here.
        if (section >= 0)
          if (Event::EventService* events = Event::EventService::Get())
            events->settingSection.call(section);
      }
    }
    return true;
  case Anchor::AnchorDrag::DoubleClick:
    // Handles of the frame on screen lack kSectionPoint, so double-clicking them does not move the
    // cursor.
    if ((drag.flags & kSectionPoint) && drag.object)
      if (Edit::EditService* edit = editService())
        edit->setCursorFrame(pointFrame(*drag.object, drag.id));
    return true;
  default:
    return false;
  }
}

// ---- the drawing outputs and controls ------------------------------------------------------

OutputView MoveEffect::viewAt(Render::ObjectContext& context)
{
  OutputView view;
  getOutputView(view, context);
  // Reads the centerAnchor member that addAnchors sets, so addAnchors has to set it before the
  // section points and the path are computed.
  if (centerAnchor)
    view.centerX = view.centerY = view.centerZ = 0;
  return view;
}

Media::Float4 MoveEffect::getPositionAtTime(Render::ObjectContext& context, double frame)
{
  // Time and frame have to be set before setCurrent, and the view is read only after that. The
  // context stays at this frame when the method returns.
  context.time = frame;
  context.frame = std::int32_t(frame);
  context.setCurrent(context.object);
  const OutputView view = viewAt(context);
  return Media::transformPoint(0, 0, 0, view.getMatrix());
}

// If this effect comes directly after an input that has a number item named サイズ, that item is used
// as long as it does not move. If it does move, the search stops and the effect's own sizeItem is
// used, which may be null.
EffectItemNumber* MoveEffect::getSizeItem(const Edit::Object& object) const
{
  if (object.chain.size() >= 2 && object.chain[1].get() == this && object.chain.front()->type == EffectType::Input)
    for (EffectItem* item : object.chain.front()->items)
      if (auto* number = dynamic_cast<EffectItemNumber*>(item); number && number->name == L"サイズ")
        return movedBy(number, L"移動無し") ? number : sizeItem;
  return sizeItem;
}

// Depends on context.frame, so the caller has to move the context to the wanted frame first. With
// time-controlled movement, or without a size item, the rectangle shows only on the first and last
// frame.
bool MoveEffect::showsRectangle(const Render::ObjectContext& context) const
{
  if (centerAnchor || context.flags[Render::ObjectContext::NoRectangle] ||
      context.flags[Render::ObjectContext::DrawnInPieces] || !context.object)
    return false;
  const EffectItemNumber* size = getSizeItem(*context.object);
  bool timed = timeControlled(size);
  if (positionGroup)
    for (const EffectItemNumber* item : positionGroup->members)
      timed = timed || timeControlled(item);
  if (!timed && size)
    return true;
  return context.frame == context.object->startFrame || context.frame == context.object->endFrame;
}

void MoveEffect::addObjectAnchor(Render::ObjectContext& context, const EffectRef& self, const OutputView& view, int id,
                                 std::uint32_t flags, int width, int height, bool point)
{
  Anchor::AnchorList& list = *context.anchors;
  const Media::Float4x4 world = view.getMatrix();
  const Media::Float4x4 viewMatrix = Render::ObjectContext::getViewMatrix(view);
  Anchor::AnchorItem* item;
  if (point || context.flags[Render::ObjectContext::NoRectangle]) {
    const float origin[3] = {0, 0, 0};
    item = &list.addPositionAnchor(context.object, self, id, origin, world, flags);
  } else {
    const float hw = float(width) / 2, hh = float(height) / 2;
    // An object drawn in pieces gets an upright rectangle around its position, placed with the
    // view matrix. Otherwise the corners are in the object's own pixels and the world matrix
    // places them; a 200 x 100 image runs from -100 to 100 and from -50 to 50.
    if (context.flags[Render::ObjectContext::DrawnInPieces]) {
      const Media::Float4 corners[4] = {{view.x - hw, view.y + hh, view.z, 1},
                                        {view.x - hw, view.y - hh, view.z, 1},
                                        {view.x + hw, view.y - hh, view.z, 1},
                                        {view.x + hw, view.y + hh, view.z, 1}};
      item = &list.addPolygonAnchor(context.object, self, id, corners, viewMatrix, flags);
    } else {
      const Media::Float4 corners[4] = {{-hw, hh, 0, 1}, {-hw, -hh, 0, 1}, {hw, -hh, 0, 1}, {hw, hh, 0, 1}};
      item = &list.addPolygonAnchor(context.object, self, id, corners, world, flags);
    }
  }
  // Dragging has to change the position items, so it uses the view matrix, in whose space x, y and
  // z are given, and not the matrix that places the corners. pointA is the starting position and
  // pointB the part already applied, so both begin equal.
  item->dragMatrix = viewMatrix;
  item->pointA = item->pointB = {view.x, view.y, view.z, 1};
}

void MoveEffect::addSectionHandles(Render::ObjectContext& context, const EffectRef& self, const OutputView& view,
                                   int width, int height)
{
  Anchor::AnchorList& list = *context.anchors;
  const int id = sectionHandleId(context);
  const Media::Float4x4 viewMatrix = Render::ObjectContext::getViewMatrix(view);
  // With a camera, three lines of length 40 are added, one for each axis, so that a drag can
  // change one coordinate at a time. They share the id of the current point.
  if (view.camera) {
    const float position[3] = {view.x, view.y, view.z};
    const Media::Float4 origin = Media::transformPoint(view.x, view.y, view.z, viewMatrix);
    static const struct {
      float dx, dy, dz;
      std::uint32_t flags;
    } axes[3] = {
        {-40, 0, 0, kAxisHandle | kAxisX}, {0, -40, 0, kAxisHandle | kAxisY}, {0, 0, -40, kAxisHandle | kAxisZ}};
    for (const auto& a : axes)
      list.addLineAnchor(origin, Media::transformPoint(view.x + a.dx, view.y + a.dy, view.z + a.dz, viewMatrix),
                         context.object, self, id, position, viewMatrix, a.flags);
  }
  EffectItemNumber* size = getSizeItem(*context.object);
  if (!size || centerAnchor || context.flags[Render::ObjectContext::NoRectangle] ||
      context.flags[Render::ObjectContext::DrawnInPieces] || !size->hasPointAtContext(context) ||
      !showsRectangle(context))
    return;
  // Corners in the object's own pixels; the editing space is the one of the position items, where
  // the centre offset is turned and scaled with the object. The start size travels in its w.
  const float origin[3] = {context.view.x, context.view.y, context.view.z};
  // The w of 0 makes the centre offset a direction, so it is turned and not shifted. That also
  // leaves w free to carry the size afterwards.
  Media::Float4 center =
      Media::transform({view.centerX, view.centerY, view.centerZ, 0}, Render::ObjectContext::calcRotationMatrix(view));
  // A size of 150 is stored as 1.5; dragSizeHandle multiplies by 100 again.
  center.w = float(size->getValue(context) / 100);
  // kInputSize records that the size belongs to the input, so that dragSizeHandle looks up that
  // item again instead of writing to sizeItem.
  list.addSizeAnchors(context.object, self, id, width, height, origin, center,
                      Render::ObjectContext::calcPlacementMatrix(view), view.getMatrix(), viewMatrix,
                      size == sizeItem ? 0 : kInputSize);
}

void MoveEffect::addAnchors(Render::ObjectContext& context, const EffectRef& self, int width, int height)
{
  Edit::EditService* edit = editService();
  // viewAt and showsRectangle read this member, so it is set before either of them runs.
  centerAnchor = edit && edit->DisplayObjectCenterAnchor != 0;
  std::uint32_t sectionFlags = kSectionPoint, currentFlags = kSelectable;
  const OutputView& base = context.view;
  const bool flatGroup = !base.group || !base.groupMatrices || base.groupMatrices->flat;
  // Snapping works in the plane of the screen, so it is offered only without a camera and with no
  // group or a flat one.
  if (!base.camera && flatGroup) {
    sectionFlags = kSnaps | kSectionPoint;
    currentFlags = kSnaps | kSnapTarget | kSelectable;
  }
  Anchor::AnchorList& list = *context.anchors;
  if (context.object->clipping && context.flags[Render::ObjectContext::FirstClipping]) {
    const bool shown = !context.worker || Render::RenderVideoWorker::read(context.worker->VisibleClippingObject) != 0;
    list.addIconAnchor(context.object, self, kClippingIconId, shown ? 3 : 4);
  }
  const bool focused = isFocused(context);
  const bool moves = positionMoves();
  // The handles of the frame on screen follow the image; only the section points and the path
  // take the centre switch.
  OutputView view;
  getOutputView(view, context);
  std::uint32_t flags = currentFlags;
  // Only a focused object that does not move keeps its handle without the kSelectedOnly flag.
  if (!(focused && !moves))
    flags |= kSelectedOnly;
  addObjectAnchor(context, self, view, kPositionId, flags, width, height, false);
  const float center[3] = {view.centerX, view.centerY, view.centerZ};
  list.addCenterAnchor(context.object, self, center, view.getMatrix(),
                       (currentFlags & (kSnaps | kSnapTarget)) | (focused ? 0 : kSelectedOnly));
  if (!focused)
    return;
  if (view.group && view.groupMatrices)
    list.addPointMarker(this, Media::transformPoint(0, 0, 0, Render::ObjectContext::getViewMatrix(view)),
                        centerGroupColor());
  // If the camera's chain begins with a CameraTargetMark, it is told where the focused object
  // stands, with the group matrix already applied.
  if (view.camera && !view.camera->chain.empty())
    if (auto* mark = dynamic_cast<CameraTargetMark*>(view.camera->chain.front().get())) {
      Media::Float4 target{view.x, view.y, view.z, 1};
      if (view.group && view.groupMatrices)
        target = Media::transform(target, view.groupMatrices->matrix);
      mark->markedTarget = target;
    }
  // Size handles, section points and the path appear only for the object stored in settingObject.
  if (settingObject().load() != context.object.get())
    return;
  addSectionHandles(context, self, view, width, height);
  if (!moves)
    return;
  const Edit::Object& object = *context.object;
  const int inner = innerBoundaries(object);
  for (int i = 0; i <= inner + 1; ++i) {
    if (!canEditPoint(i, inner))
      continue;
    const int frame = pointFrame(object, i);
    // Each point is evaluated at its own frame, so the context moves there before viewAt and
    // showsRectangle read it.
    context.frame = frame;
    context.time = frame;
    context.setCurrent(context.object);
    const OutputView at = viewAt(context);
    const bool rectangle = showsRectangle(context) || context.flags[Render::ObjectContext::DrawnInPieces];
    addObjectAnchor(context, self, at, i, sectionFlags, width, height, !rectangle);
  }
  addTrajectory(context);
}

void MoveEffect::snapOffset(const Anchor::AnchorDrag& drag, float& dx, float& dy)
{
  if (!drag.control || drag.snapPoints.empty())
    return;
  const Anchor::AnchorView::ViewRect& r = drag.control->view;
  const float halfW = std::max(1.0f, r.right - r.left) / 2, halfH = std::max(1.0f, r.bottom - r.top) / 2;
  // Compared in screen pixels; the margin keeps a distance of exactly 8 from snapping through
  // rounding of the clip-space values.
  constexpr float kReach = 8 - 1e-3f;
  float correctX = 0, correctY = 0;
  for (const auto& p : drag.snapPoints) {
    // Snap points are in clip space, from -1 to 1 with y upwards, while the drag offset is in
    // pixels with y downwards, hence the sign change. In a view 800 wide, x 0.5 becomes 200; with
    // dx 5 it is at 205, and a target at 210 raises dx to 10.
    const float cx = p.first * halfW + dx, cy = -p.second * halfH + dy;
    for (const auto& t : drag.control->snapTargets) {
      // The dragged object and the selected ones are left out, otherwise the handle could snap to
      // its own object.
      if (t.object && (t.object == drag.object.get() || t.object->selected))
        continue;
      const float ex = t.x * halfW - cx, ey = -t.y * halfH - cy;
      // x and y snap independently, possibly to different targets. If several targets are in
      // reach, the last one wins, not the nearest.
      if (std::fabs(ex) < kReach)
        correctX = ex;
      if (std::fabs(ey) < kReach)
        correctY = ey;
    }
  }
  dx += correctX;
  dy += correctY;
}

void MoveEffect::dragSizeHandle(Anchor::AnchorDrag& drag)
{
  if (!drag.object)
    return;
  EffectItemNumber* size = (drag.flags & kInputSize) ? getSizeItem(*drag.object) : sizeItem;
  if (!size)
    return;
  // The pivot is the opposite corner; b runs from it to the handle at the press, c to where the
  // handle is dragged (x and y only).
  const Media::Float4& pivot = drag.vectorC;
  const Media::Float4 dragged =
      drag.getDraggedPosition(drag.pointA, drag.dragMatrix, float(drag.offsetX), float(drag.offsetY));
  const float bx = drag.pointA.x - pivot.x, by = drag.pointA.y - pivot.y;
  const float cx = dragged.x - pivot.x, cy = dragged.y - pivot.y;
  const float lengthB = std::hypot(bx, by), lengthC = std::hypot(cx, cy);
  // A handle dragged across the pivot, or to within 16 of it, counts as 16 away, so the size
  // cannot reach zero or flip. From 200 away at a start size of 100, the smallest result is 16 /
  // 200 x 100 = 8, while dragging out to 300 gives 150.
  const float n = cx * bx + cy * by > 0 && lengthC > 16 ? lengthC : 16;
  const float d = lengthB > 16 ? lengthB : 16;
  const float ratio = n / d;
  const double value = double(ratio) * double(drag.vectorD.w) * 100;
  // Checked before anything is written, so a bad value leaves both size and position as they were.
  if (!std::isfinite(ratio) || !std::isfinite(value) || !finite(pivot) || !finite(drag.vectorD))
    return;
  // The value is computed from the press each time and set outright, so repeated drag events do
  // not multiply the size.
  size->setAnchorValue(drag.id, innerBoundaries(*drag.object), value);
  // The position follows so that the pivot stays: pivot + b x ratio / 2 + ratio x the centre
  // offset, against the same at the press, moved from what was applied already.
  const Media::Float4 start{pivot.x + bx / 2 + drag.vectorD.x, pivot.y + by / 2 + drag.vectorD.y,
                            pivot.z + (drag.pointA.z - pivot.z) / 2 + drag.vectorD.z, 1};
  const Media::Float4 now{pivot.x + bx * ratio / 2 + ratio * drag.vectorD.x,
                          pivot.y + by * ratio / 2 + ratio * drag.vectorD.y,
                          pivot.z + (drag.pointA.z - pivot.z) * ratio / 2 + ratio * drag.vectorD.z, 1};
  // With the pivot at x 0, the handle at 200, no centre offset and a ratio of 1.5, the centre
  // moves from 100 to 150, so the target lies 50 beyond pointA.
  const Media::Float4 target{drag.pointA.x + now.x - start.x, drag.pointA.y + now.y - start.y,
                             drag.pointA.z + now.z - start.z, 1};
  movePosition(drag, target, 7);
}

void MoveEffect::dragAnchor(Anchor::AnchorDrag& drag)
{
  // Size and axis handles are sorted out first, because the rest of the method treats the drag as
  // a free move of the whole position.
  if (drag.flags & kSizeHandle) {
    dragSizeHandle(drag);
    return;
  }
  float dx = float(drag.offsetX), dy = float(drag.offsetY);
  if (drag.flags & kAxisHandle) {
    // One coordinate, by the axis factor the handle got on the screen.
    const int axis = (drag.flags & kAxisX) ? 0 : (drag.flags & kAxisY) ? 1 : (drag.flags & kAxisZ) ? 2 : -1;
    if (axis < 0)
      return;
    const Media::Float4 dragged = drag.getDraggedPosition(drag.pointA, drag.dragMatrix, dx, dy);
    Media::Float4 target = drag.pointA;
    component(target, axis) += drag.vectorC.x * (component(dragged, axis) - component(drag.pointA, axis));
    movePosition(drag, target, 1u << axis);
    return;
  }
  Edit::EditService* edit = editService();
  // Changes dx and dy while they are still screen pixels, before they are turned into a position.
  if (edit && edit->AnchorObjectMoveSnap != 0 && (drag.flags & kSnaps))
    snapOffset(drag, dx, dy);
  const Media::Float4 target = drag.getDraggedPosition(drag.pointA, drag.dragMatrix, dx, dy);
  movePosition(drag, target, 7);
}

// ---- the point families --------------------------------------------------------------------

Media::Float4x4 MoveXYAnchorEffect::handleMatrix(Render::ObjectContext& context)
{
  OutputView view;
  context.getOutputView(view);
  return view.getMatrix();
}

void MoveXYAnchorEffect::addPointHandle(Render::ObjectContext& context, const EffectRef& self, int id,
                                        const float point[3], const Media::Float4x4& matrix, std::uint32_t flags)
{
  Anchor::AnchorItem& item = addPositionHandle(*context.anchors, context.object, self, id, point, matrix, flags);
  // The handle is placed and dragged with the same matrix, so the dragged point comes out in the
  // coordinates of the position items.
  item.dragMatrix = matrix;
  item.pointA = item.pointB = {point[0], point[1], point[2], 1};
}

void MoveXYAnchorEffect::setCurrentAnchor(Render::ObjectContext& context, const EffectRef& self, int id,
                                          std::uint32_t flags)
{
  if (!positionGroup)
    return;
  const bool focused = isFocused(context), moves = positionMoves();
  if (!(focused && !moves))
    flags |= kSelectedOnly;
  if (type != EffectType::Filter)
    flags |= kSelectable;
  float point[3] = {0, 0, 0};
  // Takes at most two items, or three with withZ; coordinates without an item stay 0.
  const std::size_t count = std::min<std::size_t>(positionGroup->members.size(), withZ ? 3 : 2);
  for (std::size_t i = 0; i < count; ++i)
    point[i] = float(positionGroup->members[i]->getValue(context));
  const Media::Float4x4 matrix = handleMatrix(context);
  addPointHandle(context, self, id, point, matrix, flags);
  if (focused && moves)
    addPositionMarker(*context.anchors, point, matrix);
}

void MoveXYAnchorEffect::setSectionAnchor(Render::ObjectContext& context, const EffectRef& self, int point,
                                          std::uint32_t flags)
{
  if (!positionGroup || !context.object)
    return;
  const int inner = innerBoundaries(*context.object);
  float p[3] = {0, 0, 0};
  const std::size_t count = std::min<std::size_t>(positionGroup->members.size(), withZ ? 3 : 2);
  for (std::size_t i = 0; i < count; ++i) {
    const EffectItemNumber& item = *positionGroup->members[i];
    // Uses the values stored at the point instead of evaluating the movement. If one coordinate
    // has no value there, the point gets no handle, and the context has not been moved yet.
    const int index = valueIndexAt(item, point, inner);
    if (index < 0)
      return;
    p[i] = float(item.valueAt(index));
  }
  const int frame = pointFrame(*context.object, point);
  context.frame = frame;
  context.time = frame;
  // handleMatrix reads the context, so the context has to stand at the point's frame before the
  // handle is added.
  context.setCurrent(context.object);
  addPointHandle(context, self, point, p, handleMatrix(context), flags);
}

Media::Float4 MoveXYAnchorEffect::getPositionAtTime(Render::ObjectContext& context, double frame)
{
  context.time = frame;
  context.frame = std::int32_t(frame);
  context.setCurrent(context.object);
  float p[3] = {0, 0, 0};
  if (positionGroup) {
    const std::size_t count = std::min<std::size_t>(positionGroup->members.size(), withZ ? 3 : 2);
    // Takes the fractional time, so path samples between two frames give different positions.
    for (std::size_t i = 0; i < count; ++i)
      p[i] = float(positionGroup->members[i]->getValueAtSubframe(context, frame));
  }
  return Media::transformPoint(p[0], p[1], p[2], handleMatrix(context));
}

void MoveXYAnchorEffect::addAnchors(Render::ObjectContext& context, const EffectRef& self, int, int)
{
  // The handle for the current frame comes first, because the section handles and the path move
  // the context away from it.
  setCurrentAnchor(context, self, kPositionId, 0);
  if (!isFocused(context) || !positionMoves())
    return;
  const int inner = innerBoundaries(*context.object);
  for (int i = 0; i <= inner + 1; ++i)
    if (canEditPoint(i, inner))
      setSectionAnchor(context, self, i, kSectionPoint);
  addTrajectory(context);
}

void MoveXYAnchorEffect::dragAnchor(Anchor::AnchorDrag& drag)
{
  const Media::Float4 target =
      drag.getDraggedPosition(drag.pointA, drag.dragMatrix, float(drag.offsetX), float(drag.offsetY));
  movePosition(drag, target, withZ ? 7 : 3); // a plane filter keeps its z
}

Media::Float4x4 MoveXYZAnchorEffect::handleMatrix(Render::ObjectContext& context)
{
  // The view is the object's without this offset; its matrix is taken where the object is drawn
  // with it (the screen matrix depends on the position).
  OutputView view;
  context.getOutputView(view);
  OutputView drawn = view;
  // Needs all three items; with fewer, the matrix is taken at the view's own position.
  if (positionGroup && positionGroup->members.size() >= 3) {
    drawn.x += float(positionGroup->members[0]->getValue(context));
    drawn.y += float(positionGroup->members[1]->getValue(context));
    drawn.z += float(positionGroup->members[2]->getValue(context));
  }
  return Media::translation(view.x, view.y, view.z) * Render::ObjectContext::getViewMatrix(drawn);
}

Anchor::AnchorItem& MoveXYZAnchorEffect::addPositionHandle(Anchor::AnchorList& list, const ObjectRef& object,
                                                           const EffectRef& self, int id, const float point[3],
                                                           const Media::Float4x4& matrix, std::uint32_t flags)
{
  // Adds a position anchor whatever the effect type, where the base version would give a filter a
  // point anchor.
  return list.addPositionAnchor(object, self, id, point, matrix, flags);
}

void MoveXYZAnchorEffect::addAnchors(Render::ObjectContext& context, const EffectRef& self, int width, int height)
{
  // Takes this effect's own offset out of the view, because the handle's point already carries it.
  // With view.x 130 and an own x of 30, the view goes back to 100 and the handle adds the 30.
  // collectAnchors restores the view afterwards.
  if (positionGroup && positionGroup->members.size() >= 3) {
    context.view.x -= float(positionGroup->members[0]->getValue(context));
    context.view.y -= float(positionGroup->members[1]->getValue(context));
    context.view.z -= float(positionGroup->members[2]->getValue(context));
  }
  MoveXYAnchorEffect::addAnchors(context, self, width, height);
}

} // namespace Effect
