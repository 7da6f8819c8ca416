// keyboard.ini: the stored keys read into the shortcut table, commands registered under the stored
// and built-in names, keys pressed and named; a save reads back as the table held it.

#include "FuzzSupport.h"
#include "Window/Shortcut.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Fuzz::initialise();
  Fuzz::writeInput(L"%AppData%", L"keyboard.ini", data, size);
  {
    Window::Shortcut table;
    const wchar_t* const builtIn[] = {L"元に戻す", L"保存", L"再生"};
    int key = 0x41;
    for (const wchar_t* name : builtIn)
      table.registerCommand(name, Window::kCtrl | key++, {}, nullptr, 0);
    for (const auto& [name, code] : table.storedCodes)
      if (name != builtIn[0] && name != builtIn[1] && name != builtIn[2])
        table.registerCommand(name, 0, {}, nullptr, 0);
    for (const auto& c : table.commands) {
      table.getCodeName(c.code);
      table.procKeyDown(c.code & 0xfff);
    }
    if (table.save()) {
      Window::Shortcut again;
      for (const auto& c : table.commands) {
        if (c.code == c.defaultCode)
          continue;
        const auto it = again.storedCodes.find(c.name);
        Fuzz::check(it != again.storedCodes.end(), "a changed key is not read back");
        Fuzz::check(it->second == c.code, "a changed key reads back as another key");
      }
    }
  }
  Fuzz::forgetBoxes();
  return 0;
}
