#pragma once
// The preview panel: the current scene's frame at the cursor with its handles, the level meter
// and the player bar. It owns no rendering: it asks the render workers for the frame at the
// cursor when something that changes the picture happens, takes the finished frame and its
// handles from the render thread as one record, and shows it on the UI thread.
#include <QImage>
#include <memory>
#include <mutex>
#include <vector>

#include "Anchor/AnchorItem.h"
#include "Component/Preview/LevelMeterControl.h"
#include "Event/EventInstance.h"
#include "Media/Gpu/RenderBuffer.h"
#include "System/Config.h"
#include "System/Singleton.h"
#include "Window/WindowClient.h"
#include "Window/WindowControl.h"

namespace Anchor {
class AnchorList;
}
namespace Edit {
class EditService;
}
namespace Setting {
class SectionBinding;
}

namespace Component {

class PreviewControl;
class PlayerNavigateControl;

class PreviewEditComponent : public Window::WindowClientRenderTarget,
                             public Event::EventInstance,
                             public System::Singleton<PreviewEditComponent> {
public:
  // The grid lines of the current scene as they were when a frame was asked for.
  struct Grid {
    int width = 200, height = 200;
    std::vector<int> x, y;
  };
  // The XY grid as handles of kind 13 in clip space, centred on a w x h frame.
  static void addGridAnchors(Anchor::AnchorList& list, int width, int height, const Grid& grid);
  // The frame as the screen shows it: the 8-bit copy with its alpha ignored (made opaque). A
  // capture made for the screen (opaque B8G8R8X8 rows) is shown as it is, without a copy: the
  // bitmap holds the image.
  static QImage makeBitmap(const Media::ImageBuffer& image);
  static QImage makeBitmap(const std::shared_ptr<Media::ImageBuffer>& image);
  // The meter values of one block of sound: per channel peak (largest sample, from 0) and RMS in
  // dB, clamped to -60..60, -60 for a value that is not positive.
  static LevelMeterControl::Levels measureLevels(int frame, const float* const* channels, int channelCount,
                                                 int samples);

  // "PlayerControlHeight" and "LevelMeterWidth" of style.conf [Layout] are read strictly: a
  // missing or malformed value throws and no panel is made.
  PreviewEditComponent();
  ~PreviewEditComponent() override;

  void requestFrame(int frame);
  // Shows or hides the level meter ("VisibleLevelMeter"), then lays out and repaints.
  void setVisibleLevelMeter(bool enable);
  // The rendered frame at the cursor onto the clipboard (format 88 opaque, 87 with alpha).
  void copyImage(int format);

  void procMouseWheel(int x, int y, int delta) override;
  void procContextMenu(int x, int y) override;
  bool procDragOver(int x, int y, Window::DropRecord& record) override;
  bool procDrop(int x, int y, Window::DropRecord& record) override;
  void procDragLeave() override;
  void procPaint() override;
  void procMove() override;
  void procShow(bool show) override;
  void recreateInstance() override;

  PreviewControl* preview() const { return preview_.get(); }
  LevelMeterControl* levelMeter() const { return levelMeter_.get(); }
  PlayerNavigateControl* player() const { return player_.get(); }
  int displayZoom() const { return DisplayZoom; }
  // The number of the last frame request, and of the request whose frame is on screen (older
  // waiting requests are dropped by the worker, so only the last one counts).
  int lastRequest() const { return lastRequest_; }
  int lastShown() const { return lastShown_; }

  // The handles and the image of a rendered frame, published by the render thread as one record.
  struct Published {
    Published() { capture.display = true; }
    std::mutex mutex;
    std::shared_ptr<Media::ImageBuffer> image;
    std::vector<Anchor::AnchorItem> anchors;
    int frame = 0;
    int request = 0;
    bool updated = false;
    // Used by the render thread only.
    Media::FrameCaptureHolder capture;
    std::mutex levelMutex;
    LevelMeterControl::Levels levels;
  };

private:
  void onFrameShown(int type);
  void onLevelsReady(int type);
  void onPlaybackFrame();
  void layoutChildren();
  int cursorFrame() const;
  // The object whose handle is under a point of the image view (position handle rules, none with
  // Ctrl), selected before the menu opens.
  void selectObjectUnder(int x, int y);

  Edit::EditService* editService_;
  int DisplayZoom = 0;
  System::Config::Section settings_{"Window.preview"};
  System::Config::Int pDisplayZoom_{settings_, "DisplayZoom", &DisplayZoom, 0};
  std::unique_ptr<Setting::SectionBinding> binding_;
  std::shared_ptr<Published> published_ = std::make_shared<Published>();
  int playerControlHeight_ = 32;
  int levelMeterWidth_ = 24;
  Window::ControlContainer container_;
  std::unique_ptr<PreviewControl> preview_;
  std::unique_ptr<LevelMeterControl> levelMeter_;
  std::unique_ptr<PlayerNavigateControl> player_;
  int lastRequest_ = 0;
  int lastShown_ = 0;
};

} // namespace Component
