#pragma once
// Message boxes: the OK/Cancel and Yes/No/Cancel questions, the warning, information and error boxes, the exception box, and the two ways
// other threads hand an error to the UI thread. Every box goes through one function (showBox in
// MessageBox.cpp), which asks the modal-scope hook around it and answers from the test seam
// (AnswerSeam) when one is active, so that no test needs a screen or blocks.
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "Dialog/AnswerSeam.h"

class QWidget;

namespace Dialog {

inline constexpr const char* kTitle = "Tavrin Sorvel2";
inline constexpr const char* kExceptionCaption = "Tavrin Sorvel2 [2.0beta23] : Application Exception";

// OK/Cancel question with the exclamation icon, translated through the "Message" table while a
// language is active; Cancel is the default unless okIsDefault. True when OK was chosen.
bool showConfirm(const std::wstring& text, bool okIsDefault = false);
bool showConfirm(const wchar_t* text, bool okIsDefault = false);
// Yes/No/Cancel question with the warning icon and Cancel the default, titled "Tavrin Sorvel2" and
// translated like showConfirm. Yes, No or Cancel; None when the box could not be shown.
AnswerSeam::Answer showYesNoCancel(const std::wstring& text);
// printf-style error boxes titled "Tavrin Sorvel2", cut at 1023 bytes / characters, logged as
// "show error dialog.\n%s" (place "Dialog::showError"). The wide form is translated as a whole.
void showError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void showError(const wchar_t* format, ...);
// An error box with the given text and caption; the box's result (1 = OK, 0 = not shown).
int showErrorBox(const char* text, const char* caption);
// The exception box of the crash path: the text with the line about the backup appended.
void showException(const std::exception& e);
// An information box titled "Tavrin Sorvel2" (text translated through the "Message" table).
void showInformation(const std::wstring& text);
// A warning box with OK only, titled "Tavrin Sorvel2" (text translated through the "Message" table).
void showWarning(const std::wstring& text);

// From any thread: the text (cut at 1023 characters) or the exception's text is posted to the UI
// thread, which shows it; false when it could not be posted (no event service).
bool postError(const wchar_t* format, ...);
bool postException(const std::exception& e);

// Every box runs inside a Window::ModalScope and is owned by the main window while the window
// service exists. These hooks replace the scope (the returned object lives while the box is
// open) and the owner, for code that shows boxes before or without the window service.
using ModalScopeFactory = std::function<std::shared_ptr<void>()>;
void setModalScopeFactory(ModalScopeFactory factory);
void setOwnerWindowQuery(std::function<QWidget*()> query);

} // namespace Dialog
