/*
 * Each show method adds a name row and a label row, hands over the choices and runs the dialog
 * through create. The row values are copied to the caller's strings only when create succeeds.
 */
#include "Dialog/InputDialogs.h"

#include "Dialog/DialogHost.h"
#include "Dialog/DialogItemComboBox.h"
#include "Dialog/DialogItemText.h"

namespace Dialog {

bool InputNameLabelDialog::show(std::wstring& name, std::wstring& label, const std::vector<std::wstring>& labels)
{
  auto& nameRow = addNameText(L"\u30D1\u30EC\u30C3\u30C8\u540D", name);
  auto& labelRow = addNameComboBox(label);
  labelRow.choices = labels;
  if (!create(0, mainWindow()))
    return false;
  name = nameRow.value;
  label = labelRow.value;
  return true;
}

bool InputNameLabelFolderDialog::show(const std::wstring& nameCaption, std::wstring& name, std::wstring& label,
                                      const std::vector<std::wstring>& folders)
{
  auto& nameRow = addNameText(nameCaption, name);
  auto& labelRow = addItem(std::make_unique<DialogItemNameFolderComboBox>(L"\u30E9\u30D9\u30EB", label));
  labelRow.choices = folders;
  if (!create(0, mainWindow()))
    return false;
  name = nameRow.value;
  label = labelRow.value;
  return true;
}

// Only the leading phrase goes through translateDialog; sourceName is appended as it is, so a
// user's own name is not looked up as a text to translate.
AliasDialog::AliasDialog(const std::wstring& sourceName)
    : InputNameLabelFolderDialog(translateDialog(L"\u30A8\u30A4\u30EA\u30A2\u30B9\u3092\u4F5C\u6210") + L" - " +
                                 sourceName)
{}

} // namespace Dialog
