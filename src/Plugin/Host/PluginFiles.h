#pragma once
// The plug-in files a loader registers, by extension: those shipped with the program in
// "%AppInstall%/Plugin" (part of the installation, trusted as the built-in readers are), then
// those of "%Plugin%" that pass the trust list. Each folder is listed sorted by name; a name
// already found among the shipped ones is skipped.
#include <string>
#include <vector>

namespace Plugin {

struct PluginFile {
  std::wstring path;
  bool shipped = false;
};

std::vector<PluginFile> findPluginFiles(const std::wstring& extension);

} // namespace Plugin
