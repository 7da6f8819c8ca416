/*
 * Keeps the picture, handles and sound levels of a preview panel in step with the current scene,
 * and turns files dropped on it into edits. A change of cursor, object, scene or setting leads to
 * a frame request; the render thread fills a shared record under its mutex and posts an event, and
 * the UI thread later takes the record over and repaints. During playback such requests are
 * refused, and image and levels come from the movie player instead. The hooks installed in shared
 * services by the constructor hold raw pointers, so the destructor stops the render tasks and
 * clears those hooks before the controls go.
 */
#include "Component/Preview/PreviewEditComponent.h"

#include <QCursor>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Anchor/AnchorList.h"
#include "Component/Preview/PlayerNavigateControl.h"
#include "Component/Preview/PreviewControl.h"
#include "Component/Preview/PreviewVideoControl.h"
#include "Component/Timeline/EditComponent.h"
#include "Edit/Command/EditCommand.h"
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Effect/Control/AnchorEffects.h"
#include "Effect/EffectService.h"
#include "Event/EventService.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PixelFormat.h"
#include "Plugin/Host/ModuleService.h"
#include "Plugin/InputService.h"
#include "Render/MoviePlayer.h"
#include "Render/RenderAudioWorker.h"
#include "Render/RenderService.h"
#include "Render/RenderVideoWorker.h"
#include "Setting/SectionBinding.h"
#include "Setting/SettingService.h"
#include "System/Clipboard.h"
#include "System/FileName.h"
#include "System/Log.h"
#include "Translate/TranslateService.h"
#include "Window/PopupMenu.h"
#include "Window/ProgramWindow.h"
#include "Window/ToolTips.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace Component {

namespace {

constexpr Window::ClientPlacement kPlacement{0.0f, 0.0f, 0.7f, 0.6f, 2, true};

// Without a setting service or a layout model the empty value goes through the same strict
// conversion, so no default size is made up here.
int styleInt(const char* key)
{
  Setting::SettingService* s = Setting::SettingService::Get();
  if (!s || !s->styleLayout.model)
    return System::IniFile::emptyValue().toInt();
  return s->styleLayout.model->findSection(s->styleLayout.name).findValue(key).toInt();
}

// Null when there is no render service; callers check it before each use.
Render::RenderVideoWorker* videoWorker()
{
  Render::RenderService* render = Render::RenderService::Get();
  return render ? &render->getVideoWorker() : nullptr;
}

Render::MoviePlayer* moviePlayer()
{
  Render::RenderService* render = Render::RenderService::Get();
  return render ? render->getPlayer() : nullptr;
}

// The flat order has to match measureLevels(): channel c starts at index c * 4, with the peak
// first, the RMS second and the held value third.
LevelMeterControl::Levels fromPlayer(const Render::MoviePlayer::LevelRecord& r)
{
  LevelMeterControl::Levels out;
  out.frame = r.frame;
  out.values = {r.left.peak,  r.left.rms,  r.left.hold,  r.left.unused,
                r.right.peak, r.right.rms, r.right.hold, r.right.unused};
  return out;
}

// Looks at the layers one by one and stops at the first that has an object. procDrop() uses it to
// decide whether a dropped file may change the scene settings.
bool holdsNoObject(const Edit::Scene& scene)
{
  for (int i = 0; i < scene.getLayerCount(); ++i)
    if (!scene.getLayerEntry(i).objects.empty())
      return false;
  return true;
}

// An amplitude of 1.0 gives 0 dB, 0.5 about -6 dB and 0.001 the floor of -60 dB. Zero and negative
// input skip the logarithm, which has no finite value there.
float toDecibel(float v) { return v > 0 ? std::clamp(20.0f * std::log10(v), -60.0f, 60.0f) : -60.0f; }

} // namespace

