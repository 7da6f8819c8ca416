#pragma once
// The panel "ログ表示": the logger's recent lines, newest at the bottom, each in its level's colour.
// While the view is shown a 200 ms timer follows new lines (nothing while the preview plays); the
// context menu copies or clears the list and opens the log settings.
#include <memory>
#include <string>
#include <vector>

#include "Resource/TextFormat.h"
#include "Sync/Timer.h"
#include "System/Log.h"
#include "System/Singleton.h"
#include "Window/WindowClient.h"
#include "Window/WindowControl.h"

namespace Control {
class ScrollBarControl;
class TitleHeaderControl;
} // namespace Control

namespace Component {

class LogComponent;

class LogViewControl : public Window::WindowControlRenderTarget, public Resource::FontResource {
public:
  LogViewControl(Window::ControlContainer* container, LogComponent& owner);
  ~LogViewControl() override;

  void procPaint() override;
  void procMove() override;
  void procMouseWheel(int x, int y, int delta) override;
  void procRButtonDown(int x, int y) override;
  void procMouseDrag(int dx, int dy) override;
  void procContextMenu(int x, int y) override;

  // Copies, under the logger's lock, the entries from the bottom visible line upward.
  void collectLines();
  // A log line as shown: function-object names shortened to "<lambda>", decoded from UTF-8 (a
  // line cut inside a character keeps what can be read).
  static std::wstring toDisplayText(const std::string& text);
  // The timer's tick: follows the list when the logger counted new lines.
  void tick();
  void copyToClipboard();
  void clearList();

  struct Line {
    System::Log::Type type;
    std::string text;
  };

  LogComponent& owner;
  int offsetX = 0;
  int topLine = 0;
  int visibleLines = 1;
  int lineCount = 0;
  int lineHeight = 1;
  std::int64_t lastChange = -1;
  bool timerActive = false;
  std::vector<Line> lines; // the visible entries, bottom first
  Sync::Timer timer;

private:
  void setShown(bool shown);
  int grabTop = 0, grabX = 0;
};

class LogComponent : public Window::WindowClientRenderTarget,
                     public Resource::FontResource,
                     public System::Singleton<LogComponent> {
public:
  LogComponent();
  ~LogComponent() override;

  static LogComponent* Get() { return getPointer(); }

  // The log's menu, also outside the view (its title and scroll bars).
  void procContextMenu(int x, int y) override;
  void procPaint() override;
  void procMove() override;
  void procShow(bool show) override;
  void recreateInstance() override;

  // Clamps the top line and sets both bars' ranges and views.
  void updateScrollBars();

  Window::ControlContainer controls;
  std::unique_ptr<Control::TitleHeaderControl> header;
  std::unique_ptr<Control::ScrollBarControl> verticalBar, horizontalBar;
  std::unique_ptr<LogViewControl> view;
};

} // namespace Component
