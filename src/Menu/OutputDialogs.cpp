/*
 * Supplies the output writers with their dialogs as a table of functions, so that the writers need
 * not know the dialog classes. Saving shows the file dialog, with an extra panel for writers that
 * have settings. The panel's button calls the writer, which may call back into this table for a
 * settings dialog; that dialog then finds its parent through WriterPanel::owner().
 */
#include "Menu/OutputDialogs.h"

#include <QLabel>
#include <QPushButton>

#include "Dialog/DialogItemNumber.h"
#include "Dialog/FileDialog.h"
#include "Dialog/ImageSaveSettingDialog.h"
#include "Dialog/InputDialogs.h"
#include "Dialog/MessageBox.h"
#include "Dialog/SettingDialogs.h"
#include "Plugin/OutputPlugin.h"
#include "Window/PopupMenu.h"
#include "Window/Translate.h"

namespace Menu {

namespace {

// The writer's row under the save dialog's file name; the settings dialogs it opens are owned
// by it.
class WriterPanel : public Dialog::FileDialogTemplate {
public:
  explicit WriterPanel(Plugin::OutputPlugin& writer) : writer_(writer) {}

  void initDialog() override
  {
    // Registers the panel as the open one, so that dialogs started from its button get it as
    // parent; destroyDialog() clears it again.
    open_ = this;
    text->setFont(okFont);
    setting->setFont(okFont);
    text->setText(QString::fromStdWString(writer_.getPanelText()));
    setting->setText(QString::fromStdWString(Window::translate("Dialog", L"設定")));
    // Sizes follow the dialog's own button when there is one. The panel adds 16 to its height, so
    // a button 24 high gives a panel of 40.
    if (okButton) {
      setting->setFixedSize(okButton->size());
      text->setFixedHeight(okButton->height());
      panel->setFixedHeight(okButton->height() + 16);
    }
  }
  void destroyDialog() override { open_ = nullptr; }
  void commandDialog(int id) override
  {
    if (id != kSettingButton)
      return;
    // An exception from the writer is reported here and does not leave the button handler. The
    // text below is refreshed in either case.
    try {
      writer_.showSetting();
    } catch (const std::exception& e) {
      Dialog::showExceptionReport(e);
    }
    text->setText(QString::fromStdWString(writer_.getSettingText()));
  }

  // The panel of the save dialog open now, the owner of the settings dialogs.
  static QWidget* owner() { return open_ && open_->panel ? open_->panel.data() : nullptr; }

private:
  Plugin::OutputPlugin& writer_;
  // Null while no panel is shown, and owner() then returns null, so the dialogs open without a
  // parent. There is one slot, so one panel at a time is assumed.
  static inline WriterPanel* open_ = nullptr;
};

bool saveFile(std::wstring& path, Plugin::OutputPlugin& writer, bool defaultExtension, bool overwritePrompt)
{
  // Lives on the stack for the length of the save dialog. Writers without the kSetting flag get a
  // null panel, and it is then never shown.
  WriterPanel panel(writer);
  return Dialog::showSaveFileDialog(path, writer.fileFilter, writer.name.c_str(),
                                    (writer.flags & Plugin::OutputPlugin::kSetting) ? &panel : nullptr,
                                    defaultExtension, overwritePrompt ? Dialog::kOverwritePrompt : 0);
}

bool integer(const std::wstring& title, const std::wstring& label, std::int32_t& value, std::int32_t minimum,
             std::int32_t maximum)
{
  Dialog::InputIntegerDialog dialog(title);
  auto& row = dialog.addInteger(label, value, minimum, maximum);
  // On cancel the caller's value is left as it was, because the row's result is copied back only
  // after acceptance.
  if (!dialog.create(0, WriterPanel::owner()))
    return false;
  value = row.value;
  return true;
}

int chooseFromMenu(const std::vector<std::wstring>& items, int checked)
{
  Window::PopupMenu menu;
  // Stays -1 when the menu closes without a choice. The actions write to this local by reference,
  // so the result is known only once show() has returned. A checked value outside the list, such
  // as -1, marks no entry.
  int chosen = -1;
  for (std::size_t i = 0; i < items.size(); ++i)
    menu.insertItem(items[i], [&chosen, i] { chosen = int(i); }).setRadioType().setChecked(int(i) == checked);
  menu.show();
  return chosen;
}

} // namespace

void installOutputDialogs()
{
  // The table is filled completely before it is handed over. The captureless lambdas build a
  // dialog for each call and keep nothing between calls.
  Plugin::OutputPlugin::Dialogs d;
  d.saveFile = &saveFile;
  d.aviFormats = [](const std::wstring& title, std::wstring& video, std::wstring& audio) {
    return Dialog::AviFileSaveDialog(title).show(WriterPanel::owner(), video, audio);
  };
  d.integer = &integer;
  d.imageSequence = [](const std::wstring& title, std::int32_t& transparent, std::int32_t& quality) {
    return Dialog::ImageSaveSettingDialog(title).show(WriterPanel::owner(), transparent, quality);
  };
  d.chooseFromMenu = &chooseFromMenu;
  Plugin::OutputPlugin::setDialogs(std::move(d));
}

// Replaces the table with an empty one, so the writers no longer hold functions from here.
void removeOutputDialogs() { Plugin::OutputPlugin::setDialogs({}); }

} // namespace Menu
