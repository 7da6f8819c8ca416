#pragma once
// The window service: owns the main window and the UI thread's loop, routes every window message
// through the input dispatcher and then to the window's procedure object, keeps the registry of
// panels and computes the docking layout with its draggable separators.
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Media/Draw/RenderTargetWindow.h"
#include "Window/ConfigSection.h"
#include "Window/WindowMouse.h"
#include "Window/WindowProcHook.h"

namespace Window {

class WindowClient;
class WindowFooter;
class WindowMenuManager;
class ProgramWindow;

// The procedure of every program window: UI lock, drop-down list, input dispatcher, then the hook.
intptr_t dispatchWindowMessage(WindowHandle window, const Message& msg);
// The common default procedure the hooks fall back to.
intptr_t defaultWindowProcedure(WindowHandle window, const Message& msg);

// While a file export runs the UI is locked: close, keys, commands, mouse and drops are swallowed
// after the filter had its look.
extern bool uiEnabled;
extern std::function<bool(WindowHandle, const Message&)> uiMessageFilter;

class WindowService : public Media::RenderTargetWindow, public WindowMouse, public WindowProcHook {
public:
  WindowService();
  ~WindowService() override;
  static WindowService* Get();
  // The process-wide instance with a holder count; release destroys it at zero.
  static WindowService& acquire();
  static void release();

  // Runs the loop until the main window is gone (or quit is asked).
  int processMessage();
  // Ends the run as a closed main window does, without asking (the caller settled the question).
  void closeForSessionEnd();
  // Callbacks of handles registered by other services (Sync::Timer::getHandle, an event's
  // descriptor) run inside the loop while the handle is readable; the first callback stays.
  void addWaitHandle(int fd, std::function<void()> callback);
  void removeWaitHandle(int fd);
  bool hasWaitHandle(int fd) const { return waitHandles_.count(fd) != 0; }

  intptr_t procWindow(WindowHandle window, const Message& msg) override { return procMainWindow(window, msg); }
  intptr_t procMainWindow(WindowHandle window, const Message& msg);

  // Registry.
  void registerClient(WindowClient* client);
  void unregisterClient(WindowClient* client);
  // Panels shown to the user, in registration order.
  std::vector<WindowClient*> clientsByNumber() const;

  // Layout.
  void resizeLayout(int width, int height);
  void updateLayout();
  // A new language is in the tables: the menus are built again, the floating frames retitled and
  // the windows laid out and painted again.
  void showLanguage();
  void showClient(WindowClient* client);
  void dockClient(WindowClient* client);
  void replaceGroupClient(WindowClient* client);
  void setGrouping(WindowClient* client, bool grouped);
  std::vector<WindowClient*> getAreaClients(int area) const;
  std::vector<WindowClient*> getSortedAreaClients(int area) const;
  struct Bounds {
    float left, top, right, bottom;
  };
  Bounds getClientBounds(const std::function<bool(WindowClient*)>& pred) const;
  void normalizeLayout();
  void layoutArea(int area, Bounds& remaining);
  void distributeArea(std::vector<WindowClient*> clients, int area, const Bounds& rect);
  void layoutClients();

  // Separators.
  struct Attached {
    WindowClient* client;
    int moving, fixed;
  };
  bool findSeparator(int x, int y);
  bool matchSharedEdge(WindowClient* a, WindowClient* b);
  bool extendSeparator();
  bool extendSeparatorSide(int i, int a, int b, int c);
  WindowClient* findNeighbour(int edge1, float value1, int edge2, float value2, WindowClient* exclude) const;
  void dragSeparator(int dx, int dy);
  void swapAcrossSeparator(bool upward);
  Rect pixelRect(WindowClient* client) const; // the placement in pixels, without the tab header

  // Input object part: separator presses.
  void procMouseMove(int x, int y) override;
  void procLButtonDown(int x, int y) override;
  void procMouseDrag(int dx, int dy) override;
  void procMouseRelease() override;

  // Drawing.
  void drawSeparators();
  void drawEmptyArea();
  void drawFooter();

  // Posts a cross-thread command to the UI thread.
  void postCommand(int command, void* payload = nullptr);

  // The tray balloon of a finished export.
  void showOutputBalloon();
  void removeOutputBalloon();
  bool balloonShown() const;

  ProgramWindow* mainWindow = nullptr;
  std::unique_ptr<WindowMenuManager> menu;
  std::wstring title = L"Tavrin Sorvel2";
  struct ClientEntry {
    WindowClient* client;
    int number;
  };
  std::unordered_map<std::wstring, ClientEntry> clientNames;
  std::vector<WindowClient*> docked;
  std::vector<Attached> attached;
  int orientation = 0; // 0 vertical separator, 1 horizontal separator
  float startPosition = 0;
  int layoutWidth = 0, layoutHeight = 0;
  std::unique_ptr<WindowFooter> footer;
  Rect serviceRect;

  ConfigSection section{"Window"};
  int x = 0, y = 0, w = 1280, h = 720, zoom = 0;

  // Asked before the main window closes (the edit service's save question); true closes.
  std::function<bool()> confirmClose;
  // Runs a cross-thread command on the UI thread (the event service).
  std::function<void(int command, void* payload)> eventCommand;
  // Stops playback (set once the player exists).
  std::function<void()> stopPlayback;

private:
  void createWindowManager();
  struct WaitEntry {
    std::function<void()> callback;
    std::unique_ptr<QSocketNotifier> notifier;
  };
  std::unordered_map<int, WaitEntry> waitHandles_;
};

} // namespace Window
