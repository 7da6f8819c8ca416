/*
 * Builds the timeline panel out of its child controls and keeps scrolling, zoom, cursor and
 * painting in step. The first shown layer and frame and the zoom live in the current scene, while
 * the panel holds what follows from its own size: the visible counts and the scroll ranges. Bars,
 * gauge and events all end in the two scroll updates, which clamp the view and set the bars
 * without painting; a repaint of just the affected controls follows. Most methods do nothing
 * without a current scene, and a zoom has to be applied before the frame scroll is computed, since
 * the visible frame count depends on it.
 */
#include "Component/Timeline/EditComponent.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Component/Timeline/EditLayerHeaderControl.h"
#include "Component/Timeline/EditLayerObjectControl.h"
#include "Component/Timeline/TimeGaugeControl.h"
#include "Control/LayoutControl.h"
#include "Control/RectControl.h"
#include "Control/ScrollBarControl.h"
#include "Control/ZoomGaugeControl.h"
#include "Dialog/DialogItemNumber.h"
#include "Dialog/DialogTemplate.h"
#include "Edit/EditService.h"
#include "Edit/LayerObjectManager.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Plugin/Host/CommonPluginService.h"
#include "Setting/SettingService.h"
#include "Sync/ReadWriteLock.h"
#include "System/Exception.h"
#include "System/Log.h"
#include "Window/BaseMenu.h"
#include "Window/ProgramWindow.h"
#include "Window/Style.h"
#include "Window/StyleBrushList.h"
#include "Window/WindowMouseService.h"

