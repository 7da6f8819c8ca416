#pragma once
// Message boxes: the OK/Cancel and Yes/No/Cancel questions, the warning, information and error
// boxes, the exception boxes, and the two ways other threads hand an error to the UI thread. Every
// box goes through one function (showBox in MessageBox.cpp), which answers from the test seam
// (AnswerSeam) when one is active, so that no test needs a screen or blocks.
//
// This code sits at the bottom of the program and calls nothing above it: what the boxes need of
// the upper layers is installed here by them while they exist (the window service: the modal
// scope and the owner window; the translation service: the "Message" table; the event service:
// the way to the UI thread). Without them a box is untranslated, task-modal and has no owner, and
// a post fails.
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "Dialog/AnswerSeam.h"

class QDialog;
class QWidget;

namespace Dialog {

inline constexpr const char* kTitle = "Tavrin Sorvel2";
inline constexpr const char* kExceptionCaption = "Tavrin Sorvel2 [2.0beta23] : Application Exception";

// OK/Cancel question with the exclamation (warning) icon, translated through the "Message" table
// while a language is active; Cancel is the default unless okIsDefault. True when OK was chosen.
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
// The exception box of a failure the program goes on after (a posted exception, a failed start-up
// or shut-down step, the clipboard): logged at ERROR ("Dialog::showException", "show exception
// dialog.\n%s") and shown with kExceptionCaption, without the backup line.
void showExceptionReport(const std::exception& e);
// Its log line alone, for a box that must wait (shown later with showErrorBox and
// kExceptionCaption) while the logger is still there.
void logExceptionReport(const std::exception& e);
// An information box titled "Tavrin Sorvel2" (text translated through the "Message" table).
void showInformation(const std::wstring& text);
// An information box beside the running program: no modal scope (playback goes on, the other
// windows stay enabled), owned by the main window; the text as it stands.
void showInformationBeside(const std::wstring& text, const std::wstring& title);
// A warning box with OK only, titled "Tavrin Sorvel2" (text translated through the "Message" table).
void showWarning(const std::wstring& text);

// From any thread: the text (cut at 1023 characters) or the exception's text is posted to the UI
// thread, which shows it; false when it could not be posted (no event service).
bool postError(const wchar_t* format, ...);
bool postException(const std::exception& e);

// A session end while the start-up runs: no one is there to answer its boxes, and no answer may
// be taken for them. closeBoxes(true) ends the boxes open now; until closeBoxes(false) each of
// them, and every box shown after, throws BoxesClosed instead of giving an answer (also under the
// test seam), so that the start-up unwinds as a failed one does. UI thread.
class BoxesClosed : public std::runtime_error {
public:
  BoxesClosed() : std::runtime_error("session end during the start-up.") {}
};
void closeBoxes(bool closed);
bool boxesClosed();
// Marks a dialog of a loop of its own (Dialog::DialogTemplate) as waiting while it lives, so that
// closeBoxes ends it too; its caller then throws BoxesClosed as a box does.
class WaitingDialog {
public:
  explicit WaitingDialog(QDialog* dialog);
  ~WaitingDialog();
  WaitingDialog(const WaitingDialog&) = delete;
  WaitingDialog& operator=(const WaitingDialog&) = delete;

private:
  QDialog* dialog_;
};

// What the upper layers install (an empty function removes it again).
// The window service: every box runs inside the object the factory returns (a Window::ModalScope:
// playback stops, the program's windows are disabled while it lives) and is owned by the window
// the query gives (task-modal when null).
using ModalScopeFactory = std::function<std::shared_ptr<void>()>;
void setModalScopeFactory(ModalScopeFactory factory);
void setOwnerWindowQuery(std::function<QWidget*()> query);
// The translation service: the "Message" table's translation of a text (the text itself while no
// language is active).
void setMessageTranslator(std::function<std::wstring(const std::wstring&)> translator);
// The event service: hands a report to the UI thread, which shows an error text with showError
// (as text, never as a format) and an exception with showExceptionReport; false when not posted.
struct ReportPoster {
  std::function<bool(std::wstring text)> error;
  std::function<bool(const std::exception& e)> exception;
};
void setReportPoster(ReportPoster poster);

} // namespace Dialog
