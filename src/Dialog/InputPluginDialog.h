#pragma once
// "入力プラグインの設定": the media readers in priority order (drag or the context menu to move
// one) with the extensions each claims. OK gives every reader its new priority and extension
// text, then empties the caches, closes the open files and rebuilds the extension tables.
#include <string>

#include "Dialog/DialogItemListView.h"
#include "Dialog/DialogTemplate.h"

namespace Plugin {
class InputPlugin;
}

namespace Dialog {

class InputPluginDialog : public DialogTemplate {
public:
  class InputPluginItem : public DialogItemListViewBase::Item {
  public:
    explicit InputPluginItem(Plugin::InputPlugin& reader);
    std::wstring getText(int column) const override;
    void loadEditor(int column, DialogItem& editor) override;
    void storeEditor(int column, DialogItem& editor) override;
    // The extensions of the reader's own file filter.
    void resetExtensions();

    std::wstring name;
    std::wstring extensions;
    Plugin::InputPlugin& reader;
  };

  // Only 0-9, a-z, A-Z, ",", "_" and "-" are kept, lower-cased.
  static std::wstring filterExtensionText(const std::wstring& text);

  InputPluginDialog();
  // True after OK.
  bool show();

  DialogItemListView<InputPluginItem>* list = nullptr;
};

} // namespace Dialog
