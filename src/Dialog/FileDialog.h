#pragma once
// The open and save dialogs of the program: Qt's own file dialog (never the desktop's), started
// on the filter entry that lists the current path's extension. A filter text holds pairs of
// NUL-ended texts (a description and patterns joined by ";"), ended by an empty text.
#include <QFont>
#include <QPointer>
#include <QStringList>
#include <initializer_list>
#include <string>
#include <utility>

class QFileDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace Dialog {

// The filter texts of the program.
extern const std::wstring kFilterProject; // ProjectFile (*.tvp2), AllFile (*.*)
extern const std::wstring kFilterScene;   // SceneFile (*.scene), AllFile (*.*)
extern const std::wstring kFilterSvg;     // SvgFile (*.svg), AllFile (*.*)
extern const std::wstring kFilterAll;     // AllFile (*.*)
extern const std::wstring kFilterObj;     // ObjFile (*.obj)
extern const std::wstring kFilterPng;     // PngFile (*.png), AllFile (*.*)
extern const std::wstring kFilterWav;     // WavFile (*.wav)

// A filter text from description / pattern pairs.
std::wstring makeFilter(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> pairs);
// The filter as the Qt dialog lists it: patterns separated by blanks in the description's
// parentheses; "*.*" becomes "*" (on Linux "*.*" would hide names without a point).
QStringList toNameFilters(const std::wstring& filter);

// Extra flag of the save dialog: ask before an existing file is replaced.
constexpr int kOverwritePrompt = 0x2;

// A panel under the file name field of the save dialog (the output writers show their settings
// text and a settings button there). The panel's controls exist while the dialog is open.
class FileDialogTemplate {
public:
  FileDialogTemplate() = default;
  virtual ~FileDialogTemplate() = default;
  FileDialogTemplate(const FileDialogTemplate&) = delete;
  FileDialogTemplate& operator=(const FileDialogTemplate&) = delete;

  // After the panel exists; when the dialog is resized; before it goes; on a click of a control
  // of the panel (kSettingButton).
  virtual void initDialog() {}
  virtual void resizeDialog() {}
  virtual void destroyDialog() {}
  virtual void commandDialog(int id) {}

  static constexpr int kSettingButton = 1002;
  static constexpr int kInformationText = 1003;

  QPointer<QWidget> panel;
  QPointer<QFileDialog> dialog;
  QPointer<QPushButton> okButton; // the dialog's accept button
  QFont okFont;
  QPointer<QLabel> text;         // the information text (right-aligned, cut with an ellipsis)
  QPointer<QPushButton> setting; // "Setting"
};

// Both take the current path and give the chosen one back in the same string; false (path
// untouched) when cancelled.
bool showOpenFileDialog(std::wstring& path, const std::wstring& filter);
bool showSaveFileDialog(std::wstring& path, const std::wstring& filter, const wchar_t* title = nullptr,
                        FileDialogTemplate* panel = nullptr, bool defaultExtension = false, int flags = 0);

extern const wchar_t* const kOverwriteQuestion; // 同名のファイルが存在しています\n上書きしますか？

} // namespace Dialog