// Makes a deep copy, so the bitmap does not depend on the source afterwards. The source must have
// four bytes per pixel in R, G, B order, since the bytes are taken over unchanged.
QImage PreviewEditComponent::makeBitmap(const Media::ImageBuffer& image)
{
  QImage out(int(image.width()), int(image.height()), QImage::Format_RGBX8888);
  const std::size_t row = std::size_t(image.width()) * 4;
  // Rows are copied one at a time because the source pitch and the bitmap's own line length may
  // both differ from width * 4.
  for (int y = 0; y < out.height(); ++y) {
    std::uint32_t* d = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
    const std::uint8_t* s = image.data() + std::size_t(y) * image.pitch();
    std::memcpy(d, s, row);
    // Qt expects the unused byte of RGBX8888 to be 255, while the copied alpha may hold anything.
    for (std::uint32_t x = 0; x < image.width(); ++x)
      d[x] |= 0xFF000000u; // the fourth byte, little-endian
  }
  return out;
}

// A null image gives a null bitmap. Otherwise the pixel format decides between wrapping the memory
// and copying it.
QImage PreviewEditComponent::makeBitmap(const std::shared_ptr<Media::ImageBuffer>& image)
{
  if (!image)
    return {};
  // On a little-endian machine Format_RGB32 lies in memory as B, G, R, X, which is the layout of
  // this one format. Other formats take the copying path.
  if (image->format() != Media::FORMAT_B8G8R8X8_UNORM)
    return makeBitmap(*image);
  // Read-only memory: a writer of the bitmap gets its own copy.
  auto* held = new std::shared_ptr<Media::ImageBuffer>(image);
  // The heap-held shared pointer keeps the pixels alive. Qt calls the cleanup function when the
  // last bitmap sharing this memory is gone, so the published record can move on to a newer image
  // meanwhile.
  return QImage(
      static_cast<const uchar*>(image->data()), int(image->width()), int(image->height()), qsizetype(image->pitch()),
      QImage::Format_RGB32, [](void* p) { delete static_cast<std::shared_ptr<Media::ImageBuffer>*>(p); }, held);
}

// Clip space runs from -1 to 1 over the frame, so a pixel distance from the centre is divided by
// half the frame size. With a width of 1920 and a spacing of 200, the lines lie at 0, 0.208 and so
// on up to 0.833 on both sides; the fifth step gives 1.04 and ends the loop.
void PreviewEditComponent::addGridAnchors(Anchor::AnchorList& list, int width, int height, const Grid& grid)
{
  // An empty frame would make the divisions below divide by zero.
  const float hw = float(width) / 2, hh = float(height) / 2;
  if (hw <= 0 || hh <= 0)
    return;
  const auto line = [&](float x0, float y0, float x1, float y1) {
    Anchor::AnchorItem& item = list.items.emplace_back();
    item.kind = Anchor::AnchorList::Grid;
    item.flags = 0x4000000;
    item.points = {{x0, y0}, {x1, y1}};
    item.snapPoints = item.points;
  };
  // The lower limit does more than avoid a crowded grid: with a spacing of 0, x would stay 0 and
  // the loop would never end.
  if (grid.width >= 8)
    for (int k = 0;; ++k) {
      const float x = float(k) * float(grid.width) / hw;
      if (x > 1)
        break;
      line(x, -1, x, 1);
      // The centre line has no mirror image, so step 0 is drawn once.
      if (k > 0)
        line(-x, -1, -x, 1);
    }
  if (grid.height >= 8)
    for (int k = 0;; ++k) {
      const float y = float(k) * float(grid.height) / hh;
      if (y > 1)
        break;
      line(1, y, -1, y);
      if (k > 0)
        line(1, -y, -1, -y);
    }
  // Single lines count from the left edge when not negative and from the right edge when negative.
  // In a 1920 wide frame 480 gives -0.5 and -480 gives 0.5. Lines outside the frame are dropped.
  for (int v : grid.x) {
    const float x = v >= 0 ? float(v) / hw - 1 : float(v) / hw + 1;
    if (x >= -1 && x <= 1)
      line(x, 1, x, -1);
  }
  // Same rule from the top and bottom edges, but clip space points up, hence the sign change when
  // drawing: 270 in a 1080 high frame gives t = -0.5 and a line at y = 0.5.
  for (int v : grid.y) {
    const float t = v >= 0 ? float(v) / hh - 1 : float(v) / hh + 1;
    if (t >= -1 && t <= 1)
      line(1, -t, -1, -t);
  }
}

