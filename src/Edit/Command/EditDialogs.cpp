/*
 * Forwards the dialog requests of the edit code to callbacks held in one process-wide set of
 * hooks; the save question goes straight to the message box instead.
 */
#include "Edit/Command/EditDialogs.h"

#include "Dialog/MessageBox.h"

namespace Edit {

EditDialogs::Hooks& EditDialogs::hooks()
{
  static Hooks h;
  return h;
}

bool EditDialogs::showSceneDialog(const std::wstring& title, SceneValues& values)
{
  // An empty std::function tests false, so && stops before a call that would throw
  // std::bad_function_call; the caller gets false and its values stay untouched.
  return hooks().sceneDialog && hooks().sceneDialog(title, values);
}

bool EditDialogs::showInputString(const std::wstring& title, std::wstring& text)
{
  return hooks().inputString && hooks().inputString(title, text);
}

bool EditDialogs::showOpenFile(std::wstring& path, const std::wstring& filter)
{
  return hooks().openFile && hooks().openFile(path, filter);
}

bool EditDialogs::showSaveFile(std::wstring& path, const std::wstring& filter)
{
  return hooks().saveFile && hooks().saveFile(path, filter);
}

int EditDialogs::askSave(const std::wstring& text)
{
  switch (Dialog::showYesNoCancel(text)) {
  case Dialog::AnswerSeam::Yes:
    return Yes;
  case Dialog::AnswerSeam::No:
    return No;
  default:
    return Cancel;
  }
}

const std::wstring& EditDialogs::projectFilter()
{
  // The length is passed because the constructor would otherwise stop at the first NUL, after 20
  // characters; 47 counts the closing pair of NULs too.
  static const std::wstring filter(L"ProjectFile (*.tvp2)\0*.tvp2\0AllFile (*.*)\0*.*\0\0", 47);
  return filter;
}

const std::wstring& EditDialogs::sceneFilter()
{
  static const std::wstring filter(L"SceneFile (*.scene)\0*.scene\0AllFile (*.*)\0*.*\0\0", 47);
  return filter;
}

} // namespace Edit
