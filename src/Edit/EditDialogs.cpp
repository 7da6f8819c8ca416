/*
 * Answers the edit code's questions by building or calling the dialog kit's dialogs directly, one
 * per request. Results come back through the reference parameters, with the return value telling
 * whether the user confirmed.
 */
#include "Edit/EditDialogs.h"

#include "Dialog/DialogItemText.h"
#include "Dialog/FileDialog.h"
#include "Dialog/InputDialogs.h"
#include "Dialog/MessageBox.h"
#include "Dialog/SceneDialog.h"

namespace Edit {

bool EditDialogs::showSceneDialog(const std::wstring& title, SceneValues& values)
{
  Dialog::SceneDialog dialog(title);
  return dialog.show(values.withName ? &values.name : nullptr, &values.width, &values.height, &values.rate,
                     &values.scale, &values.audioRate, &values.background);
}

bool EditDialogs::showInputString(const std::wstring& title, std::wstring& text)
{
  Dialog::InputStringDialog dialog(title);
  // Held by reference, so that the value read after create() is the row's own; the caller's text
  // is assigned only once create() has succeeded.
  auto& row = dialog.addLabeledText(L"名前", text);
  if (!dialog.create())
    return false;
  text = row.value;
  return true;
}

bool EditDialogs::showOpenFile(std::wstring& path, const std::wstring& filter)
{
  return Dialog::showOpenFileDialog(path, filter);
}

bool EditDialogs::showSaveFile(std::wstring& path, const std::wstring& filter)
{
  return Dialog::showSaveFileDialog(path, filter, nullptr, nullptr, true, Dialog::kOverwritePrompt);
}

int EditDialogs::askSave(const std::wstring& text)
{
  switch (Dialog::showYesNoCancel(text)) {
  case Dialog::AnswerSeam::Yes:
    return Yes;
  case Dialog::AnswerSeam::No:
    return No;
  // Whatever is neither Yes nor No ends here, so a box that failed counts as Cancel and not as
  // leave to discard the project.
  default:
    return Cancel;
  }
}

const std::wstring& EditDialogs::projectFilter() { return Dialog::kFilterProject; }
const std::wstring& EditDialogs::sceneFilter() { return Dialog::kFilterScene; }

} // namespace Edit