// For the samples 1, 0, 0, 0 the peak is 1 (0 dB) and the RMS is sqrt(1 / 4) = 0.5 (about -6 dB).
LevelMeterControl::Levels PreviewEditComponent::measureLevels(int frame, const float* const* channels, int channelCount,
                                                              int samples)
{
  LevelMeterControl::Levels out;
  out.frame = frame;
  for (int c = 0; c < 2; ++c) {
    // Mono sound feeds both meters, and channels beyond the second are not measured. Without
    // channels the data stays null and both values end at -60 dB.
    const float* data = channelCount <= 0 ? nullptr : channels[std::min(c, channelCount - 1)];
    float peak = 0;
    double sum = 0;
    for (int i = 0; data && i < samples; ++i) {
      peak = std::max(peak, std::fabs(data[i])); // a negative swing is as loud as a positive one
      // Summed in double so that small squares are not lost in a long block.
      sum += double(data[i]) * data[i];
    }
    const float rms = sum > 0 ? float(std::sqrt(sum / std::max(samples, 1))) : 0.0f;
    float* v = &out.values[std::size_t(c) * 4];
    // A single block has no history, so the held values equal the current ones.
    v[0] = v[2] = toDecibel(peak);
    v[1] = v[3] = toDecibel(rms);
  }
  return out;
}

