#pragma once
// The dialogs the edit service asks through, in the forms it uses them: the scene dialog, the
// one-line name input, the open and save file dialogs (with the project and scene filters) and the
// save question with Yes, No and Cancel. The dialogs themselves belong to the dialog kit, above
// this layer: the start-up installs them into the hooks (Startup::installEditServiceHooks). A
// dialog without a hook answers Cancel.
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

  // Each true when confirmed, with the entered values written back.
  struct Hooks {
    std::function<bool(const std::wstring& title, SceneValues& values)> sceneDialog;
    // One text row "名前".
    std::function<bool(const std::wstring& title, std::wstring& text)> inputString;
    std::function<bool(std::wstring& path, const std::wstring& filter)> openFile;
    // Asks before an existing file is replaced; the filter's extension is added to a bare name.
    std::function<bool(std::wstring& path, const std::wstring& filter)> saveFile;
  };
  static Hooks& hooks();

  static bool showSceneDialog(const std::wstring& title, SceneValues& values);
  static bool showInputString(const std::wstring& title, std::wstring& text);
  static bool showOpenFile(std::wstring& path, const std::wstring& filter);
  static bool showSaveFile(std::wstring& path, const std::wstring& filter);
  // The message box; Yes, No or Cancel (also when the box could not be shown).
  static int askSave(const std::wstring& text);

  // Filter texts: descriptions and patterns, each ended by a NUL, the list by a second NUL.
  static const std::wstring& projectFilter();
  static const std::wstring& sceneFilter();
};

} // namespace Edit
