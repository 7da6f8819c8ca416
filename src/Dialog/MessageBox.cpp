/*
 * Turns each message into one call of showBox, which takes the answer from the active test seam or
 * runs a QMessageBox and maps the pressed button to an AnswerSeam value. The show functions differ
 * in the kind of box, its title and whether the text passes the translator first. The post
 * functions show nothing: they hand the text or exception to the installed poster. What the upper
 * layers install sits in one struct behind a mutex. closeBoxes and showBox share a flag and the
 * list of waiting dialogs, through which an open box is ended and its caller gets an exception.
 */
#include "Dialog/MessageBox.h"
#include "Dialog/MessageBoxRefusal.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <mutex>
#include <vector>

#include "System/Log.h"
#include "System/Text.h"

namespace Dialog {
namespace {

// What the upper layers installed. Posts come from any thread, so every hook is copied out
// under the lock and called outside it.
struct Hooks {
  std::mutex mutex;
  ModalScopeFactory modalScope;
  std::function<QWidget*()> owner;
  std::function<std::wstring(const std::wstring&)> translator;
  ReportPoster poster;
};

Hooks& hooks()
{
  // Built on the first call, so a setter may run at any point of the start-up, and C++ makes this
  // initialisation thread-safe.
  static Hooks h;
  return h;
}

// Returns a copy by value. A hook replaced meanwhile stays alive in the caller's copy, and a hook
// that calls one of the setters does not meet a mutex its own thread already holds.
template <class T>
T hook(T Hooks::*member)
{
  Hooks& h = hooks();
  std::lock_guard<std::mutex> lock(h.mutex);
  return h.*member;
}

template <class T>
void setHook(T Hooks::*member, T value)
{
  Hooks& h = hooks();
  std::lock_guard<std::mutex> lock(h.mutex);
  h.*member = std::move(value);
}

QString toQString(const std::wstring& s) { return QString::fromStdWString(s); }

std::atomic<bool> g_boxesClosed{false};
std::vector<QDialog*> g_waiting; // the boxes and dialogs waiting for an answer (UI thread)

// An empty translator means no translation, and the text comes back unchanged.
std::wstring translateMessage(const std::wstring& text)
{
  const auto translator = hook(&Hooks::translator);
  return translator ? translator(text) : text;
}

// The one place every box is shown: seam, modal scope, owner, QMessageBox.
int showBox(AnswerSeam::Kind kind, const std::wstring& text, const std::wstring& title, bool okIsDefault,
            bool modal = true)
{
  // The answer told to the seam mirrors the default button set further down: Confirm without
  // okIsDefault gives Cancel, Confirm with it gives Ok, YesNoCancel gives Cancel whatever
  // okIsDefault says, and the one-button boxes give Ok.
  int defaultAnswer = AnswerSeam::Ok;
  if (kind == AnswerSeam::YesNoCancel || (kind == AnswerSeam::Confirm && !okIsDefault)) {
    defaultAnswer = AnswerSeam::Cancel;
  }
  if (g_boxesClosed) {
    throw BoxesClosed();
  }
  if (AnswerSeam* seam = AnswerSeam::active()) {
    return seam->answer(kind, text, title, defaultAnswer, modal);
  }
  // The cast fails both without an application object and with a plain QCoreApplication, and a
  // widget such as QMessageBox needs a QApplication.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    return AnswerSeam::None; // no screen: the box cannot be shown
  }
  // Playback stops and the program's windows are disabled while the box is open.
  std::shared_ptr<void> scope;
  // The scope is declared before the box and so is destroyed after it, also when BoxesClosed is
  // thrown: the box is gone before the scope ends.
  if (const auto factory = hook(&Hooks::modalScope); factory && modal) {
    scope = factory();
  }
  // Owned by the main window while the window service exists; else application-modal.
  QWidget* owner = nullptr;
  if (const auto query = hook(&Hooks::owner)) {
    owner = query();
  }
  QMessageBox box(owner);
  box.setWindowTitle(toQString(title));
  box.setText(toQString(text));
  // An owned modal box needs no setting here, because exec() makes it modal by itself.
  if (!owner) {
    box.setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
  } else if (!modal) {
    box.setWindowModality(Qt::WindowModal); // only its owner waits for it
  }
  switch (kind) {
  case AnswerSeam::Error:
    box.setIcon(QMessageBox::Critical);
    box.setStandardButtons(QMessageBox::Ok);
    break;
  case AnswerSeam::Information:
    box.setIcon(QMessageBox::Information);
    box.setStandardButtons(QMessageBox::Ok);
    break;
  case AnswerSeam::Warning:
    box.setIcon(QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::Ok);
    break;
  case AnswerSeam::Confirm:
    box.setIcon(QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(okIsDefault ? QMessageBox::Ok : QMessageBox::Cancel);
    break;
  case AnswerSeam::YesNoCancel:
    box.setIcon(QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    break;
  }
  int result = 0;
  {
    // The inner block limits the registration to the time exec() runs, so g_waiting holds no
    // pointer to a box that has been destroyed.
    const WaitingDialog waiting(&box);
    result = box.exec();
  }
  // A box ended by closeBoxes comes back with QDialog::Rejected, which the switch below would
  // report as Cancel. The flag has to be tested first, so that no such answer reaches the caller.
  if (g_boxesClosed) {
    throw BoxesClosed();
  }
  switch (result) {
  case QMessageBox::Ok:
    return AnswerSeam::Ok;
  case QMessageBox::Yes:
    return AnswerSeam::Yes;
  case QMessageBox::No:
    return AnswerSeam::No;
  default:
    return AnswerSeam::Cancel; // Cancel, Escape or the close button
  }
}

} // namespace

// The flag is set before the dialogs are ended, so that each one finds it set when its exec()
// returns. closeBoxes(false) merely clears the flag.
void closeBoxes(bool closed)
{
  g_boxesClosed = closed;
  if (closed) {
    // Walks a copy, since a WaitingDialog that ends meanwhile erases its entry from g_waiting and
    // would invalidate the iterators.
    for (QDialog* dialog : std::vector<QDialog*>(g_waiting)) {
      dialog->done(QDialog::Rejected);
    }
  }
}

bool boxesClosed() { return g_boxesClosed; }

WaitingDialog::WaitingDialog(QDialog* dialog) : dialog_(dialog) { g_waiting.push_back(dialog); }
// Searches for its own pointer instead of popping the last one, so registrations may end in any
// order. Copying is deleted, which keeps it to one erase for each push.
WaitingDialog::~WaitingDialog() { g_waiting.erase(std::find(g_waiting.begin(), g_waiting.end(), dialog_)); }

void setModalScopeFactory(ModalScopeFactory factory) { setHook(&Hooks::modalScope, std::move(factory)); }
void setOwnerWindowQuery(std::function<QWidget*()> query) { setHook(&Hooks::owner, std::move(query)); }
void setMessageTranslator(std::function<std::wstring(const std::wstring&)> translator)
{
  setHook(&Hooks::translator, std::move(translator));
}
// Both functions are replaced together under one lock, so a post cannot see the error function of
// one poster with the exception function of another.
void setReportPoster(ReportPoster poster) { setHook(&Hooks::poster, std::move(poster)); }

// Any result other than Ok counts as a refusal, including None when there is no screen.
bool showConfirm(const std::wstring& text, bool okIsDefault)
{
  return showBox(AnswerSeam::Confirm, translateMessage(text), System::utf8ToWide(kTitle), okIsDefault) ==
         AnswerSeam::Ok;
}

bool showConfirm(const wchar_t* text, bool okIsDefault)
{
  // A null text becomes an empty one. The explicit std::wstring selects the other overload;
  // passing the pointer on would call this one again.
  return showConfirm(std::wstring(text ? text : L""), okIsDefault);
}

// None survives the cast, so a caller has to tell it apart from No and Cancel.
AnswerSeam::Answer showYesNoCancel(const std::wstring& text)
{
  return static_cast<AnswerSeam::Answer>(
      showBox(AnswerSeam::YesNoCancel, translateMessage(text), System::utf8ToWide(kTitle), false));
}

// Both strings are converted from UTF-8 and shown without translation.
int showErrorBox(const char* text, const char* caption)
{
  return showBox(AnswerSeam::Error, System::utf8ToWide(text), System::utf8ToWide(caption), true);
}

void showError(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const std::string text = System::formatNarrowV(format, args);
  va_end(args);
  // Logged before the box is shown, so the line is written even if showBox throws BoxesClosed. The
  // text goes in as an argument, which keeps percent signs in it from being read as a format.
  System::Log::error("Dialog::showError", "show error dialog.\n%s", text.c_str());
  showErrorBox(text.c_str(), kTitle);
}

void showError(const wchar_t* format, ...)
{
  va_list args;
  va_start(args, format);
  const std::wstring text = System::formatTextV(format, args);
  va_end(args);
  System::Log::errorWide("Dialog::showError", L"show error dialog.\n%ls", text.c_str());
  // The translator gets the finished text with its arguments filled in, while the log line above
  // keeps the untranslated words.
  showBox(AnswerSeam::Error, translateMessage(text), System::utf8ToWide(kTitle), true);
}

void showException(const std::exception& e)
{
  const std::wstring text =
      System::utf8ToWide(e.what()) +
      L"\n\n\u30D7\u30ED\u30B8\u30A7\u30AF\u30C8\u3092\u30D0\u30C3\u30AF\u30A2\u30C3\u30D7"
      L"\u3057\u3066\u30A2\u30D7\u30EA\u30B1\u30FC\u30B7\u30E7\u30F3\u3092\u7D42\u4E86\u3057\u307E\u3059";
  System::Log::errorWide("Dialog::showException", L"show exception dialog.\n%ls", text.c_str());
  showBox(AnswerSeam::Error, text, System::utf8ToWide(kExceptionCaption), true);
}

void logExceptionReport(const std::exception& e)
{
  System::Log::error("Dialog::showException", "show exception dialog.\n%s", e.what());
}

void showExceptionReport(const std::exception& e)
{
  logExceptionReport(e);
  showErrorBox(e.what(), kExceptionCaption);
}

void showInformation(const std::wstring& text)
{
  showBox(AnswerSeam::Information, translateMessage(text), System::utf8ToWide(kTitle), true);
}

// The caller still waits here until the box is closed, as showBox runs exec() for this one too.
void showInformationBeside(const std::wstring& text, const std::wstring& title)
{
  showBox(AnswerSeam::Information, text, title, true, false);
}

void showWarning(const std::wstring& text)
{
  showBox(AnswerSeam::Warning, translateMessage(text), System::utf8ToWide(kTitle), true);
}

bool postError(const wchar_t* format, ...)
{
  va_list args;
  va_start(args, format);
  // Formatted on the calling thread, because the arguments are not valid after this function
  // returns.
  std::wstring text = System::formatTextV(format, args);
  va_end(args);
  const ReportPoster poster = hook(&Hooks::poster);
  return poster.error && poster.error(std::move(text));
}

bool postException(const std::exception& e)
{
  const ReportPoster poster = hook(&Hooks::poster);
  // The exception is passed by reference and may be gone once this returns, so a poster has to
  // take what it needs from it during the call.
  return poster.exception && poster.exception(e);
}

// Splits the reason at line breaks and drops empty lines and those equal to fileName. With
// fileName "a.txt" and reason "a.txt\nbad header\n", the first line (0 to 5) is dropped, "bad
// header" (6 to 16) is appended, and from becomes 17, the size, which ends the loop.
std::wstring refusalText(const std::wstring& text, const std::wstring& fileName, const std::wstring& reason)
{
  std::wstring out = translateMessage(text) + L"\n\n" + fileName;
  std::size_t from = 0;
  while (from < reason.size()) {
    std::size_t end = reason.find(L'\n', from);
    // A last line without a line break runs to the end of the text; from then becomes size + 1 and
    // the loop stops.
    if (end == std::wstring::npos) {
      end = reason.size();
    }
    const std::wstring line = reason.substr(from, end - from);
    if (!line.empty() && line != fileName) {
      out += L"\n" + line;
    }
    from = end + 1;
  }
  return out;
}

} // namespace Dialog