namespace Component {
namespace {

const Window::ClientPlacement kPlacement{0.0f, 0.6f, 0.7f, 1.0f, 3, true};

// A style value of [Layout] read strictly: a missing or malformed key throws.
int layoutValue(const char* key)
{
  Setting::SettingService* settings = Setting::SettingService::Get();
  if (!settings)
    throw System::makeException("Component::EditComponent::EditComponent", "settings service not created.");
  return settings->styleConf.getOrCreateValue("Layout", key).toInt();
}

} // namespace

EditComponent& EditComponent::acquire()
{
  if (EditComponent* p = getPointer())
    return *p;
  return createInstance();
}

void EditComponent::release() { destroyInstance(); }

// Containers are created before the controls placed in them, because each child is given a raw
// pointer to its parent; the destructor undoes this in exactly the reverse order.
EditComponent::EditComponent()
    : WindowClientRenderTarget(L"レイヤー編集", "Window.edit", kPlacement, Window::FloatFrame),
      edit(Edit::EditService::Get()), controls(this, 0, 0, 200, &clientRect, &clientRect)
{
  binding_ = std::make_unique<Setting::SectionBinding>(section_);
  timeGaugeHeight = layoutValue("TimeGaugeHeight");
  layerHeaderWidth = layoutValue("LayerHeaderWidth");
  layerHeight = layoutValue("LayerHeight");
  // the style values are used as sizes: keep them sane
  timeGaugeHeight = std::clamp(timeGaugeHeight, 0, 1000);
  layerHeaderWidth = std::clamp(layerHeaderWidth, 0, 2000);
  layerHeight = std::clamp(layerHeight, 1, 1000);
  // Both limits start at the style's own height, and the menu entries loaded later only widen
  // them, so the style height always stays selectable.
  minLayerHeight = maxLayerHeight = layerHeight;
  const int s = scrollSize();

  mainArea = std::make_unique<Control::LayoutControl>(&controls, 0, 0, -s, -s);
  rulerStrip = std::make_unique<Control::LayoutControl>(mainArea.get(), 0, 0, 0, timeGaugeHeight);
  layerArea = std::make_unique<Control::LayoutControl>(mainArea.get(), 0, timeGaugeHeight, 0, 0);
  bottomStrip = std::make_unique<Control::LayoutControl>(&controls, 0, -s, -s, 0);
  verticalBar = std::make_unique<Control::ScrollBarControl>(&controls, -s, 0, s, 0);
  corner = std::make_unique<Control::RectControl>(rulerStrip.get(), 0, 0, layerHeaderWidth, 0);
  if (corner->brushes)
    corner->fill = &corner->brushes->get(Window::StyleBrushList::Background);
  sceneTab = std::make_unique<SceneButtonControl>(corner.get(), this);
  timeGauge = std::make_unique<TimeGaugeControl>(this, rulerStrip.get(), layerHeaderWidth);
  layerHeader = std::make_unique<EditLayerHeaderControl>(this, layerArea.get(), layerHeaderWidth);
  objectArea = std::make_unique<EditLayerObjectControl>(this, layerArea.get(), layerHeaderWidth);
  timeGauge->objectArea = objectArea.get();
  zoomGauge = std::make_unique<Control::ZoomGaugeControl>(&controls, layerHeaderWidth);
  // the gauge sits in the bottom strip
  zoomGauge->reference = &bottomStrip->full;
  // These are pointers into the bottom strip's rectangles, not copies, so the gauge follows the
  // strip when it moves and must be destroyed before it.
  zoomGauge->clip = &bottomStrip->visible;
  zoomGauge->anchorX = 0;
  zoomGauge->anchorY = 0;
  zoomGauge->anchorW = layerHeaderWidth;
  zoomGauge->anchorH = 0;
  horizontalBar = std::make_unique<Control::ScrollBarControl>(bottomStrip.get(), layerHeaderWidth, -s, 0, s);

  // Each bar changes its own axis and hands back the scene's current value for the other one, so
  // that axis stays where it is.
  verticalBar->onChange = [this](Control::ScrollBarControl*, int v) {
    scrollTo(std::clamp(v, 0, std::max(0, layerRange - visibleLayers)), scene() ? scene()->displayFrame : 0);
  };
  horizontalBar->onChange = [this](Control::ScrollBarControl*, int v) {
    scrollTo(scene() ? scene()->displayLayer : 0, std::clamp(v, 0, std::max(0, frameRange - visibleFrames)));
  };
  // Zooming with the gauge holds the cursor frame at its place on the screen rather than the left
  // edge.
  zoomGauge->onChange = [this](Control::ZoomGaugeControl*, Edit::FrameZoom zoom) {
    setZoom(zoom, scene() ? scene()->cursorFrame : 0, false);
  };
  if (scene())
    sceneTab->text = scene()->name;
  loadLayerHeightMenu();
  updateRowSizes();

  if (eventService) {
    eventService->cursorFrame.add(eventOwner(), [this](int frame) { onCursorFrameChanged(frame); });
    eventService->objectEdited.add(eventOwner(), [this](const Event::EventService::ObjectPtr&) { refreshView(-1); });
    eventService->sceneChanged.add(eventOwner(), [this](int) { onSceneChanged(); });
    eventService->frameShown.add(eventOwner(), [this](int type, int frame) {
      if (type == 2)
        onPlaybackFrame(frame);
    });
    eventService->playing.add(eventOwner(), [this](bool on) {
      if (on)
        return;
      objectArea->popStrip();
      objectArea->procPaint();
    });
    // Registered under the header control instead of eventOwner(), which is why the destructor
    // removes this listener by itself before the header goes.
    eventService->layerRefresh.add(layerHeader.get(), [this] { layerHeader->procPaint(); });
  }
  layoutScrollBars();
  // The ruler shows every change of the frame range at once, whoever made it.
  if (edit)
    edit->frameRangeRedraw = [] {
      // Captures nothing and looks the panel up at each call: the function stays in the edit
      // service after this panel is gone, so a captured pointer would dangle.
      if (EditComponent* timeline = Get(); timeline && timeline->timeGauge)
        timeline->timeGauge->procPaint();
    };
  // The panel of the moment answers (a floating panel is a new instance).
  Plugin::CommonPluginService::setTimelinePointHook([](bool fromMouse, int x, int y, int& layer, int& frame) {
    const EditComponent* timeline = Get();
    if (!timeline)
      return false;
    if (fromMouse)
      return timeline->pointToLayerFrame(timeline->lastMouseX, timeline->lastMouseY, layer, frame);
    const QPoint p = timeline->window ? timeline->window->clientFromScreen(QPoint(x, y)) : QPoint(x, y);
    return timeline->pointToLayerFrame(p.x(), p.y(), layer, frame);
  });
}

// Turns a client position into a layer and frame. The outputs are filled even for a point outside
// the object area, with negatives raised to 0, and the result says whether the point was inside;
// they stay untouched only when there is no object area.
bool EditComponent::pointToLayerFrame(int x, int y, int& layer, int& frame) const
{
  if (!objectArea)
    return false;
  const Window::Rect& area = objectArea->visible;
  const TimelineGeometry g = geometry();
  layer = std::max(0, g.layerAt(y - area.y));
  frame = std::max(0, g.frameAt(x - area.x));
  return area.contains(x, y);
}

// Children go before their parents, the reverse of the constructor, since they hold raw pointers
// to their containers and the zoom gauge points into the bottom strip. The header's listener goes
// first, as its callback uses the header.
EditComponent::~EditComponent()
{
  if (eventService)
    eventService->removeListener(layerHeader.get());
  horizontalBar.reset();
  zoomGauge.reset();
  objectArea.reset();
  layerHeader.reset();
  timeGauge.reset();
  sceneTab.reset();
  corner.reset();
  verticalBar.reset();
  bottomStrip.reset();
  layerArea.reset();
  rulerStrip.reset();
  mainArea.reset();
  binding_.reset();
}

void EditComponent::recreateInstance()
{
  if (!getPointer())
    throw System::makeException("System::Singleton<class Component::EditComponent>::recreateInstance",
                                "singleton instance not created.");
  EditComponent& fresh = createInstance();
  fresh.procShow(true);
}

int EditComponent::scrollSize() const { return Window::Style::scrollBarSize; }

// A borrowed pointer, null without an edit service or a current scene; callers test it and should
// fetch it anew instead of storing it.
Edit::Scene* EditComponent::scene() const { return edit ? edit->getCurrentScene().get() : nullptr; }

// A snapshot of the scene's view for converting between pixels and layers or frames. It does not
// follow later scrolling, so take a new one after the view changes.
TimelineGeometry EditComponent::geometry() const
{
  TimelineGeometry g;
  g.layerHeight = layerHeight;
  if (const Edit::Scene* s = scene()) {
    g.firstFrame = s->displayFrame;
    g.firstLayer = s->displayLayer;
    g.zoom = s->zoom.value();
  }
  return g;
}

// Centres the text in its row, and has to run again whenever layerHeight changes. With a height of
// 30 and a text line of 14, the header offset is (30 - 14) / 2 = 8; objects set aside 6 pixels at
// the top first, giving 6 + (30 - 6 - 14) / 2 = 11.
void EditComponent::updateRowSizes()
{
  const float headerLine =
      layerHeader->fontList ? (*layerHeader->fontList)[Resource::TextFormatList::Control].getLineHeight() : 0;
  layerHeader->rowHeight = layerHeight;
  layerHeader->textOffset = int((layerHeight - headerLine) * 0.5);
  const float objectLine =
      objectArea->fontList ? (*objectArea->fontList)[Resource::TextFormatList::LayerObject].getLineHeight() : 0;
  objectArea->rowHeight = layerHeight;
  objectArea->textOffset = 6 + int((layerHeight - 6 - objectLine) * 0.5);
}

void EditComponent::procPaint()
{
  if (!render.window || isHidden())
    return;
  const Window::Rect& r = clientRect;
  Media::RenderTarget::DrawScope scope(render, r.x, r.y, r.x + r.width, r.y + r.height, true);
  // Walks a copy of the child list, so a paint that adds or removes a control cannot invalidate
  // the loop.
  for (Window::WindowControl* c : std::vector<Window::WindowControl*>(controls.children))
    c->procPaint();
}

// A new panel size changes how many layers and frames fit, so both ranges are computed afresh
// before the children are laid out.
void EditComponent::procMove()
{
  if (Edit::Scene* s = scene()) {
    updateLayerScroll(s->displayLayer, true);
    updateFrameScroll(s->displayFrame, true);
    applyZoom(s->zoom);
  }
  controls.layout();
}

// Places the strip with the horizontal bar and zoom gauge above or below the main area. The main
// area gives up one bar's thickness on that same side, so the two sets of anchors must be changed
// together.
void EditComponent::layoutScrollBars()
{
  const int s = scrollSize();
  if (setting.displayScrollBarUp) {
    mainArea->anchorX = 0, mainArea->anchorY = s, mainArea->anchorW = -s, mainArea->anchorH = 0;
    bottomStrip->anchorX = 0, bottomStrip->anchorY = 0, bottomStrip->anchorW = -s, bottomStrip->anchorH = s;
  } else {
    mainArea->anchorX = 0, mainArea->anchorY = 0, mainArea->anchorW = -s, mainArea->anchorH = -s;
    bottomStrip->anchorX = 0, bottomStrip->anchorY = -s, bottomStrip->anchorW = -s, bottomStrip->anchorH = 0;
  }
  controls.layout();
}

// Sets the first shown layer and the vertical bar; true when the view or the range changed and a
// repaint is due. With reset the range is computed anew and may shrink; without it the range only
// grows, so scrolling back does not pull the end of the bar in.
bool EditComponent::updateLayerScroll(int first, bool reset)
{
  Edit::Scene* s = scene();
  if (!s)
    return false;
  const int q = (clientRect.height - timeGaugeHeight - scrollSize()) / std::max(layerHeight, 1);
  // The row cut off at the bottom counts as visible: 444 pixels at 30 a row give 14 + 1 = 15. With
  // a highest layer of 20 the range is then max(15, 7 + 20) = 27, and the first layer can go up to
  // 12.
  const int visible = q >= 0 ? q + 1 : 0;
  const int wanted = std::min(kLayerRangeLimit, std::max(visible, visible / 2 + s->getHighestLayer()));
  const int oldFirst = s->displayLayer, oldVisible = visibleLayers, oldRange = layerRange;
  if (reset || wanted > layerRange)
    layerRange = wanted;
  layerRange = std::min(layerRange, kLayerRangeLimit);
  visibleLayers = visible;
  s->displayLayer = std::clamp(first, 0, std::max(0, layerRange - visible));
  if (s->displayLayer == oldFirst && visible == oldVisible && layerRange == oldRange)
    return false;
  verticalBar->minimum = 0;
  verticalBar->maximum = layerRange;
  verticalBar->setView(s->displayLayer, s->displayLayer + visible);
  return true;
}

// The counterpart for frames, with the same meaning of reset and of the result. The zoom is pixels
// per 10000 frames: 884 pixels at zoom 20000 show 442 + 1 = 443 frames. Half a view is added
// behind the last frame, so the end of the scene can be scrolled to the middle. The products are
// 64 bits wide and clamped back, since a small zoom makes the counts very large.
bool EditComponent::updateFrameScroll(int first, bool reset)
{
  Edit::Scene* s = scene();
  if (!s)
    return false;
  const int64_t v =
      int64_t(clientRect.width - layerHeaderWidth - scrollSize()) * 10000 / std::max(s->zoom.value(), 1) + 1;
  const int visible = v <= 0 ? 0 : TimelineGeometry::clampInt(v);
  const int64_t wanted64 = std::max<int64_t>(visible, int64_t(visible / 2) + s->getLastFrame());
  const int wanted = TimelineGeometry::clampInt(wanted64);
  const int oldFirst = s->displayFrame, oldVisible = visibleFrames, oldRange = frameRange;
  if (reset || wanted > frameRange)
    frameRange = wanted;
  visibleFrames = visible;
  s->displayFrame = std::clamp(first, 0, std::max(0, frameRange - visible));
  const bool viewMoved = s->displayFrame != oldFirst || visible != oldVisible;
  // Listeners hear only of a moved or resized view; a range that merely grew concerns just the
  // scroll bar below.
  if (viewMoved && eventService)
    eventService->viewRange.call(s->displayFrame, visible);
  if (!viewMoved && frameRange == oldRange)
    return false;
  horizontalBar->minimum = 0;
  horizontalBar->maximum = frameRange;
  horizontalBar->step = 100;
  horizontalBar->setView(s->displayFrame, TimelineGeometry::clampInt(int64_t(s->displayFrame) + visible));
  return true;
}

// Stores the zoom and brings the gauge and the frame scroll in line with it, but paints nothing;
// that is left to the caller.
void EditComponent::applyZoom(Edit::FrameZoom zoom)
{
  Edit::Scene* s = scene();
  if (!s)
    return;
  s->zoom = zoom.value();
  zoomGauge->value = s->zoom;
  zoomGauge->litCount = Edit::FrameZoom::findZoomLevel(s->zoom.value());
  updateFrameScroll(s->displayFrame, false);
}

// With keepStart the given frame becomes the first one shown; otherwise it keeps its distance in
// pixels from the left edge.
void EditComponent::setZoom(Edit::FrameZoom zoom, int frame, bool keepStart)
{
  Edit::Scene* s = scene();
  if (!s)
    return;
  // Both old values must be read before applyZoom, which overwrites the zoom and may clamp the
  // first frame.
  const int oldZoom = s->zoom.value();
  const int oldFirst = s->displayFrame;
  applyZoom(zoom);
  int64_t first = frame;
  if (!keepStart) {
    // The distance under the old zoom, rounded to a pixel, is turned back into frames under the
    // new one. With frame 300, first frame 100 and zoom 10000 to 20000, it is 200 pixels, now
    // worth 100 frames, so the view starts at 200.
    const int64_t pixels = (int64_t(oldZoom) * (int64_t(frame) - oldFirst) + 5000) / 10000;
    first = frame - pixels * 10000 / std::max(s->zoom.value(), 1);
  }
  updateFrameScroll(TimelineGeometry::clampInt(first), false);
  Media::RenderTarget::DrawScope scope(render, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                                       clientRect.y + clientRect.height, true);
  repaintControls({zoomGauge.get(), horizontalBar.get(), timeGauge.get(), objectArea.get()});
}

// The first frame to scroll to when x, measured from the object area's left edge, lies outside the
// area; inside it the present one is returned. The distance outside sets the step, and x == width
// already counts as one pixel. Nothing is scrolled here.
int EditComponent::autoScrollFrame(int x) const
{
  const Edit::Scene* s = scene();
  if (!s)
    return 0;
  const TimelineGeometry g = geometry();
  const int width = objectArea->full.width;
  if (x < 0)
    return TimelineGeometry::clampInt(std::max<int64_t>(0, s->displayFrame - g.framesFor(-int64_t(x))));
  if (x < width)
    return s->displayFrame;
  return TimelineGeometry::clampInt(std::min<int64_t>(int64_t(s->displayFrame) + g.framesFor(int64_t(x) - width + 1),
                                                      std::max(0, frameRange - visibleFrames)));
}

void EditComponent::scrollTo(int firstLayer, int firstFrame)
{
  // Two separate variables, because a direct || would skip the frame update whenever the layers
  // had moved.
  const bool l = updateLayerScroll(firstLayer, false);
  const bool f = updateFrameScroll(firstFrame, false);
  if (l || f)
    redraw(false, l, f, false, -1);
}

// Scrolls and moves the cursor with a single repaint. The cursor frame is held between 0 and the
// scene's last frame, and a cursorLayer of -1 leaves the layer alone. False means that nothing
// changed and nothing was painted.
bool EditComponent::moveCursor(int firstLayer, int firstFrame, int cursorFrame, int cursorLayer)
{
  Edit::Scene* s = scene();
  if (!s)
    return false;
  const bool l = updateLayerScroll(firstLayer, false);
  const bool f = updateFrameScroll(firstFrame, false);
  bool cursor = false;
  const int frame = std::clamp(cursorFrame, 0, std::max(0, s->getLastFrame()));
  if (frame != s->cursorFrame) {
    s->cursorFrame = frame;
    updateFrameRangeAnchor(frame);
    cursor = true;
  }
  bool layerChanged = false;
  if (cursorLayer != -1 && edit)
    layerChanged = edit->setCursorLayer(cursorLayer);
  if (!l && !f && !cursor && !layerChanged)
    return false;
  // A new cursor layer is passed on as a layer scroll, which gets the header and the object area
  // repainted.
  redraw(false, l || layerChanged, f, cursor, -1);
  return true;
}

// Without Shift the anchor follows the cursor; with Shift, if the mode is on, it stays and the
// selection spans from it to the cursor in either direction. From anchor 100, moving to 40 selects
// 40 to 100, and going on to 150 selects 100 to 150.
void EditComponent::updateFrameRangeAnchor(int frame)
{
  Edit::Scene* s = scene();
  if (!s)
    return;
  Window::WindowMouseService* mouse = Window::WindowMouseService::Get();
  const bool shift = mouse && mouse->keyState(Window::VK_SHIFT);
  if (edit && edit->MoveFrameSelectRangeMode && shift) {
    edit->setFrameRange(std::min(s->rangeAnchorFrame, frame), std::max(s->rangeAnchorFrame, frame));
  } else {
    s->rangeAnchorFrame = frame;
  }
}

// Brings the view in line after an edit. The ranges may shrink here, and the cursor is pulled back
// if the scene now ends before it. A row of -1 stands for all rows.
void EditComponent::refreshView(int row)
{
  Edit::Scene* s = scene();
  if (!s)
    return;
  const bool l = updateLayerScroll(s->displayLayer, true);
  const bool f = updateFrameScroll(s->displayFrame, true);
  bool cursor = false;
  const int frame = std::clamp(s->cursorFrame, 0, std::max(0, s->getLastFrame()));
  if (frame != s->cursorFrame) {
    s->cursorFrame = frame;
    updateFrameRangeAnchor(frame);
    cursor = true;
  }
  redraw(true, l, f, cursor, row);
}

void EditComponent::repaintControls(std::initializer_list<Window::WindowControl*> list)
{
  for (Window::WindowControl* c : list)
    if (c)
      c->procPaint();
}

// Repaints what the flags call for, with the object area painted at most once: by the layer
// scroll, else by the frame or cursor change, else for the objects. The single-row paint is used
// only in that last case, because any scroll or cursor change touches all rows.
void EditComponent::redraw(bool objects, bool layerScrolled, bool frameScrolled, bool cursorChanged, int row)
{
  if (render.window) {
    Media::RenderTarget::DrawScope scope(render, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                                         clientRect.y + clientRect.height, true);
    if (layerScrolled) {
      repaintControls({verticalBar.get(), layerHeader.get(), objectArea.get()});
    }
    if (frameScrolled || cursorChanged) {
      repaintControls({horizontalBar.get(), timeGauge.get()});
      if (!layerScrolled)
        objectArea->procPaint();
    } else if (objects && !layerScrolled) {
      if (row < 0)
        objectArea->procPaint();
      else
        objectArea->paintRow(row);
    }
  }
  if (Edit::Scene* s = scene())
    drawnCursorFrame = s->cursorFrame;
}

void EditComponent::setLayerHeight(int height)
{
  layerHeight = std::clamp(height, minLayerHeight, maxLayerHeight);
  if (Edit::Scene* s = scene())
    updateLayerScroll(s->displayLayer, false);
  updateRowSizes();
  procPaint();
}

void EditComponent::ensureLayerEntries()
{
  Edit::Scene* s = scene();
  const int wanted = std::min(layerRange, Edit::LayerObjectManager::kLayerLimit);
  if (!s || !edit || s->getLayerCount() >= wanted)
    return;
  // Empty entries change nothing the project saves: no edit is counted and playback goes on. The
  // render threads read the layer list, so it grows under the project lock, which an update
  // section open on this thread already holds.
  if (Edit::UpdateSection::openCount() > 0) {
    s->ensureLayer(wanted - 1);
    return;
  }
  std::lock_guard<Sync::ReadWriteLock> lock(edit->getProjectLock());
  s->ensureLayer(wanted - 1);
}

// Moves through the height menu, which has to be in ascending order. For a height between two
// entries the search stops at the larger one, and that already counts as one step up: with 20, 30,
// 40 and a height of 25, +1 gives 30 and -1 gives 20. Steps past either end stay on the last entry
// there.
void EditComponent::stepLayerHeight(int steps)
{
  if (layerHeightMenu.empty())
    return;
  int i = 0;
  const int n = int(layerHeightMenu.size());
  for (; i < n && layerHeightMenu[i].height != layerHeight; ++i) {
    if (layerHeightMenu[i].height > layerHeight) {
      if (steps > 0)
        --steps;
      break;
    }
  }
  const int target = std::clamp(i + steps, 0, n - 1);
  setLayerHeight(layerHeightMenu[target].height);
}

void EditComponent::loadLayerHeightMenu()
{
  layerHeightMenu.clear();
  Setting::SettingService* settings = Setting::SettingService::Get();
  if (!settings)
    return;
  // Entries are numbered from 0 without gaps: the first one that is absent, malformed or outside 1
  // to 1000 ends the list, and those read before it are kept.
  for (int i = 0; i < 10; ++i) {
    const std::string key = "LayerHeightMenu" + std::to_string(i);
    const System::IniFile::VALUE& value = settings->styleConf.findSection("Layout").findValue(key);
    if (!value.file)
      break;
    try {
      const auto parts = value.split(",");
      if (parts.size() != 2)
        break;
      const int height = parts[1].toInt();
      if (height < 1 || height > 1000)
        break;
      layerHeightMenu.push_back({parts[0].toString(), height});
      minLayerHeight = std::min(minLayerHeight, height);
      maxLayerHeight = std::max(maxLayerHeight, height);
    } catch (const std::exception&) {
      break;
    }
  }
}

void EditComponent::setWaveform()
{
  setting.DisplayWaveform = !setting.DisplayWaveform;
  System::Log::info("Edit::EditCommand::setWaveform", "set waveform enable=%d", setting.DisplayWaveform);
  procPaint();
}

void EditComponent::setTempoGrid()
{
  setting.TempoGrid = !setting.TempoGrid;
  System::Log::info("Edit::EditCommand::setTempoGrid", "set tempo grid enable=%d", setting.TempoGrid);
  procPaint();
}

void EditComponent::openTempoDialog()
{
  Edit::Scene* s = scene();
  if (!s || !edit)
    return;
  Dialog::DialogTemplate dialog(L"グリッド(BPM)の設定");
  auto& bpm = dialog.addNumber(L"テンポ", s->tempoBeatPerMinute, 1.0, 1000.0);
  auto& beat = dialog.addInteger(L"拍子", s->tempoBeatTime, 0, 100);
  auto& offset = dialog.addNumber(L"基準時間", s->tempoOffsetTime, -3600.0, 3600.0);
  if (!dialog.create())
    return;
  {
    // The section closes at the end of this block, so its refresh runs with all three values
    // already in the scene.
    Edit::UpdateSection section(*edit);
    section.refreshTimeSetting = true;
    section.notifyObjectEdited = true;
    section.scene->tempoBeatPerMinute = float(bpm.value);
    section.scene->tempoBeatTime = beat.value;
    section.scene->tempoOffsetTime = float(offset.value);
  }
  if (Setting::SettingService* settings = Setting::SettingService::Get()) {
    settings->TempoBeatPerMinute = float(bpm.value);
    settings->TempoBeatTime = beat.value;
    settings->TempoOffsetTime = float(offset.value);
  }
}

// Follows a cursor moved from elsewhere. If it left the view, the view is centred on it: frame
// 1000 with 400 visible frames asks for a start at 800.
void EditComponent::onCursorFrameChanged(int frame)
{
  Edit::Scene* s = scene();
  if (!s || frame == drawnCursorFrame)
    return;
  updateFrameRangeAnchor(frame);
  if (frame < s->displayFrame || int64_t(frame) > int64_t(s->displayFrame) + visibleFrames)
    updateFrameScroll(frame - visibleFrames / 2, false);
  if (render.window) {
    Media::RenderTarget::DrawScope scope(render, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                                         clientRect.y + clientRect.height, true);
    repaintControls({horizontalBar.get(), timeGauge.get(), objectArea.get()});
  }
  drawnCursorFrame = frame;
}

// During playback the view turns by pages: a frame outside it becomes the new first frame.
// Otherwise a valid strip is put back, which takes the place of a full paint of the object area.
// The play cursor comes last, since either way of repainting would cover it.
void EditComponent::onPlaybackFrame(int frame)
{
  Edit::Scene* s = scene();
  if (!s)
    return;
  if (frame < s->displayFrame || int64_t(frame) > int64_t(s->displayFrame) + visibleFrames) {
    updateFrameScroll(frame, false);
    repaintControls({horizontalBar.get(), timeGauge.get(), objectArea.get()});
  } else if (objectArea->strip.valid) {
    objectArea->popStrip();
  } else {
    objectArea->procPaint();
  }
  objectArea->paintPlayCursor();
}

void EditComponent::onSceneChanged()
{
  Edit::Scene* s = scene();
  if (!s)
    return;
  // The zoom goes first because the frame count depends on it. It only lets the range grow, so the
  // reset below is what drops the range left over from the previous scene.
  applyZoom(s->zoom);
  updateLayerScroll(s->displayLayer, true);
  updateFrameScroll(s->displayFrame, true);
  sceneTab->text = s->name;
  // Selection, hover and focus still refer to the previous scene; a later Shift move must start
  // from this scene's cursor.
  s->rangeAnchorFrame = s->cursorFrame;
  objectArea->hover = {};
  objectArea->focus = s->focusObject;
  procPaint();
}

} // namespace Component
