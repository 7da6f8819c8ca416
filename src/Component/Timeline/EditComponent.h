#pragma once
// The timeline panel "レイヤー編集": layer headers on the left, the object area with one row per
// layer, the time ruler above, the scene tab in the corner, the zoom gauge and the scroll bars.
// It owns the view state (visible layers and frames, zoom, layer height, scroll ranges) and the
// coordinate rules every child and the menus use; the scroll position, zoom and cursor are kept
// in the current scene.
#include <memory>
#include <string>
#include <vector>

#include "Component/Timeline/TimelineGeometry.h"
#include "Control/TextButtonControl.h"
#include "Edit/FrameZoom.h"
#include "Event/EventInstance.h"
#include "Setting/SectionBinding.h"
#include "System/Config.h"
#include "System/Singleton.h"
#include "Window/WindowClient.h"
#include "Window/WindowControl.h"

namespace Edit {
class EditService;
class Scene;
} // namespace Edit

namespace Control {
class LayoutControl;
class RectControl;
class ScrollBarControl;
class ZoomGaugeControl;
} // namespace Control

namespace Component {

class EditLayerHeaderControl;
class EditLayerObjectControl;
class TimeGaugeControl;

// Options of the timeline, section "Edit" of the main settings file (used as booleans).
struct EditSetting {
  int32_t DisplayLayerRange = 1;
  int32_t TempoGrid = 0;
  int32_t ShowMoveObjectTime = 1;
  int32_t LayerWheelMode = 0;
  int32_t DisplayObjectNameFromHead = 0;
  int32_t DisplayWaveform = 1;
  int32_t HideObjectNameWaveform = 0;
  int32_t DisplayAbsoluteWaveform = 0;
  int32_t displayScrollBarUp = 0;
  int32_t SeparateVideoAudio = 0;
};

class EditComponent : public Window::WindowClientRenderTarget,
                      public Event::EventInstance,
                      public System::Singleton<EditComponent> {
public:
  EditComponent();
  ~EditComponent() override;

  static EditComponent& acquire();
  static void release();
  static EditComponent* Get() { return getPointer(); }

  // The scene tab: the current scene's name; a click offers the scenes, the context menu the
  // scene commands.
  class SceneButtonControl : public Control::TextButtonControl {
  public:
    SceneButtonControl(Window::WindowControl* parent, EditComponent* owner);
    void procContextMenu(int x, int y) override;
    void procMouseHover() override;
    void showSceneChoice();
    EditComponent* owner;
  };

  // Window::WindowClient
  void procPaint() override;
  void procMove() override;
  void procMenu(Window::BaseMenu& menu) override;
  void recreateInstance() override;

  // Coordinates (Part of every child): the current scene's view.
  TimelineGeometry geometry() const;
  int frameAt(int x) const { return geometry().frameAt(x); }
  int xOf(int64_t frame) const { return geometry().xOf(frame); }
  int layerAt(int y) const { return geometry().layerAt(y); }
  int yOf(int layer) const { return geometry().yOf(layer); }
  // The layer and frame at a point of the panel's window (client coordinates), each at least 0;
  // true when the point lies in the object area. General plug-ins ask it through their edit section.
  bool pointToLayerFrame(int x, int y, int& layer, int& frame) const;

  void layoutScrollBars();
  bool updateLayerScroll(int first, bool reset);
  bool updateFrameScroll(int first, bool reset);
  void applyZoom(Edit::FrameZoom zoom);
  void setZoom(Edit::FrameZoom zoom, int frame, bool keepStart);
  int autoScrollFrame(int x) const;
  void scrollTo(int firstLayer, int firstFrame);
  bool moveCursor(int firstLayer, int firstFrame, int cursorFrame, int cursorLayer);
  void updateFrameRangeAnchor(int frame);
  void refreshView(int row);
  void redraw(bool objects, bool layerScrolled, bool frameScrolled, bool cursorChanged, int row);
  void setLayerHeight(int height);
  // Layer entries for every layer of the scroll range, so each row shown is a place for objects,
  // the cursor and the layer commands; the header and the object area call it before painting.
  void ensureLayerEntries();
  void stepLayerHeight(int steps);
  void loadLayerHeightMenu();
  void setWaveform();
  void setTempoGrid();
  void openTempoDialog();

  void onCursorFrameChanged(int frame);
  void onPlaybackFrame(int frame);
  void onSceneChanged();

  // The largest layer scroll range: layers 0..9999 exist, no more.
  static constexpr int kLayerRangeLimit = 10000;

  Edit::EditService* edit;
  EditSetting setting;
  int timeGaugeHeight = 0;
  int layerHeaderWidth = 0;
  int layerHeight = 0;
  int minLayerHeight = 0, maxLayerHeight = 0;
  int visibleLayers = 0;
  int visibleFrames = 0;
  int layerRange = 0;
  int frameRange = 0;
  int drawnCursorFrame = -1;
  int lastMouseX = -1, lastMouseY = -1; // where the object area last saw the mouse, client coordinates
  struct LayerHeightEntry {
    std::wstring label;
    int height;
  };
  std::vector<LayerHeightEntry> layerHeightMenu;

  Window::ControlContainer controls;
  std::unique_ptr<Control::LayoutControl> mainArea, rulerStrip, layerArea, bottomStrip;
  std::unique_ptr<Control::ScrollBarControl> verticalBar;
  std::unique_ptr<Control::RectControl> corner;
  std::unique_ptr<SceneButtonControl> sceneTab;
  std::unique_ptr<TimeGaugeControl> timeGauge;
  std::unique_ptr<EditLayerHeaderControl> layerHeader;
  std::unique_ptr<EditLayerObjectControl> objectArea;
  std::unique_ptr<Control::ZoomGaugeControl> zoomGauge;
  std::unique_ptr<Control::ScrollBarControl> horizontalBar;

private:
  Edit::Scene* scene() const;
  void updateRowSizes();
  void repaintControls(std::initializer_list<Window::WindowControl*> list);
  int scrollSize() const;

  System::Config::Section section_{"Edit"};
  System::Config::Int p0_{section_, "DisplayLayerRange", &setting.DisplayLayerRange, 1};
  System::Config::Int p1_{section_, "TempoGrid", &setting.TempoGrid, 0};
  System::Config::Int p2_{section_, "ShowMoveObjectTime", &setting.ShowMoveObjectTime, 1};
  System::Config::Int p3_{section_, "LayerWheelMode", &setting.LayerWheelMode, 0};
  System::Config::Int p4_{section_, "DisplayObjectNameFromHead", &setting.DisplayObjectNameFromHead, 0};
  System::Config::Int p5_{section_, "DisplayWaveform", &setting.DisplayWaveform, 1};
  System::Config::Int p6_{section_, "HideObjectNameWaveform", &setting.HideObjectNameWaveform, 0};
  System::Config::Int p7_{section_, "DisplayAbsoluteWaveform", &setting.DisplayAbsoluteWaveform, 0};
  System::Config::Int p8_{section_, "displayScrollBarUp", &setting.displayScrollBarUp, 0};
  System::Config::Int p9_{section_, "SeparateVideoAudio", &setting.SeparateVideoAudio, 0};
  std::unique_ptr<Setting::SectionBinding> binding_;
};

} // namespace Component
