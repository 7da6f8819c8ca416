/*
 * Lets the user reorder the input readers and edit the extensions each one claims. show copies
 * every reader into a list item, and edits and moves stay in the list until create succeeds. Then
 * priorities and extension texts go back to the readers, caches and open files are dropped, and
 * the extension table is updated. Pre-loading is paused throughout, and an edit section, if there
 * is an edit service, spans the final steps.
 */
#include "Dialog/InputPluginDialog.h"

#include <QMenu>
#include <algorithm>
#include <cwctype>
#include <optional>

#include "Cache/CacheService.h"
#include "Dialog/DialogItemText.h"
#include "Edit/EditService.h"
#include "Edit/UpdateSection.h"
#include "Plugin/InputPlugin.h"
#include "Plugin/InputService.h"
#include "System/FileName.h"

namespace Dialog {

namespace {
std::wstring join(const std::vector<std::wstring>& parts)
{
  std::wstring text;
  for (const std::wstring& p : parts) {
    text += text.empty() ? p : L"," + p;
  }
  return text;
}
} // namespace

// Anything outside the kept set is dropped, dots and blanks included: ".MP4; .Mov" becomes
// "mp4mov", while ".MP4, .Mov" becomes "mp4,mov". Only a comma separates entries.
std::wstring InputPluginDialog::filterExtensionText(const std::wstring& text)
{
  std::wstring out;
  for (wchar_t c : text) {
    const bool kept = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L',' ||
                      c == L'_' || c == L'-';
    if (kept) {
      out += (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c;
    }
  }
  return out;
}

// The item keeps a reference, so the reader must outlive the dialog's list.
InputPluginDialog::InputPluginItem::InputPluginItem(Plugin::InputPlugin& r)
    : name(r.name), extensions(filterExtensionText(join(r.getExtensionList()))), reader(r)
{}

std::wstring InputPluginDialog::InputPluginItem::getText(int column) const
{
  return column == 0 ? name : column == 1 ? extensions : std::wstring();
}

void InputPluginDialog::InputPluginItem::loadEditor(int column, DialogItem& editor)
{
  if (column == 1) {
    if (auto* text = dynamic_cast<DialogItemText*>(&editor)) {
      text->value = extensions;
      text->update();
    }
  }
}

// The typed text is cleaned before it is stored. If nothing remains, as with "*.*", the extensions
// of the reader's filter come back, so clearing the field acts as a reset.
void InputPluginDialog::InputPluginItem::storeEditor(int column, DialogItem& editor)
{
  if (column != 1) {
    return;
  }
  if (auto* text = dynamic_cast<DialogItemText*>(&editor)) {
    extensions = filterExtensionText(text->value);
    if (extensions.empty()) {
      resetExtensions();
    }
  }
}

// Reads the reader's file filter, not getExtensionList() as the constructor does, and changes only
// the item; the reader gets the text after OK.
void InputPluginDialog::InputPluginItem::resetExtensions()
{
  extensions = filterExtensionText(join(System::FileName::getFilterExtensions(reader.filter)));
}

InputPluginDialog::InputPluginDialog() : DialogTemplate(L"入力プラグインの設定") {}

bool InputPluginDialog::show()
{
  Plugin::InputService* input = Plugin::InputService::Get();
  if (!input) {
    return false;
  }
  // No media file is opened ahead while the readers change; pre-loading goes on once the dialog
  // has closed (cancelled, or after the readers were rebuilt).
  std::optional<Cache::CacheService::PreLoadPause> pause;
  // The pause is optional because there may be no cache service.
  if (Cache::CacheService* caches = Cache::CacheService::Get()) {
    pause.emplace(*caches);
  }
  list = &addItem(std::make_unique<DialogItemListView<InputPluginItem>>(400, true));
  list->addColumn(L"プラグイン(優先順位)", 300);
  list->addColumn(L"拡張子", 400, std::make_unique<DialogItemText>(L"", L"", false));
  message = L"プラグイン項目の右クリックメニューから設定が出来ます";
  // The service keeps its readers sorted by priority.
  for (const auto& reader : input->getReaderList()) {
    list->addItem(std::make_unique<InputPluginItem>(*reader));
  }
  auto* view = list;
  // Evaluated when a menu action runs, not when the menu is built, so it finds the row clicked at
  // that time. It is null when there is no such row, hence the test in each action.
  auto context = [view]() -> InputPluginItem* { return dynamic_cast<InputPluginItem*>(view->contextItem); };
  view->contextMenu.insertItem(L"先頭に移動", [view, context] {
    if (InputPluginItem* item = context()) {
      view->moveItem(view->getItemLine(item), 0);
    }
  });
  view->contextMenu.insertItem(L"最後に移動", [view, context] {
    if (InputPluginItem* item = context()) {
      view->moveItem(view->getItemLine(item), view->rowCount() - 1);
    }
  });
  view->contextMenu.insertSeparator();
  view->contextMenu.insertItem(L"拡張子を標準に戻す", [view, context] {
    if (InputPluginItem* item = context()) {
      item->resetExtensions();
      view->update();
    }
  });
  view->contextMenu.insertSeparator();
  const int settings = view->contextMenu.insertItem(L"プラグインの設定", [view, context] {
    InputPluginItem* item = context();
    if (item && (item->reader.flags & Plugin::InputPlugin::kSetting)) {
      item->reader.showSetting(view->control);
    }
  });
  // Sets the enabled state of the settings entry for the clicked row. The entry is found by the id
  // that insertItem returned, compared with the action's data.
  view->menuPrepare = [view, context, settings] {
    InputPluginItem* item = context();
    if (!item || !view->contextMenu.menu) {
      return;
    }
    for (QAction* action : view->contextMenu.menu->actions()) {
      if (action->data().toInt() == settings) {
        action->setEnabled((item->reader.flags & Plugin::InputPlugin::kSetting) != 0);
      }
    }
  };
  if (!create(700)) {
    return false;
  }
  std::int32_t priority = 0;
  // Walks the rows in the order shown, so the top row gets priority 0, the next 1 and so on.
  for (InputPluginItem* item : list->getItemViewList()) {
    item->reader.priority = priority++;
    item->reader.setExtensionText(item->extensions);
  }
  Edit::EditService* edit = Edit::EditService::Get();
  // Lives until the return, so it covers all the steps below. Locals are destroyed in reverse
  // order, which would end this section before the pause; the explicit reset at the end turns that
  // round.
  std::unique_ptr<Edit::UpdateSection> section;
  if (edit) {
    section = std::make_unique<Edit::UpdateSection>(*edit);
    section->updateLayers = true;
    section->refreshSettingValues = true;
  }
  if (Cache::CacheService* caches = Cache::CacheService::Get()) {
    caches->clearAll();
  }
  // Also counts a new media generation, so effects read their media again.
  input->closeAllFiles();
  // Has to follow the loop above, since it depends on the new priorities and extension texts.
  input->updateExtTypeList();
  pause.reset(); // before the section's refresh renders again
  return true;
}

} // namespace Dialog