// The style sizes are read before any child control exists, so a value that fails to convert ends
// construction before a hook or event handler is installed.
PreviewEditComponent::PreviewEditComponent()
    : WindowClientRenderTarget(L"プレビュー編集", "Window.preview", kPlacement, 1),
      editService_(Edit::EditService::Get()), binding_(std::make_unique<Setting::SectionBinding>(settings_)),
      playerControlHeight_(styleInt("PlayerControlHeight")), levelMeterWidth_(styleInt("LevelMeterWidth")),
      container_(this, 0, 0, 200, &clientRect, &clientRect)
{
  // The negative values leave room for the meter on the right and the player bar at the bottom.
  // The preview is made first because the player bar receives its pointer.
  preview_ =
      std::make_unique<PreviewControl>(&DisplayZoom, &container_, 0, 0, -levelMeterWidth_, -playerControlHeight_);
  levelMeter_ = std::make_unique<LevelMeterControl>(&container_, -levelMeterWidth_, 0, 0, -playerControlHeight_);
  player_ = std::make_unique<PlayerNavigateControl>(preview_.get(), &container_, 0, -playerControlHeight_, 0,
                                                    playerControlHeight_);
  // The meter gets pointers to the thresholds, not copies, so it sees later changes. The playback
  // functions are shared state outside this object and have to be emptied in the destructor.
  if (Render::MoviePlayer* player = moviePlayer()) {
    levelMeter_->thresholdYellow = &player->LevelMeterThresholdYellow;
    levelMeter_->thresholdRed = &player->LevelMeterThresholdRed;
    PlayerNavigateControl::Playback& playback = PlayerNavigateControl::playback();
    playback.playing = [player] { return player->isPlaying(); };
    playback.play = [player](bool bufferedStart) { player->play(bufferedStart); };
    playback.stop = [player](bool restoreCursor) { player->stop(restoreCursor); };
  }
  levelMeter_->playing = [this] { return editService_ && editService_->getCurrentScene()->playing; };
  takesWheel = true;
  takesContextMenu = true;
  takesFileDrop = true;
  // The clipping icon of the handles switches the clipping objects' view.
  Effect::AnchorEffectBase::clippingViewToggle() = [] {
    // The new state is the opposite of the present one: a stored 0 passes true, anything else
    // false.
    if (Render::RenderVideoWorker* worker = videoWorker())
      Edit::EditCommand::setVisibleClippingObjectView(Render::RenderVideoWorker::read(worker->VisibleClippingObject) ==
                                                      0);
  };
  // Only the format is passed on; copyImage() takes the frame at the cursor itself.
  if (editService_)
    editService_->frameImageCopier = [this](const std::shared_ptr<Edit::Scene>&, int, int format) {
      copyImage(format);
    };
  Event::EventService* events = eventService;
  if (!events)
    return;
  // The payload points to a shared pointer, as posted by copyImage(). Both the payload and the
  // image it refers to may be null.
  events->setCommandHandler(Event::CopyImage, [](std::intptr_t payload) {
    const auto* image = reinterpret_cast<const std::shared_ptr<Media::ImageBuffer>*>(payload);
    if (image && *image) {
      const Media::ImageBuffer& i = **image;
      System::Clipboard::setImage(int(i.width()), int(i.height()), int(i.pitch()), int(i.format()), i.data());
    }
  });
  // The cursor event brings its own frame number, while the other changes ask again for the frame
  // at the cursor. A changed selection needs no new picture, only a repaint.
  events->cursorFrame.add(this, [this](int frame) { requestFrame(frame); });
  events->objectEdited.add(this, [this](const std::shared_ptr<Edit::Object>&) { requestFrame(cursorFrame()); });
  events->sceneChanged.add(this, [this](int) { requestFrame(cursorFrame()); });
  events->focusObject.add(this, [this](const std::shared_ptr<Edit::Object>&) { requestFrame(cursorFrame()); });
  events->settingSection.add(this, [this](int) { requestFrame(cursorFrame()); });
  events->selectionChanged.add(this, [this] { preview_->procPaint(); });
  events->frameShown.add(this, [this](int type, int) { onFrameShown(type); });
  events->audioLevels.add(this, [this](int type, int) { onLevelsReady(type); });
  // Reacts to the end of playback only, so the meter does not stay at the last level played.
  events->playing.add(this, [this](bool playing) {
    if (playing)
      return;
    levelMeter_->resetLevels();
    levelMeter_->procPaint();
  });
}

PreviewEditComponent::~PreviewEditComponent()
{
  // The render thread may still hold a request of this panel: the waiting ones are dropped and
  // the running one ends before the panel goes (its callback keeps only the shared record).
  if (Render::RenderVideoWorker* worker = videoWorker()) {
    // Cancelling comes first, so that the wait does not have to work through queued preview
    // requests.
    worker->taskThread().cancelTasks(int(Render::RenderTaskType::Preview));
    worker->taskThread().waitTasks();
  }
  // This hook captured the panel and must not be called once it is gone.
  if (editService_)
    editService_->frameImageCopier = nullptr;
  PlayerNavigateControl::playback() = {};
  Effect::AnchorEffectBase::clippingViewToggle() = nullptr;
  if (Render::RenderService* render = Render::RenderService::Get()) {
    render->getAudioWorker().taskThread().cancelTasks(int(Render::RenderTaskType::Preview));
    render->getAudioWorker().taskThread().waitTasks();
  }
  // The player bar was given a pointer to the preview control, so it is destroyed before it.
  player_.reset();
  levelMeter_.reset();
  preview_.reset();
}

int PreviewEditComponent::cursorFrame() const
{
  return editService_ && editService_->getCurrentScene() ? editService_->getCurrentScene()->cursorFrame : 0;
}

