/*
 * Keeps two queues of prepared answers, one for run-time dialogs and one for file dialogs, and
 * hands them out first in, first out. The live seam is a global pointer: the constructor installs
 * the new seam and remembers the one before, and the destructor puts that one back. Nested seams
 * therefore have to be destroyed in reverse order of creation.
 */
#include "Dialog/DialogSeam.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

namespace Dialog {
namespace {
DialogSeam* g_active = nullptr; // UI thread only
}

DialogSeam::DialogSeam() : previous_(g_active) { g_active = this; }
DialogSeam::~DialogSeam() { g_active = previous_; }

DialogSeam* DialogSeam::active() { return g_active; }

void DialogSeam::push(Handler handler) { handlers_.push_back(std::move(handler)); }

void DialogSeam::pushFile(FileHandler handler) { fileHandlers_.push_back(std::move(handler)); }

void DialogSeam::pushFilePath(const std::wstring& path)
{
  // Typed into the dialog's own name field and accepted with its own button.
  pushFile([path](QFileDialog& d) {
    // The object names are those of Qt's own file dialog widgets; where the field is not found,
    // selectFile sets the name.
    if (auto* edit = d.findChild<QLineEdit*>("fileNameEdit"))
      edit->setText(QString::fromStdWString(path));
    else
      d.selectFile(QString::fromStdWString(path));
    auto* box = d.findChild<QDialogButtonBox*>("buttonBox");
    QPushButton* accept = nullptr;
    if (box)
      for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
          accept = qobject_cast<QPushButton*>(b);
    // A disabled button ignores click(), and QFileDialog::accept is protected, so the slot is then
    // invoked by name.
    if (accept && accept->isEnabled())
      accept->click();
    else
      QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
  });
}

void DialogSeam::pushFileCancel()
{
  pushFile([](QFileDialog& d) { d.reject(); });
}

bool DialogSeam::takeHandler(Handler& handler)
{
  if (handlers_.empty())
    return false;
  handler = std::move(handlers_.front());
  handlers_.pop_front();
  return true;
}

bool DialogSeam::takeFileHandler(FileHandler& handler)
{
  if (fileHandlers_.empty())
    return false;
  handler = std::move(fileHandlers_.front());
  fileHandlers_.pop_front();
  return true;
}

void DialogSeam::recordRefusal(const std::wstring& text, QPoint point)
{
  // DialogTemplate::run sets currentTitle before the handler runs and clears it afterwards.
  refusals.push_back({currentTitle, text, point});
}

} // namespace Dialog
