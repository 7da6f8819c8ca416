#pragma once
// The test seam of run-time dialogs and file dialogs, beside the message-box seam (AnswerSeam).
// While a DialogSeam lives, DialogTemplate::create builds the real dialog window with all its
// controls, shows it without a modal loop and hands it to the next prepared handler, which types
// into its widgets and presses OK, Enter or Escape; the dialog's result is what those presses did
// through the kit's own submit path (a dialog the handler leaves open counts as cancelled). File
// dialogs are handed over the same way as the real QFileDialog. Every dialog shown and every
// refusal tip is recorded.
#include <QPoint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QFileDialog;

namespace Dialog {

class DialogTemplate;

class DialogSeam {
public:
  using Handler = std::function<void(DialogTemplate&)>;
  using FileHandler = std::function<void(QFileDialog&)>;

  struct Call {
    std::wstring title; // as shown (translated, cut)
    bool result = false;
    bool leftOpen = false; // the handler neither confirmed nor cancelled
  };
  struct Refusal {
    std::wstring dialogTitle;
    std::wstring text; // the tip as shown: message, or message, blank, detail
    QPoint point;      // screen point of the tip
  };
  struct FileCall {
    bool save = false;
    std::wstring title;
    std::vector<std::wstring> nameFilters; // as converted for the dialog
    std::wstring selectedFilter;
    std::wstring directory;
    std::wstring fileName;
    std::wstring defaultSuffix;
    bool result = false;
  };

  DialogSeam();
  ~DialogSeam();
  DialogSeam(const DialogSeam&) = delete;
  DialogSeam& operator=(const DialogSeam&) = delete;

  // Handlers answer the dialogs in the order they are shown. Without a prepared handler a
  // dialog is cancelled, as Escape would.
  void push(Handler handler);
  void pushFile(FileHandler handler);
  // A file dialog answered with this path (the file name typed into the dialog and accepted).
  void pushFilePath(const std::wstring& path);
  void pushFileCancel();

  std::vector<Call> calls;
  std::vector<Refusal> refusals;
  std::vector<FileCall> fileCalls;

  static DialogSeam* active();
  // Used by the kit.
  bool takeHandler(Handler& handler);
  bool takeFileHandler(FileHandler& handler);
  void recordRefusal(const std::wstring& text, QPoint point);
  std::wstring currentTitle; // of the dialog being answered

private:
  std::deque<Handler> handlers_;
  std::deque<FileHandler> fileHandlers_;
  DialogSeam* previous_;
};

} // namespace Dialog