// Runs on the UI thread and only queues the work; the picture appears later through
// onFrameShown(). Nothing is asked for while the panel is hidden, which is why procShow() requests
// a frame again.
void PreviewEditComponent::requestFrame(int frame)
{
  if (!editService_ || isHidden())
    return;
  const std::shared_ptr<Edit::Scene>& scene = editService_->getCurrentScene();
  if (!scene || scene->playing)
    return;
  Render::RenderVideoWorker* worker = videoWorker();
  if (!worker)
    return;
  const int request = ++lastRequest_;
  // The callback keeps the record alive by its own reference and never touches the panel.
  std::shared_ptr<Published> published = published_;
  // The grid switch and the lines are copied now, so the render thread does not read the scene
  // while it is being edited.
  const bool grid = Render::RenderVideoWorker::read(worker->GridXY) != 0;
  Grid lines{scene->gridWidth, scene->gridHeight, scene->gridX, scene->gridY};
  Event::EventService* events = eventService;
  worker->requestRenderingFrame(Render::RenderTaskType::Preview, frame,
                                [published, grid, request, lines = std::move(lines),
                                 events](std::int32_t f, Media::RenderBuffer& buffer, Anchor::AnchorList& anchors) {
                                  if (grid)
                                    addGridAnchors(anchors, int(buffer.width()), int(buffer.height()), lines);
                                  // Done before taking the lock, so the UI thread is not held up
                                  // by the capture.
                                  Media::captureFrameImage(published->capture, buffer);
                                  {
                                    // Image, handles and request number change under one lock, so
                                    // the UI thread cannot pair a new image with old handles.
                                    std::lock_guard lock(published->mutex);
                                    published->image = published->capture.image;
                                    published->anchors.clear();
                                    published->anchors.swap(anchors.items);
                                    published->frame = f;
                                    published->request = request;
                                    published->updated = true;
                                  }
                                  // Posted after the lock is released and the record is complete.
                                  if (events)
                                    events->postCommand(Event::RenderedVideoFrame, f);
                                });
}

// Type 1 shows the record filled by requestFrame(), type 2 a playback frame; other types are
// ignored.
void PreviewEditComponent::onFrameShown(int type)
{
  if (isHidden())
    return;
  if (type == 2) {
    onPlaybackFrame();
    return;
  }
  if (type != 1)
    return;
  std::shared_ptr<Media::ImageBuffer> image;
  std::vector<Anchor::AnchorItem> anchors;
  bool updated = false;
  {
    // The lock covers only the hand-over; making the bitmap and painting happen outside it.
    std::lock_guard lock(published_->mutex);
    image = published_->image;
    lastShown_ = published_->request;
    // Handles are moved out once per rendered frame. Without the flag, a second event for the same
    // record would replace the shown handles with an empty list.
    if (published_->updated) {
      anchors.swap(published_->anchors);
      updated = true;
      published_->updated = false;
    }
  }
  if (image)
    preview_->setBitmap(makeBitmap(image));
  if (updated)
    preview_->video()->takeItems(anchors);
  preview_->procPaint();
}

// A late event after playback has stopped is dropped here, so it cannot overwrite the still frame
// or clear its handles.
void PreviewEditComponent::onPlaybackFrame()
{
  Render::MoviePlayer* player = moviePlayer();
  const std::shared_ptr<Edit::Scene>& scene = editService_ ? editService_->getCurrentScene() : nullptr;
  if (!player || !scene || !scene->playing)
    return;
  if (const std::shared_ptr<Media::ImageBuffer> image = player->getPresentedImage())
    preview_->setBitmap(makeBitmap(image));
  preview_->video()->clearItems(); // no handles during playback
  preview_->procPaint();
  player_->refresh();
  // hitTestable doubles as the mark that the meter is visible; layoutChildren() sets it.
  if (player->takeLevels(scene->playPosition) && levelMeter_->hitTestable) {
    levelMeter_->setLevels(fromPlayer(player->getCurrentLevel()));
    levelMeter_->procPaint();
  }
}

