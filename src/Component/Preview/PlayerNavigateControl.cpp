/*
 * Lays out the player bar and keeps it in step with the current scene. The handlers of the buttons
 * and the seek bar pass their actions to the edit service, the edit commands or the shared
 * playback hooks and do not redraw the bar; events bring the new state back through refresh,
 * updateButtons and showPlaying. refresh compares the scene with the values last shown and goes on
 * only when one differs. A move or resize clears one of those values, so that the next refresh
 * lays the seek bar out again.
 */
#include "Component/Preview/PlayerNavigateControl.h"

#include <algorithm>

#include "Component/Preview/PreviewControl.h"
#include "Component/Preview/VolulmeButtonControl.h"
#include "Component/Preview/ZoomButtonControl.h"
#include "Control/LayoutControl.h"
#include "Control/PaintFrame.h"
#include "Control/RepeatClickButtonControl.h"
#include "Control/TrackBarControl.h"
#include "Edit/Command/EditCommand.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Event/EventService.h"
#include "Media/Draw/IconGlyph.h"
#include "Media/Draw/RenderTarget.h"
#include "Resource/TextFormat.h"
#include "System/Text.h"
#include "Window/PopupMenu.h"
#include "Window/StyleBrushList.h"

namespace Component {

namespace {

// Null without a service or a scene. Callers fetch the pointer anew on each call and do not keep
// it.
Edit::Scene* currentScene(Edit::EditService* edit)
{
  return edit && edit->getCurrentScene() ? edit->getCurrentScene().get() : nullptr;
}

} // namespace

// One set of hooks shared by all player bars, made on first use. A hook may be empty: isPlaying
// then gives false, and play and stop do nothing.
PlayerNavigateControl::Playback& PlayerNavigateControl::playback()
{
  static Playback hooks;
  return hooks;
}

bool PlayerNavigateControl::isPlaying() { return playback().playing && playback().playing(); }

void PlayerNavigateControl::play(bool bufferedStart)
{
  if (playback().play)
    playback().play(bufferedStart);
}

void PlayerNavigateControl::stop(bool restoreCursor)
{
  if (playback().stop)
    playback().stop(restoreCursor);
}

// Keeps the old end unless it is unset or before the cursor, and otherwise runs to the last frame.
// With the cursor at 70 and last 100, an end of 90 gives {70, 90}, and an end of 50 or -1 gives
// {70, 100}. With no later end, a cursor at 120 gives {100, 120}, so the pair stays in ascending
// order.
std::pair<int, int> PlayerNavigateControl::rangeWithStart(int start, int end, int cursor, int last)
{
  (void)start;
  cursor = std::max(cursor, 0);
  if (end >= 0 && end >= cursor)
    return {cursor, end};
  if (last < cursor)
    return {last, cursor};
  return {cursor, last};
}

// An unset start, or one after the cursor, falls back to frame 0: with the cursor at 50, a start
// of 30 gives {30, 50} and a start of 60 gives {0, 50}.
std::pair<int, int> PlayerNavigateControl::rangeWithEnd(int start, int end, int cursor)
{
  (void)end;
  cursor = std::max(cursor, 0);
  return {start >= 0 && start <= cursor ? start : 0, cursor};
}

PlayerNavigateControl::PlayerNavigateControl(PreviewControl* preview, Window::ControlContainer* container, int x, int y,
                                             int w, int h)
    : WindowControlRenderTarget(container, x, y, w, h), editService_(Edit::EditService::Get())
{
  inner_ = std::make_unique<Control::LayoutControl>(static_cast<Window::WindowControl*>(this), 6, 0, -6, 0);
  const int counterWidth =
      Resource::TextFormatList::shared()[Resource::TextFormatList::PreviewTime].getTextWidth(L"00:00:00.00") + 2;
  counter_ = std::make_unique<TimeCounterControl>(inner_.get(), 0, 0, counterWidth, 0);
  seek_ = std::make_unique<Control::TrackBarControl>(container, 0, 0, 0, 0);
  // The seek bar lives in the inner area too: placed by hand below (the track bar only takes a
  // container), with the anchors of the bar's layout.
  seek_->reference = &inner_->full;
  seek_->clip = &inner_->visible;
  seek_->anchorX = counterWidth + 8;
  seek_->anchorW = 76 - 10 * h;
  seek_->onChange = [this](Control::TrackBarControl*, int position) {
    if (editService_)
      editService_->setCursorFrame(position);
  };
  // The negative anchors count from the right edge. With h = 40 the area runs from -318 to -52,
  // 266 wide, which is seven steps of h - 6 = 34 plus one button of h - 12 = 28. The seek bar ends
  // 6 pixels before it, at -324, so a change to the button size or count has to be carried into
  // both formulas.
  buttonArea_ = std::make_unique<Control::LayoutControl>(static_cast<Window::WindowControl*>(inner_.get()), 82 - 10 * h,
                                                         6, 28 - 2 * h, -6);
  static const Media::IconGlyph* const kIcons[8] = {
      &Media::iconPlay,       &Media::iconStop,        &Media::iconStepBack,  &Media::iconStepForward,
      &Media::iconDoubleLeft, &Media::iconDoubleRight, &Media::iconSkipStart, &Media::iconSkipEnd};
  static const wchar_t* const kTips[8] = {L"プレビュー再生",
                                          L"プレビュー停止",
                                          L"前のフレームに移動",
                                          L"次のフレームに移動",
                                          L"前のセクションに移動",
                                          L"次のセクションに移動",
                                          L"範囲選択の開始フレームに設定",
                                          L"範囲選択の終了フレームに設定"};
  for (int i = 0; i < 8; ++i) {
    std::unique_ptr<Control::IconButtonControl> b;
    if (i == 2 || i == 3) {
      auto repeat =
          std::make_unique<Control::RepeatClickButtonControl>(buttonArea_.get(), i * (h - 6), h - 12, kIcons[i]);
      const int step = i == 2 ? -1 : 1;
      repeat->onPress = [this, step](Control::RepeatClickButtonControl*) {
        if (Edit::Scene* scene = currentScene(editService_))
          editService_->setCursorFrame(scene->cursorFrame + step);
      };
      b = std::move(repeat);
    } else {
      b = std::make_unique<Control::IconButtonControl>(buttonArea_.get(), i * (h - 6), 0, h - 12, 0);
      b->icon = kIcons[i];
      b->boxed = true;
    }
    b->toolTip = kTips[i];
    buttons_[std::size_t(i)] = std::move(b);
  }
  // Pauses with stop(false) while playing and starts otherwise; the icon changes only when the
  // playing event reaches showPlaying.
  buttons_[0]->onClick = [](Control::ButtonControl*) { isPlaying() ? stop(false) : play(false); };
  buttons_[1]->onClick = [](Control::ButtonControl*) { stop(true); };
  buttons_[4]->onClick = [](Control::ButtonControl*) { Edit::EditCommand::moveToPreviousSection(); };
  buttons_[5]->onClick = [](Control::ButtonControl*) { Edit::EditCommand::moveToNextSection(); };
  buttons_[6]->onClick = [this](Control::ButtonControl*) { setRangeStart(); };
  buttons_[7]->onClick = [this](Control::ButtonControl*) { setRangeEnd(); };
  // With h = 40 this area is 46 wide: two buttons of 20 with 6 between them, starting 6 pixels
  // after the button area.
  rightArea_ = std::make_unique<Control::LayoutControl>(static_cast<Window::WindowControl*>(inner_.get()), 34 - 2 * h,
                                                        10, 0, -10);
  volume_ = std::make_unique<VolulmeButtonControl>(rightArea_.get(), 0, 0, h - 20, 0);
  volume_->toolTip = L"プレビュー再生の音量を変更";
  zoom_ = std::make_unique<ZoomButtonControl>(preview, rightArea_.get(), h - 14, 0, h - 20, 0);
  zoom_->toolTip = L"プレビュー表示の拡大率を変更";
  takesContextMenu = true;

  // The view range is stored in members because refresh also runs from events that do not carry
  // it.
  if (Event::EventService* events = eventService) {
    events->playing.add(this, [this](bool playing) { showPlaying(playing); });
    events->viewRange.add(this, [this](int first, int length) {
      viewFirst_ = first;
      viewLength_ = length;
      refresh();
    });
    events->selectRange.add(this, [this](int, int) { refresh(); });
    events->cursorFrame.add(this, [this](int) { refresh(); });
    events->focusObject.add(this, [this](const std::shared_ptr<Edit::Object>&) { updateButtons(); });
    events->objectEdited.add(this, [this](const std::shared_ptr<Edit::Object>&) { refresh(); });
    events->sceneChanged.add(this, [this](int) { refresh(); });
  }
}

PlayerNavigateControl::~PlayerNavigateControl() = default;

void PlayerNavigateControl::showPlaying(bool playing)
{
  buttons_[0]->icon = playing ? &Media::iconPause : &Media::iconPlay;
  buttons_[0]->toolTip = playing ? L"プレビュー一時停止" : L"プレビュー再生";
  buttons_[0]->procPaint();
}

void PlayerNavigateControl::refresh()
{
  Edit::Scene* scene = currentScene(editService_);
  if (!scene)
    return;
  const bool playing = scene->playing;
  const int last = scene->getLastFrame();
  const int position = playing ? scene->playPosition : scene->cursorFrame;
  // While playing, the mark of the timeline's view is reduced to 0..0.
  const int view = playing ? 0 : viewFirst_, viewEnd = playing ? 0 : viewFirst_ + viewLength_;
  const int start = scene->selectFirstFrame, end = scene->selectLastFrame;
  // With none of these changed, nothing is painted. The shown selection starts out as -2, not -1,
  // because -1 is a real value here: an unset end.
  if (position == shownPosition_ && last == shownLast_ && view == shownView_ && viewEnd == shownViewEnd_ &&
      start == shownStart_ && end == shownEnd_)
    return;
  shownPosition_ = position;
  shownLast_ = last;
  shownView_ = view;
  shownViewEnd_ = viewEnd;
  shownStart_ = start;
  shownEnd_ = end;
  // The limits are set before the position is clamped to them, and the geometry is updated after
  // all the values are in.
  seek_->setRange(last);
  seek_->position = std::clamp(position, seek_->minimum, seek_->maximum);
  seek_->setMarkRange(view, viewEnd);
  seek_->setSubRange(start, end);
  seek_->updateGeometry();
  // Frames times scale over rate gives seconds: frame 300 with rate 30000 and scale 1001 is 300 *
  // 1001 / 30000 = 10.01. The product is taken in double, so it cannot overflow an int, and the
  // rate is raised to at least 1 to avoid a division by zero.
  counter_->text = System::formatTimeHundredths(double(position) * scene->videoScale / std::max(scene->videoRate, 1));
  {
    Control::PaintFrame frame(*this);
    if (frame) {
      seek_->procPaint();
      counter_->procPaint();
    }
  }
  updateButtons();
}

void PlayerNavigateControl::updateButtons()
{
  Edit::Scene* scene = currentScene(editService_);
  if (!scene)
    return;
  const int c = scene->cursorFrame, last = scene->getLastFrame();
  const auto& focus = scene->focusObject;
  // In the order of buttons 2 to 5. With a focused object on frames 10 to 40, a cursor at 10 turns
  // the previous-section button off and leaves the next-section one on; without a focused object
  // both are off. The cursor frame is used even during playback.
  const bool states[4] = {c != 0, c != last, focus && focus->startFrame < c, focus && c < focus->endFrame};
  for (int i = 0; i < 4; ++i) {
    Control::IconButtonControl& b = *buttons_[std::size_t(i) + 2];
    if (b.enabled != states[i]) {
      b.enabled = states[i];
      b.procPaint();
    }
  }
}

void PlayerNavigateControl::storeRange(std::pair<int, int> range)
{
  if (currentScene(editService_))
    editService_->setFrameRange(range.first, range.second);
}

void PlayerNavigateControl::setRangeStart()
{
  if (Edit::Scene* scene = currentScene(editService_))
    storeRange(
        rangeWithStart(scene->selectFirstFrame, scene->selectLastFrame, scene->cursorFrame, scene->getLastFrame()));
}

void PlayerNavigateControl::setRangeEnd()
{
  if (Edit::Scene* scene = currentScene(editService_))
    storeRange(rangeWithEnd(scene->selectFirstFrame, scene->selectLastFrame, scene->cursorFrame));
}

void PlayerNavigateControl::clearRange() { storeRange({-1, -1}); }

void PlayerNavigateControl::procContextMenu(int, int)
{
  const bool playing = isPlaying();
  Window::PopupMenu menu;
  menu.insertItem(L"再生", [] { play(false); }).setEnabled(!playing);
  menu.insertItem(L"一時停止", [] { stop(false); }).setEnabled(playing);
  menu.insertItem(L"停止", [] { stop(true); }).setEnabled(playing);
  menu.insertSeparator();
  menu.insertItem(L"再生バッファの最大まで取得して再生", [] { play(true); }).setEnabled(!playing);
  menu.insertSeparator();
  menu.insertItem(L"指定時間に移動", [] { Edit::EditCommand::moveToSpecifiedFrame(); });
  const Edit::Scene* scene = currentScene(editService_);
  // Both ends have to be set before the menu offers to clear the range.
  const bool ranged = scene && scene->selectFirstFrame >= 0 && scene->selectLastFrame >= 0;
  menu.insertItem(L"フレーム範囲選択を解除", [this] { clearRange(); }).setEnabled(ranged);
  menu.show();
}

void PlayerNavigateControl::procPaint()
{
  Control::PaintFrame frame(*this);
  if (!frame)
    return;
  render.fillRect(0, 0, float(frame.w), float(frame.h), brushes->get(Window::StyleBrushList::Background));
  // The bar's controls are picked out of the container by the rectangle they are laid out against.
  // They have to be painted again because the fill above covers the whole bar. The list is copied
  // so that a change to the children during a paint does not invalidate the loop.
  for (Window::WindowControl* c : std::vector<Window::WindowControl*>(container->children))
    if (c != this && (c == seek_.get() || c->reference == &inner_->full || c->reference == &buttonArea_->full ||
                      c->reference == &rightArea_->full))
      c->procPaint();
}

void PlayerNavigateControl::procMove()
{
  shownPosition_ = -1; // the seek bar's geometry is laid out again with the next refresh
  seek_->procPlace();
  seek_->updateGeometry();
}

// Draws the text that refresh stored last. Text wider than the control gets a negative x and so
// hangs over both sides alike.
void TimeCounterControl::procPaint()
{
  Control::PaintFrame frame(*this);
  if (!frame)
    return;
  render.fillRect(0, 0, float(frame.w), float(frame.h), brushes->get(Window::StyleBrushList::Background));
  Resource::TextFormat& format = Resource::TextFormatList::shared()[Resource::TextFormatList::PreviewTime];
  const int w = format.getTextWidth(text);
  const int h = int(std::ceil(format.getLineHeight()));
  render.drawText(text, format.font(), brushes->get(Window::StyleBrushList::Text), (frame.w - w) / 2, (frame.h - h) / 2,
                  0, 0);
}

} // namespace Component
