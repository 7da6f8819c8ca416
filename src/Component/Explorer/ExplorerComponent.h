#pragma once
// The panels "メディアエクスプローラー:n": a folder view to drag media from, with back, forward and
// parent buttons, a path field, a bookmark list shared by every instance (kept in explorer.ini,
// written whenever it changes) and the program's data folders in the context menu.
#include <memory>
#include <string>
#include <vector>

#include "Event/EventInstance.h"
#include "Window/WindowClient.h"
#include "Window/WindowControl.h"

namespace Control {
class EditControl;
class ExplorerControl;
class IconButtonControl;
class LayoutControl;
} // namespace Control

namespace Component {

class ExplorerComponent : public Window::WindowClientRenderTarget, public Event::EventInstance {
public:
  struct Bookmark {
    std::wstring name;
    std::wstring path;
  };

  explicit ExplorerComponent(int instance);
  ~ExplorerComponent() override;

  // The instances that start-up made, by number.
  static std::vector<ExplorerComponent*>& instances();
  // Makes "ExplorerWindowNum" instances (none for 0 or less) / destroys them in reverse order.
  static void createInstances(int count);
  static void destroyInstances();

  void procContextMenu(int x, int y) override;
  void procPaint() override;
  void procMove() override;
  void procShow(bool show) override;
  std::wstring getTitle() override;
  std::wstring getMenuTitle() override;
  void recreateInstance() override;

  // The bookmark list of the run.
  static std::vector<Bookmark>& bookmarks();
  static std::wstring bookmarkFile();
  static void loadBookmarks();
  static bool saveBookmarks();
  static const Bookmark* findBookmark(const std::wstring& path);
  static void removeBookmarks(const std::wstring& path);
  // The proposed name of a folder's bookmark: its last component without the extension.
  static std::wstring proposedName(const std::wstring& folder);
  // Asks for a name and adds the folder (a folder that does not exist is refused with a box).
  void addBookmark(const std::wstring& folder);
  void showBookmarkList();
  void updatePathText();

  // Browsing; back and forward follow the folders this window showed.
  bool browseTo(const std::wstring& path);
  void goBack();
  void goForward();
  void goParent();
  std::wstring currentFolder() const;

  const int instance;
  std::unique_ptr<Control::IconButtonControl> backButton, forwardButton, parentButton, bookmarkButton;
  std::unique_ptr<Control::LayoutControl> headerArea;
  std::unique_ptr<Control::EditControl> pathField;
  std::unique_ptr<Control::ExplorerControl> folder;
  Window::ControlContainer controls;
  std::vector<std::wstring> backStack, forwardStack;

private:
  std::wstring name_;
  std::string key_;
  bool stepping_ = false; // a back or forward step is navigating
};

} // namespace Component
