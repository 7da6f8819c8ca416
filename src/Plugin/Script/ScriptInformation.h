#pragma once
// What a running script tells about itself: its name (the place of its SCRIPT log lines), its
// folder (module paths and relative file names start there), its text, its engine and whether it
// runs with the legacy object variables. A script effect's shared resource is one; a movement
// script carries its own.
#include <memory>
#include <string>

namespace Plugin {

class ScriptPlugin;

struct ScriptInformation {
  virtual ~ScriptInformation() = default;

  std::wstring name;
  std::wstring information;
  std::wstring folder;
  std::string text; // UTF-8, header included
  std::shared_ptr<ScriptPlugin> engine;
  bool legacy = false; // engine key "lua" at registration: zoom and aspect in place of sx, sy, sz
};

} // namespace Plugin
