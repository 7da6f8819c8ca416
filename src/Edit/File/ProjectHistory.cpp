/*
 * Reads and rewrites the list of recent projects under one lock, with the position in the list
 * giving the key number. load empties the list before it reads, and save numbers the entries from
 * 1 again, so a gap in the keys closes with the next save.
 */
#include "Edit/File/ProjectHistory.h"

#include "System/FileName.h"
#include "System/IniFile.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Edit {

void ProjectHistory::load()
{
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  list_.clear();
  System::IniFile ini;
  ini.loadFile(System::FileName::toExpandedPath(kStore));
  const auto section = ini.findSection("project");
  for (int n = 1; n <= 100; ++n) {
    const auto found = section.keys->find(std::to_string(n));
    if (found == section.keys->end())
      continue;
    const std::string& text = found->second.text;
    // Entries read before the bad one stay in the list.
    if (!System::isValidUtf8(text))
      return;
    list_.push_back(System::utf8ToWide(text));
  }
}

void ProjectHistory::save()
{
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  try {
    System::IniFile::Save save(System::FileName::toExpandedPath(kStore));
    save.writeSection("project");
    for (size_t i = 0; i < list_.size(); ++i)
      save.writeValue(std::to_string(i + 1), list_[i]);
    save.close();
  } catch (const std::exception& e) {
    System::Log::warn("Edit::ProjectHistory::save", "%s", e.what());
  }
}

} // namespace Edit
