#pragma once
// Small dialogs that ask for one name or value, or for a name with its label (the menu group
// under which a palette, preset or alias is listed). The rows give them their behaviour: one-row
// dialogs have no OK button, open at the cursor and submit on Enter; the two-row dialogs have OK
// and open centred on the main window.
#include <string>
#include <vector>

#include "Dialog/DialogTemplate.h"

namespace Dialog {

// One text row (usually addText, "名前") added by the caller.
class InputStringDialog : public DialogTemplate {
public:
  using DialogTemplate::DialogTemplate;
};

// One integer row added by the caller.
class InputIntegerDialog : public DialogTemplate {
public:
  using DialogTemplate::DialogTemplate;
};

// One number row added by the caller.
class InputNumberDialog : public DialogTemplate {
public:
  using DialogTemplate::DialogTemplate;
};

// A required name "パレット名" and a label "ラベル" offering the labels in use.
class InputNameLabelDialog : public DialogTemplate {
public:
  using DialogTemplate::DialogTemplate;
  // On OK the two texts are written back; cancelling leaves both.
  bool show(std::wstring& name, std::wstring& label, const std::vector<std::wstring>& labels);
};

// A required name under the caller's caption and a label folder path ("group\sub").
class InputNameLabelFolderDialog : public DialogTemplate {
public:
  using DialogTemplate::DialogTemplate;
  bool show(const std::wstring& nameCaption, std::wstring& name, std::wstring& label,
            const std::vector<std::wstring>& folders);
};

// Titled "エイリアスを作成" (translated), " - " and the name of the object or effect.
class AliasDialog : public InputNameLabelFolderDialog {
public:
  explicit AliasDialog(const std::wstring& sourceName);
};

} // namespace Dialog
