/*
 * Keeps the table of commands with their key codes, finds and runs the command for a pressed key,
 * and loads and saves changed assignments. A code is a virtual key in the low 12 bits combined
 * with modifier bits; 0 means no key. The constructor reads key names and stored codes first, and
 * registerCommand() then consults the stored codes, so commands must be registered after it.
 * Modifier state and menu execution go through replaceable callbacks.
 */
#include "Window/Shortcut.h"

#include <QString>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "Setting/SettingService.h"
#include "System/IniFile.h"
#include "System/Log.h"
#include "Window/ConfigSection.h"
#include "Window/ProgramWindow.h"
#include "Window/WindowMenuManager.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace Window {
namespace {

Shortcut* g_shortcut = nullptr;

std::map<int, std::wstring> builtInNames()
{
  std::map<int, std::wstring> m;
  for (int c = 'A'; c <= 'Z'; ++c)
    m[c] = std::wstring(1, wchar_t(c));
  for (int c = '0'; c <= '9'; ++c)
    m[c] = std::wstring(1, wchar_t(c));
  // Function keys start at 112, so F1 is 111 + 1 and F12 is 123; the number pad digits below run
  // from 96 to 105.
  for (int i = 1; i <= 12; ++i)
    m[111 + i] = L"F" + std::to_wstring(i);
  for (int i = 0; i <= 9; ++i)
    m[96 + i] = std::to_wstring(i) + L" (NumPad)";
  // The last six are the punctuation keys of default shortcuts, named as on the US layout the
  // keys are read in.
  const std::pair<int, const wchar_t*> rest[] = {
      {8, L"BackSpace"},    {9, L"Tab"},          {13, L"Enter"},       {32, L"Space"},       {33, L"PageUp"},
      {34, L"PageDown"},    {35, L"End"},         {36, L"Home"},        {37, L"←"},           {38, L"↑"},
      {39, L"→"},           {40, L"↓"},           {45, L"Insert"},      {46, L"Delete"},      {106, L"* (NumPad)"},
      {107, L"+ (NumPad)"}, {109, L"- (NumPad)"}, {110, L". (NumPad)"}, {111, L"/ (NumPad)"}, {188, L","},
      {190, L"."},          {219, L"["},          {220, L"\\"},         {221, L"]"},          {222, L"'"}};
  for (auto& [c, n] : rest)
    m[c] = n;
  return m;
}

} // namespace

Shortcut* Shortcut::Get() { return g_shortcut; }

Shortcut::Shortcut() : keyNames(builtInNames())
{
  g_shortcut = this;
  if (Setting::SettingService* settings = Setting::SettingService::Get()) {
    const auto section = settings->system.keyCode.getSection();
    for (const auto& [key, value] : *section.keys) {
      try {
        const std::wstring name = value.toString();
        size_t used = 0;
        const int code = std::stoi(key, &used, 10);
        // The whole key has to be a number: "65" is taken, while "65x" stops after two characters
        // and is skipped.
        if (used != key.size())
          continue;
        // Settings override built-in names, and the mask drops modifier bits so the entry matches
        // the lookup in getCodeName().
        keyNames[code & 0xfff] = name;
      } catch (const std::exception&) {
        // a line that cannot be read is skipped
      }
    }
  }
  // 17, 16 and 18 are the virtual keys of Ctrl, Shift and Alt, whose state ProgramWindow refreshes
  // with each input event.
  heldModifiers = [] {
    auto* mouse = WindowMouseService::Get();
    if (!mouse)
      return 0;
    return (mouse->isKeyDown(17) ? kCtrl : 0) | (mouse->isKeyDown(16) ? kShift : 0) | (mouse->isKeyDown(18) ? kAlt : 0);
  };
  runMenuCommand = [](int id) {
    if (auto* s = WindowService::Get())
      s->menu->runCommand(id);
  };
  load();
}

Shortcut::~Shortcut()
{
  // An older instance must not clear the pointer of a newer one.
  if (g_shortcut == this)
    g_shortcut = nullptr;
}

std::filesystem::path Shortcut::filePath() { return appDataFolder() / "keyboard.ini"; }

