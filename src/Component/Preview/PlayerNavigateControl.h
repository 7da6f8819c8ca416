#pragma once
// The player bar under the preview: the time counter, the seek bar over the scene with the
// timeline's visible range and the selected frame range marked, the eight buttons (play or pause,
// stop, previous and next frame, previous and next section, start and end of the frame range),
// the volume button and the zoom button of the preview.
#include <array>
#include <functional>
#include <memory>
#include <utility>

#include "Event/EventInstance.h"
#include "Window/WindowControl.h"

namespace Control {
class LayoutControl;
class RepeatClickButtonControl;
class TrackBarControl;
class IconButtonControl;
} // namespace Control
namespace Edit {
class EditService;
}

namespace Component {

class PreviewControl;
class TimeCounterControl;
class VolulmeButtonControl;
class ZoomButtonControl;

class PlayerNavigateControl : public Window::WindowControlRenderTarget, public Event::EventInstance {
public:
  // The frame range after "start at the cursor" and "end at the cursor" (-1: unset).
  static std::pair<int, int> rangeWithStart(int start, int end, int cursor, int lastFrame);
  static std::pair<int, int> rangeWithEnd(int start, int end, int cursor);

  PlayerNavigateControl(PreviewControl* preview, Window::ControlContainer* container, int x, int y, int w, int h);
  ~PlayerNavigateControl() override;

  // Brings the seek bar and the counter up to date with the scene.
  void refresh();
  // Enables the frame and section buttons for the cursor and the focused object.
  void updateButtons();
  // The frame range buttons.
  void setRangeStart();
  void setRangeEnd();

  // Clears the frame range (both ends unset).
  void clearRange();

  void procPaint() override;
  void procMove() override;
  // The player menu: play, pause, stop, play after filling the buffer, go to a time, clear the
  // frame range.
  void procContextMenu(int x, int y) override;

  Control::TrackBarControl& seekBar() const { return *seek_; }
  Control::IconButtonControl& button(int i) const { return *buttons_[std::size_t(i)]; }
  TimeCounterControl& counter() const { return *counter_; }
  VolulmeButtonControl& volumeButton() const { return *volume_; }
  ZoomButtonControl& zoomButton() const { return *zoom_; }

  // What the play and stop buttons do while no player is attached (the player installs them).
  struct Playback {
    std::function<bool()> playing;
    std::function<void(bool bufferedStart)> play;
    std::function<void(bool restoreCursor)> stop;
    std::function<int()> position; // the play position while playing
  };
  static Playback& playback();
  static bool isPlaying();
  static void play(bool bufferedStart);
  // Pause (the cursor stays where playback is) or stop (back to where it started).
  static void stop(bool restoreCursor);

private:
  void storeRange(std::pair<int, int> range);
  void showPlaying(bool playing);

  Edit::EditService* editService_;
  std::unique_ptr<Control::LayoutControl> inner_, buttonArea_, rightArea_;
  std::unique_ptr<TimeCounterControl> counter_;
  std::unique_ptr<Control::TrackBarControl> seek_;
  std::array<std::unique_ptr<Control::IconButtonControl>, 8> buttons_;
  std::unique_ptr<VolulmeButtonControl> volume_;
  std::unique_ptr<ZoomButtonControl> zoom_;
  int shownPosition_ = -1, shownLast_ = -1, shownView_ = -1, shownViewEnd_ = -1, shownStart_ = -2, shownEnd_ = -2;
  int viewFirst_ = 0, viewLength_ = 0;
};

// The time of the cursor (or of playback) as "00:00:00.00", centred.
class TimeCounterControl : public Window::WindowControlRenderTarget {
public:
  using WindowControlRenderTarget::WindowControlRenderTarget;
  void procPaint() override;
  std::wstring text;
};

} // namespace Component
