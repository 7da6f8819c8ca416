#pragma once
// The window messages of the program's windows. The Qt bridge of every program window turns Qt
// events into these, so the input dispatcher and the window procedures keep one set of rules.
#include <string>
#include <vector>

namespace Window {

class ProgramWindow;
using WindowHandle = ProgramWindow*;

// Message ids keep their familiar numbers so ranges (all keyboard, all mouse messages) stay ranges.
enum MessageId : int {
  WM_DESTROY = 0x0002,
  WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006,
  WM_KILLFOCUS = 0x0008,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_WINDOWPOSCHANGED = 0x0047,
  WM_CONTEXTMENU = 0x007B,
  WM_NCMOUSEMOVE = 0x00A0,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_SYSKEYDOWN = 0x0104,
  WM_SYSKEYUP = 0x0105,
  WM_SYSCHAR = 0x0106,
  WM_UNICHAR = 0x0109,
  WM_IME_STARTCOMPOSITION = 0x010D,
  WM_IME_COMPOSITION = 0x010F,
  WM_COMMAND = 0x0111,
  WM_SYSCOMMAND = 0x0112,
  WM_INITMENUPOPUP = 0x0117,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_MOUSEWHEEL = 0x020A,
  WM_MOUSEHWHEEL = 0x020E,
  WM_CAPTURECHANGED = 0x0215,
  WM_IME_CHAR = 0x0286,
  WM_MOUSEHOVER = 0x02A1,
  WM_MOUSELEAVE = 0x02A3,
  WM_USER = 0x0400,
  WM_DRAGOVER = WM_USER + 1,
  WM_DROP = WM_USER + 2,
  WM_DRAGLEAVE = WM_USER + 3,
};

// What a drop target hands to the window with the three drop messages.
struct DropRecord {
  std::vector<std::wstring> files;
  int x = 0, y = 0; // screen point
  int accepted = 0;
};

struct Message {
  int id = 0;
  int x = 0, y = 0;  // client point (mouse messages), or the new size (WM_SIZE)
  int key = 0;       // virtual key (keyboard), UTF-16 unit (WM_CHAR), command (WM_COMMAND, WM_USER)
  int delta = 0;     // wheel delta; WM_ACTIVATE: 1 active, 0 inactive
  int buttons = 0;   // MK_ flags of the mouse messages
  std::wstring text; // IME result
  DropRecord* drop = nullptr;
  void* payload = nullptr; // WM_USER command payload
  bool samePosition(const Message& o) const { return x == o.x && y == o.y; }
};

constexpr int MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008;

// Virtual keys used by the framework.
constexpr int VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18, VK_ESCAPE = 27,
              VK_SPACE = 32, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_DELETE = 46;

} // namespace Window
