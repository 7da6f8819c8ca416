/*
 * Shows Qt's own file dialog for a filter text and hands the chosen path back. The two public
 * functions pack their arguments into a Request for showFileDialog, which repeats showOnce until a
 * path is settled or the user cancels. showOnce builds a fresh QFileDialog each time, hooks in the
 * optional panel, and then either runs it modally or, when a DialogSeam is active, records its
 * state and lets a handler drive it. The folder of the last accepted path is shared by open and
 * save dialogs for the life of the process.
 */
#include "Dialog/FileDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "Dialog/DialogHost.h"
#include "Dialog/DialogItem.h"
#include "Dialog/DialogSeam.h"
#include "Dialog/MessageBox.h"
#include "System/FileName.h"
#include "System/Text.h"

namespace Dialog {

// Each text gets its own NUL and one more closes the list: {"A", "*.a"} becomes A, NUL, *.a, NUL,
// NUL. The NULs are pushed singly because appending a literal would stop at its first NUL.
std::wstring makeFilter(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> pairs)
{
  std::wstring f;
  for (const auto& [description, patterns] : pairs) {
    f += description;
    f.push_back(L'\0');
    f += patterns;
    f.push_back(L'\0');
  }
  f.push_back(L'\0');
  return f;
}

const std::wstring kFilterProject = makeFilter({{L"ProjectFile (*.tvp2)", L"*.tvp2"}, {L"AllFile (*.*)", L"*.*"}});
const std::wstring kFilterScene = makeFilter({{L"SceneFile (*.scene)", L"*.scene"}, {L"AllFile (*.*)", L"*.*"}});
const std::wstring kFilterSvg = makeFilter({{L"SvgFile (*.svg)", L"*.svg"}, {L"AllFile (*.*)", L"*.*"}});
const std::wstring kFilterAll = makeFilter({{L"AllFile (*.*)", L"*.*"}});
const std::wstring kFilterObj = makeFilter({{L"ObjFile (*.obj)", L"*.obj"}});
const std::wstring kFilterPng = makeFilter({{L"PngFile (*.png)", L"*.png"}, {L"AllFile (*.*)", L"*.*"}});
const std::wstring kFilterWav = makeFilter({{L"WavFile (*.wav)", L"*.wav"}});

const wchar_t* const kOverwriteQuestion = L"\u540C\u540D\u306E\u30D5\u30A1\u30A4\u30EB\u304C\u5B58\u5728\u3057\u3066"
                                          L"\u3044\u307E\u3059\n\u4E0A\u66F8\u304D\u3057\u307E\u3059\u304B\uFF1F";

namespace {

// Stops at the first empty description or at the end of the string. next() steps past a NUL even
// when there is none left, so i can exceed the size; that is why both loops test it before
// indexing.
std::vector<std::pair<std::wstring, std::wstring>> filterPairs(const std::wstring& filter)
{
  std::vector<std::pair<std::wstring, std::wstring>> out;
  size_t i = 0;
  auto next = [&] {
    std::wstring s;
    while (i < filter.size() && filter[i] != L'\0')
      s.push_back(filter[i++]);
    ++i;
    return s;
  };
  while (i < filter.size() && filter[i] != L'\0') {
    std::wstring description = next();
    std::wstring patterns = next();
    out.emplace_back(std::move(description), std::move(patterns));
  }
  return out;
}

} // namespace

// Gives one entry per pair in the same order, so a position in the filter text is also a position
// in this list; showOnce relies on that. "ObjFile (*.obj)" with "*.obj; *.mtl" becomes "ObjFile
// (*.obj *.mtl)".
QStringList toNameFilters(const std::wstring& filter)
{
  QStringList list;
  for (const auto& [description, patterns] : filterPairs(filter)) {
    std::vector<std::wstring> converted;
    for (std::wstring p : System::splitWideString(patterns, L';')) {
      System::trimSpaces(p);
      if (p.empty())
        continue;
      converted.push_back(p == L"*.*" ? L"*" : p);
    }
    std::wstring joined;
    for (const std::wstring& p : converted)
      joined += (joined.empty() ? L"" : L" ") + p;
    // The description usually names its patterns in parentheses at its end: replace them.
    std::wstring text = description;
    // The last parenthesis is the one replaced, so "Image (raw) (*.png)" keeps its "(raw)".
    const size_t open = text.rfind(L'(');
    if (!text.empty() && text.back() == L')' && open != std::wstring::npos)
      text = text.substr(0, open) + L"(" + joined + L")";
    else
      text += L" (" + joined + L")";
    list << QString::fromStdWString(text);
  }
  return list;
}

namespace {

// Looks the box up by the object name Qt's widget dialog gives it. The result can be null, and
// attachPanel allows for that.
QPushButton* acceptButton(QFileDialog& d)
{
  if (auto* box = d.findChild<QDialogButtonBox*>("buttonBox"))
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
        return qobject_cast<QPushButton*>(b);
  return nullptr;
}

// The panel's events: size and end of the dialog.
class PanelFilter : public QObject {
public:
  explicit PanelFilter(FileDialogTemplate& t) : t_(t) {}

protected:
  // Only watches: returning false lets the dialog handle the resize itself.
  bool eventFilter(QObject*, QEvent* e) override
  {
    if (e->type() == QEvent::Resize)
      t_.resizeDialog();
    return false;
  }

private:
  FileDialogTemplate& t_;
};

// The widgets are children of the dialog and die with it, which clears the template's QPointers.
// All of the template's fields are set before initDialog, so an override can use them at once.
void attachPanel(QFileDialog& d, FileDialogTemplate& t, PanelFilter& filter)
{
  auto* panel = new QWidget(&d);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);
  auto* text = new QLabel(panel);
  text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  text->setProperty("dialogId", FileDialogTemplate::kInformationText);
  auto* setting = new QPushButton(QStringLiteral("Setting"), panel);
  setting->setProperty("dialogId", FileDialogTemplate::kSettingButton);
  // Buttons in a dialog are auto-default in Qt; without this, Enter could press this button
  // instead of accepting the file.
  setting->setAutoDefault(false);
  row->addWidget(text, 1);
  row->addWidget(setting);
  if (auto* grid = qobject_cast<QGridLayout*>(d.layout()))
    grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
  t.panel = panel;
  t.dialog = &d;
  t.text = text;
  t.setting = setting;
  t.okButton = acceptButton(d);
  t.okFont = t.okButton ? t.okButton->font() : d.font();
  QObject::connect(setting, &QPushButton::clicked, setting,
                   [&t] { t.commandDialog(FileDialogTemplate::kSettingButton); });
  d.installEventFilter(&filter);
  t.initDialog();
}

QString& lastFolder()
{
  static QString folder;
  return folder;
}

// The path is a copy, so a retry can change it without touching the caller's string. The filter is
// a reference and must outlive the request.
struct Request {
  bool save;
  std::wstring path;
  const std::wstring& filter;
  const wchar_t* title;
  FileDialogTemplate* panel;
  bool defaultExtension;
  int flags;
};

// One showing of the dialog; the chosen path, or false.
bool showOnce(const Request& r, std::wstring& chosen)
{
  QFileDialog d(mainWindow());
  // The panel and the accept button are fitted into the widget dialog's layout, which a native
  // dialog does not have.
  d.setOption(QFileDialog::DontUseNativeDialog, true);
  d.setOption(QFileDialog::DontConfirmOverwrite, true); // asked through the program's own box
  d.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Names of missing files are accepted too, also when opening, so a returned path does not prove
  // that the file exists.
  d.setFileMode(QFileDialog::AnyFile);
  if (r.save && r.title)
    d.setWindowTitle(QString::fromStdWString(translateDialog(r.title)));
  const QStringList filters = toNameFilters(r.filter);
  d.setNameFilters(filters);
  // The index is used as counting from 1: 2 selects filters[1], while 0 or less falls back to the
  // first entry.
  const int index = System::FileName::findFilterIndex(r.filter, r.path);
  if (!filters.isEmpty())
    d.selectNameFilter(filters[index > 0 ? index - 1 : 0]);
  // Qt adds this suffix to a name typed without one. Opening always sets it, saving only on the
  // caller's request.
  if (!r.save || r.defaultExtension)
    d.setDefaultSuffix(
        QString::fromStdWString(System::FileName::getFilterExtension(r.filter, index > 0 ? index - 1 : 0)));

  // A path without a folder of its own starts where the last dialog ended, as the system's
  // dialogs do.
  const QString start = QString::fromStdWString(r.path);
  const QFileInfo info(start);
  // An existing folder is opened with no name filled in. Otherwise "/work/a.png" opens /work, if
  // it exists, with a.png selected, while a bare "a.png" takes the last folder.
  if (!start.isEmpty() && info.isAbsolute() && info.isDir()) {
    d.setDirectory(start);
  } else {
    if (info.isAbsolute() && info.dir().exists())
      d.setDirectory(info.dir());
    else if (!lastFolder().isEmpty() && QDir(lastFolder()).exists())
      d.setDirectory(lastFolder());
    if (!start.isEmpty())
      d.selectFile(info.fileName());
  }

  std::unique_ptr<PanelFilter> filter;
  if (r.panel) {
    filter = std::make_unique<PanelFilter>(*r.panel);
    attachPanel(d, *r.panel, *filter);
  }

  bool accepted = false;
  // With a seam no modal loop is entered: the handler must accept and close the dialog itself, and
  // a missing handler counts as a cancel.
  if (DialogSeam* seam = DialogSeam::active()) {
    DialogSeam::FileCall call;
    call.save = r.save;
    call.title = d.windowTitle().toStdWString();
    for (const QString& f : filters)
      call.nameFilters.push_back(f.toStdWString());
    call.selectedFilter = d.selectedNameFilter().toStdWString();
    call.directory = d.directory().absolutePath().toStdWString();
    const QStringList selected = d.selectedFiles();
    call.fileName =
        r.path.empty() || selected.isEmpty() ? std::wstring() : QFileInfo(selected.first()).fileName().toStdWString();
    call.defaultSuffix = d.defaultSuffix().toStdWString();
    d.show();
    DialogSeam::FileHandler handler;
    if (seam->takeFileHandler(handler) && handler)
      handler(d);
    else
      d.reject();
    accepted = d.result() == QDialog::Accepted && !d.isVisible();
    call.result = accepted;
    seam->fileCalls.push_back(call);
  } else {
    accepted = d.exec() == QDialog::Accepted;
  }
  if (r.panel) {
    // Removed first, so no resize reaches the template once destroyDialog has run; the dialog
    // itself lives on until the return.
    d.removeEventFilter(filter.get());
    r.panel->destroyDialog();
  }
  if (!accepted || d.selectedFiles().isEmpty())
    return false;
  lastFolder() = QFileInfo(d.selectedFiles().first()).absolutePath();
  chosen = d.selectedFiles().first().toStdWString();
  return true;
}

bool showFileDialog(Request r, std::wstring& path)
{
  hideToolTip();
  // Held across all repeats and the overwrite question, and released on every return.
  std::shared_ptr<void> scope = openModalScope();
  // A starting name the system cannot take (a NUL in it) is dropped, as a refused name is.
  if (r.path.find(L'\0') != std::wstring::npos)
    r.path.clear();
  std::wstring chosen;
  for (;;) {
    if (!showOnce(r, chosen))
      return false;
    // Answering no to replacing a.png reopens the dialog with a.png selected; cancelling there
    // returns false with the caller's path unchanged.
    if (r.save && (r.flags & kOverwritePrompt) && QFileInfo::exists(QString::fromStdWString(chosen)) &&
        !showConfirm(kOverwriteQuestion)) {
      r.path = chosen; // the dialog opens again on the same name
      continue;
    }
    path = chosen;
    return true;
  }
}

} // namespace

bool showOpenFileDialog(std::wstring& path, const std::wstring& filter)
{
  return showFileDialog({false, path, filter, nullptr, nullptr, true, 0}, path);
}

bool showSaveFileDialog(std::wstring& path, const std::wstring& filter, const wchar_t* title, FileDialogTemplate* panel,
                        bool defaultExtension, int flags)
{
  return showFileDialog({true, path, filter, title, panel, defaultExtension, flags}, path);
}

} // namespace Dialog
