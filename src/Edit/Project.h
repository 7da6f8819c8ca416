#pragma once
// The root of the document: scenes by id, the scene shown last, the file path, the scene
// clipboard and data kept for general plug-ins.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "System/IniFile.h"

namespace Edit {

class Object;
class Scene;

class Project {
public:
  // 64-bit FNV-1a over the four bytes of the id, least significant byte first.
  struct SceneIdHash {
    size_t operator()(int id) const noexcept
    {
      const uint32_t bits = static_cast<uint32_t>(id);
      uint64_t h = 0xcbf29ce484222325ull;
      for (int i = 0; i < 4; ++i) {
        h ^= (bits >> (8 * i)) & 0xff;
        h *= 0x100000001b3ull;
      }
      return static_cast<size_t>(h);
    }
  };
  using PluginData = std::unordered_map<std::string, std::unordered_map<std::string, std::string>>;

  Project();
  ~Project();
  Project(const Project&) = delete;
  Project& operator=(const Project&) = delete;

  std::wstring filePath;
  int currentSceneId = 0;
  std::unordered_map<int, std::shared_ptr<Scene>, SceneIdHash> scenes;
  PluginData pluginData;
  std::shared_ptr<Scene> sceneClipboard;

  std::shared_ptr<Scene> findScene(int id) const;
  std::shared_ptr<Scene> getOrCreateScene(int id);
  int getNewSceneId() const;
  void deleteScene(int id);
  std::vector<std::shared_ptr<Scene>> getSceneList() const;
  void moveSceneOrderBefore(const std::shared_ptr<Scene>& scene, const std::shared_ptr<Scene>& target);
  void moveSceneOrderAfter(const std::shared_ptr<Scene>& scene, const std::shared_ptr<Scene>& target);
  std::shared_ptr<Scene> getClipboardScene() const;
  void clear();
  // Project files. A load that fails changes nothing; a load in which some objects could not be
  // read returns false (those objects are left out).
  void saveProjectFile(const std::wstring& path) const;
  // The text saveProjectFile writes, into `text` (whose capacity it reuses).
  void saveProjectText(std::string& text) const;
  // What a project file holds that the UI thread changes without the project lock (path, scene
  // shown, each scene's settings, cursor and view, the focused object) and the plug-ins' data,
  // taken on the UI thread; the layers and objects are read later, wherever the text is made.
  struct SaveHead {
    struct SceneHead {
      std::shared_ptr<const Scene> scene;
      std::optional<std::string> settings; // the lines of its "scene.N" section; none: read them when writing
      std::shared_ptr<const Object> focus;
    };
    std::wstring filePath;
    int currentSceneId = 0;
    std::vector<SceneHead> scenes;
    PluginData pluginData;
  };
  SaveHead takeSaveHead(bool settingsNow = true) const;
  // The same text from a head taken earlier, the layers and objects read now (under the project
  // lock taken shared, off the UI thread). `giveWay` is asked before each object: when it says
  // yes the text stops there and the result is false.
  bool saveProjectText(std::string& text, const SaveHead& head, const std::function<bool()>& giveWay) const;
  bool loadProjectFile(const std::wstring& path);
  // Exchanges path, current scene, scenes and plug-in data with another project (the scene
  // clipboard stays).
  void swapContent(Project& other);
  // After the project was moved from oldPath to newPath: file items below the old folder whose
  // files are gone may be pointed below the new folder, after one question to the user.
  void updateEffectItemFilePath(const std::wstring& newPath, const std::wstring& oldPath);
  // The files that the file items of every scene name and that are not there, each once, in
  // the order of the scenes, layers and objects.
  std::vector<std::wstring> getMissingFiles() const;
  // Scene files: one scene, loaded into a new scene whose id and display order the caller chose.
  void saveSceneFile(const std::wstring& path, const Scene& scene) const;
  bool loadSceneFile(const std::wstring& path, Scene& scene);

  // Root 0, the other scenes 1, 2, ... in ascending order of their current orders.
  void renumberSceneOrders();

private:
  bool writeProjectFile(System::IniFile::Save& save, const SaveHead& head, const std::function<bool()>& giveWay) const;
  int nextOrder() const;
  int orderOf(const std::shared_ptr<Scene>& target) const;
};

} // namespace Edit
