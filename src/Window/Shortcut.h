#pragma once
// The table of keyboard shortcuts: commands registered under a textual name with a default key
// code; only the keys the user changed are stored in keyboard.ini. Key codes are virtual keys
// (low 12 bits) plus 0x4000 Ctrl, 0x2000 Shift and 0x1000 Alt.
#include <QMenu>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace Window {

constexpr int kCtrl = 0x4000, kShift = 0x2000, kAlt = 0x1000;

class Shortcut {
public:
  struct Command {
    std::wstring name;
    int code = 0;
    int defaultCode = 0;
    std::function<void()> function;
    QMenu* menu = nullptr;
    int menuId = 0;
  };

  // Key names come from the built-in table and the "KeyCode" section of system.conf.
  Shortcut();
  ~Shortcut();
  static Shortcut* Get();
  // The process-wide instance with a holder count; release destroys it at zero.
  static Shortcut& acquire();
  static void release();

  static std::filesystem::path filePath();
  void load();
  // Writes the changed keys through a temporary file renamed over the old one; false on failure.
  bool save() const;
  void registerCommand(const std::wstring& name, int defaultCode, std::function<void()> function, QMenu* menu,
                       int menuId);
  void removeCommands(const std::function<bool(const Command&)>& predicate);
  bool procKeyDown(int key);
  int getDefaultCode(int key) const;
  std::wstring getCodeName(int code) const;
  Command* findByCode(int code);
  void discardCharMessages();

  std::vector<Command> commands;
  std::unordered_map<std::wstring, int> storedCodes;
  std::map<int, std::wstring> keyNames;

  // Modifiers held now, as code bits.
  std::function<int()> heldModifiers;
  // True while an edit drag holds an undo group open: no command runs then.
  std::function<bool()> undoGroupOpen;
  // Runs a menu bar command (the menu manager's command map).
  std::function<void(int id)> runMenuCommand;
};

} // namespace Window