// Shows levels measured outside playback, unless the player's setting restricts the meter to
// playback. Without a player there is no such restriction.
void PreviewEditComponent::onLevelsReady(int type)
{
  Render::MoviePlayer* player = moviePlayer();
  if (type != 1 || isHidden() || !levelMeter_->hitTestable || (player && player->LevelMeterOnlyPlayback != 0))
    return;
  {
    std::lock_guard lock(published_->levelMutex);
    levelMeter_->setLevels(published_->levels);
  }
  levelMeter_->procPaint();
}

// One wheel event moves the cursor by one frame whatever the size of delta; a positive delta goes
// back.
void PreviewEditComponent::procMouseWheel(int, int, int delta)
{
  if (editService_)
    editService_->setCursorFrame(delta > 0 ? cursorFrame() - 1 : cursorFrame() + 1);
}

void PreviewEditComponent::procShow(bool show)
{
  // The flag has to change before the request, since requestFrame() gives up while the panel is
  // hidden.
  hide = show ? 0 : 1;
  updatePlacement(false);
  requestFrame(cursorFrame());
}

void PreviewEditComponent::procPaint()
{
  if (isHidden() || !render.window || !render.window->hasRenderTarget())
    return;
  const Window::Rect& r = clientRect;
  Media::RenderTarget::DrawScope scope(render, r.x, r.y, r.x + r.width, r.y + r.height, true);
  // Iterates over a copy of the list, so a change of the children during painting cannot
  // invalidate the loop.
  for (Window::WindowControl* c : std::vector<Window::WindowControl*>(container_.children))
    c->procPaint();
}

// Only sets anchors; they take effect when the container is laid out, as procMove() does right
// after. Without a player the meter is shown.
void PreviewEditComponent::layoutChildren()
{
  Render::MoviePlayer* player = moviePlayer();
  const bool meter = !player || player->VisibleLevelMeter != 0;
  if (meter) {
    preview_->anchorW = -levelMeterWidth_;
    levelMeter_->anchorX = -levelMeterWidth_;
    levelMeter_->anchorY = 0;
    levelMeter_->anchorW = 0;
    levelMeter_->anchorH = -playerControlHeight_;
    levelMeter_->hitTestable = true;
  } else {
    // With the meter gone the preview takes over its strip, and the meter stops receiving levels
    // through hitTestable.
    preview_->anchorW = 0;
    levelMeter_->anchorX = levelMeter_->anchorY = levelMeter_->anchorW = levelMeter_->anchorH = -1;
    levelMeter_->hitTestable = false;
  }
  preview_->anchorH = -playerControlHeight_;
}

void PreviewEditComponent::procMove()
{
  layoutChildren();
  container_.layout();
}

// Replaces an existing panel and shows the new one; calling it with no panel is an error.
void PreviewEditComponent::recreateInstance()
{
  if (!getPointer())
    throw System::makeException("System::Singleton<class Component::PreviewEditComponent>::recreateInstance",
                                "singleton instance not created.");
  createInstance().procShow(true);
}

// The tests run in the same order as in procDrop(), so the tooltip names the action the drop will
// take. If none matches, the drag is refused.
bool PreviewEditComponent::procDragOver(int, int, Window::DropRecord& record)
{
  const auto& files = record.files;
  std::wstring text;
  if (files.size() == 1 && System::FileName::getExtension(files[0]) == L"tvl2")
    text = L"言語ファイルを設定";
  else if (!files.empty() && Plugin::ModuleService::isInstallFileList(files))
    text = L"プラグイン・スクリプトのインストール";
  else if (!files.empty() && System::FileName::getExtension(files[0]) == L"tvp2")
    text = L"プロジェクトを開く";
  else if (!files.empty() && Edit::EditCommand::acceptsDroppedFile(files[0]))
    text = L"レイヤーに追加";
  if (text.empty())
    return false;
  const QPoint cursor = QCursor::pos();
  // Shown 32 pixels below the cursor so that the pointer does not cover the text.
  Window::ToolTips::show(cursor + QPoint(0, 32), text, -1);
  return true;
}

