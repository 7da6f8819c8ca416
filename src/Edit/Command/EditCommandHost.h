#pragma once
// What the edit commands ask of the interface layer: the frame-length dialog, the number input,
// the alias dialog and the text panel that starts editing. The start-up installs them
// (Startup::installEditCommandHooks); tests answer the dialogs through the dialog seam. A dialog
// without a hook answers Cancel.
#include <functional>
#include <string>
#include <vector>

namespace Edit {

class Object;

class EditCommandHost {
public:
  struct Hooks {
    // The length dialog under the title: seconds at the rate and scale and a frame count from 0
    // to 2000000000 that starts at `frames`; true with the count on OK.
    std::function<bool(const std::wstring& title, int rate, int scale, int& frames)> frameLength;
    // One number under the title with the caption, from minimum to maximum.
    std::function<bool(const std::wstring& title, const std::wstring& caption, double& value, double minimum,
                       double maximum)>
        inputNumber;
    // The alias dialog titled "エイリアスを作成 - <subtitle>": the name and the label (kept between
    // passes), the labels in use offered.
    std::function<bool(const std::wstring& subtitle, std::wstring& name, std::wstring& label,
                       const std::vector<std::wstring>& labels)>
        aliasName;
    // The text setting panel: whether the object's first effect is the text input with a text
    // item, and the start of editing in the panel (shown when hidden, keys that wait dropped).
    std::function<bool(const Object& object)> hasTextItem;
    std::function<void()> beginTextEditing;
  };
  static Hooks& hooks();

  static bool askFrameLength(const std::wstring& title, int rate, int scale, int& frames);
  static bool askNumber(const std::wstring& title, const std::wstring& caption, double& value, double minimum,
                        double maximum);
  static bool askAliasName(const std::wstring& subtitle, std::wstring& name, std::wstring& label,
                           const std::vector<std::wstring>& labels);
};

} // namespace Edit