void Shortcut::load()
{
  // an entry that does not read ends loading with a WARN naming its line; what was read before
  // stays and every other command keeps its default key
  const std::filesystem::path path = filePath();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec))
    return;
  try {
    System::IniFile ini;
    ini.loadFile(path.wstring());
    // Sections are read from index 0 up to the first missing one, so a gap ends loading; save()
    // numbers them without gaps.
    for (int i = 0;; ++i) {
      const auto section = ini.findIndexedSection("shortcut", i);
      if (!section.exists())
        return;
      const std::wstring name = section.getValue("name").toString();
      const int code = section.getValue("code").toInt();
      // With a repeated name the first entry stays, because emplace does not overwrite.
      storedCodes.emplace(name, code);
    }
  } catch (const std::exception& e) {
    System::Log::warn("Window::Shortcut::load", "%s", e.what());
  }
}

bool Shortcut::save() const
{
  // written through a temporary file renamed over the old one: a failure keeps the old file
  try {
    const std::wstring path = filePath().wstring();
    System::Log::verboseWide("System::IniFile::Save::Save", L"saveFile : %ls", path.c_str());
    System::IniFile::Save out(path);
    int n = 0;
    for (const Command& c : commands) {
      // Only differences from the default are written. A command whose key was taken away has code
      // 0 and is stored that way, so it stays without a key at the next start.
      if (c.code == c.defaultCode)
        continue;
      out.writeSection("shortcut." + std::to_string(n++));
      out.writeValue("name", c.name);
      out.writeValue("code", c.code);
    }
    out.close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

Shortcut::Command* Shortcut::findByCode(int code)
{
  // Many commands may have no key at once, so 0 must not match the first of them.
  if (code == 0)
    return nullptr;
  for (Command& c : commands)
    if (c.code == code)
      return &c;
  return nullptr;
}

// Two commands never end up with the same nonzero code here. If A holds 112 and B defaults to 112,
// B gets 0; if 112 is stored for B, B takes it and A drops to 0.
void Shortcut::registerCommand(const std::wstring& name, int d, std::function<void()> function, QMenu* menu, int menuId)
{
  int code;
  auto stored = storedCodes.find(name);
  if (stored != storedCodes.end()) {
    code = stored->second;
    if (Command* other = findByCode(code))
      other->code = 0; // the stored assignment wins
  } else {
    code = findByCode(d) ? 0 : d; // the first command keeps a contested default
  }
  if (menu)
    WindowMenu::setShortcutText(menu, menuId, code ? getCodeName(code) : std::wstring());
  commands.push_back({name, code, d, std::move(function), menu, menuId});
}

void Shortcut::removeCommands(const std::function<bool(const Command&)>& predicate)
{
  commands.erase(std::remove_if(commands.begin(), commands.end(), predicate), commands.end());
}

bool Shortcut::procKeyDown(int key)
{
  int code = key | (heldModifiers ? heldModifiers() : 0);
  Command* c = findByCode(code);
  if (!c) {
    // The second try keeps just the low 13 bits, so a modifier whose bit lies above them is
    // ignored.
    code &= 0x1fff;
    if (code == 0 || !(c = findByCode(code)))
      return false;
  }
  if (auto* mouse = WindowMouseService::Get())
    mouse->releaseMouse();
  // Asked after the mouse release, so it sees the state that release leaves behind. While a group
  // is open the key counts as unhandled.
  if (undoGroupOpen && undoGroupOpen())
    return false;
  if (c->menu) {
    if (runMenuCommand)
      runMenuCommand(c->menuId);
    return true;
  }
  if (c->function) {
    // Runs a copy, since the function may register or remove commands, which can move or destroy
    // the entry c points to.
    auto f = c->function;
    f();
  }
  return true;
}

// Tells which default belongs to the command now on the pressed key: if a command with default 90
// was moved to 116, pressing 116 without modifiers gives 90.
int Shortcut::getDefaultCode(int key) const
{
  const int code = key | (heldModifiers ? heldModifiers() : 0);
  for (const Command& c : commands)
    if (code && c.code == code)
      return c.defaultCode;
  return 0;
}

std::wstring Shortcut::getCodeName(int code) const
{
  // The mask looks up the bare key, and the prefixes follow in fixed order, as in "Ctrl+Shift+S".
  // An unknown key gives an empty name even if modifiers are set.
  auto it = keyNames.find(code & 0xfff);
  if (it == keyNames.end()) {
    System::Log::warn("Window::Shortcut::getCodeName", "invalid shortcut key code. %08x", unsigned(code));
    return {};
  }
  std::wstring s;
  if (code & kCtrl)
    s += L"Ctrl+";
  if (code & kShift)
    s += L"Shift+";
  if (code & kAlt)
    s += L"Alt+";
  return s + it->second;
}

void Shortcut::discardCharMessages() { ProgramWindow::discardCharMessages(); }

} // namespace Window