void PreviewEditComponent::procDragLeave()
{
  // The drop's tooltip goes with the drag: no mouse move hides it outside the window.
  if (Window::ToolTips::shown())
    Window::ToolTips::hide();
}

// The first matching kind wins: a language file, then installable files, then a project, and last
// media or object files for the timeline. Language and installable files count as handled even
// when their service is absent.
bool PreviewEditComponent::procDrop(int, int, Window::DropRecord& record)
{
  const auto& files = record.files;
  if (files.size() == 1 && System::FileName::getExtension(files[0]) == L"tvl2") {
    if (Translate::TranslateService* translate = Translate::TranslateService::Get())
      translate->registerLanguageFile(files[0]);
    return true;
  }
  if (!files.empty() && Plugin::ModuleService::isInstallFileList(files)) {
    if (Plugin::ModuleService* modules = Plugin::ModuleService::Get())
      modules->installFiles(files);
    return true;
  }
  if (!files.empty() && System::FileName::getExtension(files[0]) == L"tvp2" && editService_)
    return editService_->loadProject(files[0], true, true, false);
  if (files.empty() || !editService_)
    return false;
  Edit::Scene& scene = *editService_->getCurrentScene();
  // The scene settings follow the file only for a single file dropped into a scene without
  // objects, so existing work keeps its settings.
  if (editService_->AdjustSceneByDropFile != 0 && files.size() == 1 && holdsNoObject(scene))
    editService_->updateSceneSetting(files[0]);
  // The files become objects on consecutive layers from the cursor layer (or the first free one
  // above it) at the cursor frame.
  const int frame = scene.cursorFrame;
  int layer = scene.cursorLayer;
  // If layers 2 and 3 are occupied at the cursor frame and the cursor is on layer 2, the first
  // file goes to layer 4.
  while (layer < scene.getLayerCount() && scene.getLayerEntry(layer).findObjectAt(frame))
    ++layer;
  const EditComponent* timeline = EditComponent::Get();
  const bool separate = timeline && timeline->setting.SeparateVideoAudio != 0;
  Effect::EffectService* effects = Effect::EffectService::Get();
  for (const std::wstring& file : files) {
    // Files already placed stay in the scene even though the drop then reports false.
    if (layer >= Edit::LayerObjectManager::kLayerLimit)
      return false;
    if (System::FileName::getExtension(file) == L"object") {
      Edit::EditCommand::loadObjectAlias(file, layer, frame);
    } else {
      const std::wstring input = effects ? effects->getInputEffectName(file) : std::wstring();
      // An empty name means no input effect was found for the file, so the failure is reported and
      // the remaining files are left out.
      if (input.empty()) {
        Plugin::InputService::postUnsupported(file, effects ? Plugin::InputService::lastFailure() : std::wstring());
        return false;
      }
      Edit::EditCommand::createObject(input, layer, frame, Edit::EditCommand::applyDroppedFile(file));
      if (separate) {
        // The separation acts on the targets: the new (focused) object only once nothing else
        // is selected.
        if (!scene.selection.empty())
          editService_->clearSelection(true);
        if (Edit::EditCommand::canSeparateAudioObject())
          Edit::EditCommand::separateAudioObject();
      }
    }
    ++layer;
  }
  return true;
}

// Renders afresh instead of copying the bitmap on screen, so the requested format can carry alpha.
// The callback captures the format and the event service but not the panel.
void PreviewEditComponent::copyImage(int format)
{
  Render::RenderVideoWorker* worker = videoWorker();
  Event::EventService* events = eventService;
  if (!worker || !events)
    return;
  worker->requestRenderingFrame(Render::RenderTaskType::OneOff, cursorFrame(),
                                [format, events](std::int32_t, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
                                  // Posted, never sent: the UI thread may be waiting for this thread.
                                  events->postCommand(Event::CopyImage,
                                                      std::make_unique<std::shared_ptr<Media::ImageBuffer>>(
                                                          buffer.convertToImage(std::uint32_t(format), true)));
                                });
}

} // namespace Component
