// Media paths after a project was moved: files that lay below the old project folder and are gone
// are looked for below the new one; the files that are still missing after a load.
#include <cwctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "Dialog/MessageBox.h"
#include "Edit/Object.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItem.h"
#include "Effect/Item/EffectItemFile.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Log.h"

namespace Edit {
namespace {

// The folder of a project path with its separator, or empty when it has none.
std::wstring folderOf(const std::wstring& path)
{
  const std::wstring expanded = System::FileName::toExpandedPath(path);
  const size_t slash = expanded.rfind(L'/');
  if (slash == std::wstring::npos)
    return {};
  return expanded.substr(0, slash + 1);
}

bool startsWithIgnoringCase(const std::wstring& text, const std::wstring& prefix)
{
  if (text.size() < prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::towlower(text[i]) != std::towlower(prefix[i]))
      return false;
  return true;
}

bool fileExists(const std::wstring& path)
{
  std::error_code ec;
  return std::filesystem::exists(System::File::nativePath(System::FileName::toExpandedPath(path)), ec);
}

bool isFile(const std::wstring& path)
{
  std::error_code ec;
  return std::filesystem::is_regular_file(System::File::nativePath(System::FileName::toExpandedPath(path)), ec);
}

} // namespace

std::vector<std::wstring> Project::getMissingFiles() const
{
  std::vector<std::wstring> missing;
  std::set<std::wstring> seen;
  for (const auto& scene : getSceneList()) {
    for (int l = 0; l <= scene->getHighestLayer(); ++l) {
      for (const auto& object : scene->getLayerEntry(l).objects) {
        for (const auto& effect : object->chain) {
          for (const Effect::EffectItem* item : effect->items) {
            const std::wstring* path = item->getFilePath();
            // A figure or font choice keeps its last file only while its choice is "file".
            const auto* combo = dynamic_cast<const Effect::EffectItemComboFile*>(item);
            if (!path || path->empty() || (combo && combo->choice != -1))
              continue;
            const std::wstring expanded = System::FileName::toExpandedPath(*path);
            if (!seen.insert(expanded).second || isFile(expanded))
              continue;
            missing.push_back(expanded);
          }
        }
      }
    }
  }
  return missing;
}

void Project::updateEffectItemFilePath(const std::wstring& newPath, const std::wstring& oldPath)
{
  const std::wstring oldFolder = folderOf(oldPath);
  const std::wstring newFolder = folderOf(newPath);
  if (oldFolder.empty() || newFolder.empty() || oldFolder == newFolder)
    return;
  bool asked = false;
  for (const auto& scene : getSceneList()) {
    for (int l = 0; l <= scene->getHighestLayer(); ++l) {
      for (const auto& object : scene->getLayerEntry(l).objects) {
        for (const auto& effect : object->chain) {
          for (Effect::EffectItem* item : effect->items) {
            const std::wstring* path = item->getFilePath();
            if (!path || !startsWithIgnoringCase(*path, oldFolder) || fileExists(*path))
              continue;
            if (!asked) {
              asked = true;
              if (!Dialog::showConfirm(L"プロジェクトファイルのパスが変更されています。\n\n"
                                       L"以前のプロジェクトパスの配下の指定ファイルが存在しない場合は\n"
                                       L"現在のプロジェクトパスの配下に変更しますか？"))
                return;
            }
            // Only the folder that matched is replaced; the rest of the path stays as written.
            const std::wstring before = *path;
            const std::wstring after = newFolder + before.substr(oldFolder.size());
            System::Log::infoWide("Edit::Project::updateEffectItemFilePath", L"update file path [%ls] -> [%ls]",
                                  before.c_str(), after.c_str());
            item->setFilePath(after);
          }
        }
      }
    }
  }
}

} // namespace Edit
