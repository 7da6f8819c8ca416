#pragma once
// The dialogs the edit service asks through: the scene dialog, the one-line name input, the open
// and save file dialogs, and the save question with Yes, No and Cancel (a message box). The dialog
// kit installs its dialogs into the hooks; tests answer them there. A dialog without a hook
// answers Cancel.
#include <array>
#include <functional>
#include <string>

namespace Edit {

class EditDialogs {
public:
  // The rows of the scene dialog; the name row only with withName.
  struct SceneValues {
    bool withName = true;
    std::wstring name;
    int width = 1920;
    int height = 1080;
    int rate = 30;
    int scale = 1;
    int audioRate = 44100;
    std::array<float, 4> background{0.0f, 0.0f, 0.0f, 0.0f};
  };
  enum SaveAnswer { Yes = 6, No = 7, Cancel = 2 };

  struct Hooks {
    std::function<bool(const std::wstring& title, SceneValues& values)> sceneDialog;
    std::function<bool(const std::wstring& title, std::wstring& text)> inputString;
    std::function<bool(std::wstring& path, const std::wstring& filter)> openFile;
    std::function<bool(std::wstring& path, const std::wstring& filter)> saveFile;
  };
  static Hooks& hooks();

  static bool showSceneDialog(const std::wstring& title, SceneValues& values);
  static bool showInputString(const std::wstring& title, std::wstring& text);
  static bool showOpenFile(std::wstring& path, const std::wstring& filter);
  static bool showSaveFile(std::wstring& path, const std::wstring& filter);
  // Yes, No or Cancel (also when the box could not be shown).
  static int askSave(const std::wstring& text);

  // Filter texts: descriptions and patterns, each ended by a NUL, the list by a second NUL.
  static const std::wstring& projectFilter();
  static const std::wstring& sceneFilter();
};

} // namespace Edit
