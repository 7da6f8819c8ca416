#include "Window/Shortcut.h"

#include <QDebug>
#include <QString>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "Window/ConfigSection.h"
#include "Window/ProgramWindow.h"
#include "Window/Style.h"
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
  for (int i = 1; i <= 12; ++i)
    m[111 + i] = L"F" + std::to_wstring(i);
  for (int i = 0; i <= 9; ++i)
    m[96 + i] = std::to_wstring(i) + L" (NumPad)";
  const std::pair<int, const wchar_t*> rest[] = {
      {8, L"BackSpace"}, {9, L"Tab"}, {13, L"Enter"}, {32, L"Space"}, {33, L"PageUp"}, {34, L"PageDown"},
      {35, L"End"}, {36, L"Home"}, {37, L"←"}, {38, L"↑"}, {39, L"→"}, {40, L"↓"}, {45, L"Insert"},
      {46, L"Delete"}, {106, L"* (NumPad)"}, {107, L"+ (NumPad)"}, {109, L"- (NumPad)"},
      {110, L". (NumPad)"}, {111, L"/ (NumPad)"}};
  for (auto& [c, n] : rest)
    m[c] = n;
  return m;
}

} // namespace

Shortcut* Shortcut::instance() { return g_shortcut; }

Shortcut::Shortcut(const std::map<std::string, std::string>& lines) : keyNames(builtInNames())
{
  g_shortcut = this;
  for (const auto& [key, value] : lines) {
    char* end = nullptr;
    const long code = std::strtol(key.c_str(), &end, 10);
    if (end == key.c_str() || *end || value.empty())
      continue; // a line that cannot be read is skipped
    keyNames[int(code) & 0xfff] = QString::fromUtf8(value.c_str()).toStdWString();
  }
  heldModifiers = [] {
    auto* mouse = WindowMouseService::instance();
    if (!mouse)
      return 0;
    return (mouse->isKeyDown(17) ? kCtrl : 0) | (mouse->isKeyDown(16) ? kShift : 0) | (mouse->isKeyDown(18) ? kAlt : 0);
  };
  runMenuCommand = [](int id) {
    if (auto* s = WindowService::instance())
      s->menu->runCommand(id);
  };
  load();
}

Shortcut::~Shortcut()
{
  if (g_shortcut == this)
    g_shortcut = nullptr;
}

std::filesystem::path Shortcut::filePath() { return appDataFolder() / "keyboard.ini"; }

void Shortcut::load()
{
  std::ifstream in(filePath(), std::ios::binary);
  if (!in)
    return;
  std::ostringstream ss;
  ss << in.rdbuf();
  ConfigStore::Sections ini;
  Style::mergeIniText(ini, ss.str());
  for (int i = 0;; ++i) {
    auto s = ini.find("shortcut." + std::to_string(i));
    if (s == ini.end())
      return;
    auto name = s->second.find("name"), code = s->second.find("code");
    if (name == s->second.end() || code == s->second.end() || name->second.empty())
      return; // a broken section ends loading; what was read stays
    char* end = nullptr;
    const long c = std::strtol(code->second.c_str(), &end, 10);
    if (end == code->second.c_str() || *end)
      return;
    storedCodes.emplace(QString::fromUtf8(name->second.c_str()).toStdWString(), int(c));
  }
}

bool Shortcut::save() const
{
  const auto path = filePath();
  std::string text;
  int n = 0;
  for (const Command& c : commands) {
    if (c.code == c.defaultCode)
      continue;
    text += "[shortcut." + std::to_string(n++) + "]\r\n";
    text += "name=" + QString::fromStdWString(c.name).toStdString() + "\r\n";
    text += "code=" + std::to_string(c.code) + "\r\n";
  }
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  const auto temp = path.parent_path() / ("keyboard.ini.tmp" + std::to_string(::getpid()));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out)
      return false;
    out.write(text.data(), std::streamsize(text.size()));
    out.flush();
    if (!out) {
      out.close();
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

Shortcut::Command* Shortcut::findByCode(int code)
{
  if (code == 0)
    return nullptr;
  for (Command& c : commands)
    if (c.code == code)
      return &c;
  return nullptr;
}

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
    code &= 0x1fff;
    if (code == 0 || !(c = findByCode(code)))
      return false;
  }
  if (auto* mouse = WindowMouseService::instance())
    mouse->releaseMouse();
  if (undoGroupOpen && undoGroupOpen())
    return false;
  if (c->menu) {
    if (runMenuCommand)
      runMenuCommand(c->menuId);
    return true;
  }
  if (c->function) {
    auto f = c->function;
    f();
  }
  return true;
}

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
  auto it = keyNames.find(code & 0xfff);
  if (it == keyNames.end()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "invalid shortcut key code. %08x", unsigned(code));
    qWarning("%s", buf);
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
