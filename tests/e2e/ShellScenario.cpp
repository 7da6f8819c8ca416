// shell 1: new project; in 設定 > ショートカットキーの設定 the key K given to 表示 > ログ表示 by
// clicking its key cell and pressing K; K pressed over the timeline shows the log window; a file
// the editor cannot read dropped on the timeline, its error box answered, the log window checked
// to name the file and the refusal; an image dropped and clicked, "k" typed into its X field (the
// log window must stay: typed text is no shortcut); a second image on Layer2 clicked, the first one
// found in the object list and clicked there; saved, quit.
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include "Component/Log/LogComponent.h"
#include "Component/ObjectList/ObjectListComponent.h"
#include "Component/Setting/EffectItemNumberControl.h"
#include "Component/Setting/EffectSetting.h"
#include "Component/Setting/SettingComponent.h"
#include "Component/Timeline/EditComponent.h"
#include "Control/ListItemControl.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Scenarios.h"
#include "Window/ProgramWindow.h"
#include "Window/Shortcut.h"

using E2E::Driver;

namespace E2E {
namespace {

// The key cell of the row of 表示 > ログ表示 in the shortcut dialog.
QModelIndex logKeyCell(QWidget* dialog)
{
  // The step that uses this passes in whatever dialog it found, so null is normal input here: it
  // ends in an invalid index, which the step takes as "not yet".
  auto* view = dialog ? dialog->findChild<QTreeView*>() : nullptr;
  if (!view || !view->model())
    return {};
  // Only top-level rows are looked at. The name in column 0 is compared by its end, so text in
  // front of it does not matter, and the key cell is column 1 of the same row.
  for (int i = 0; i < view->model()->rowCount(); ++i) {
    const QModelIndex name = view->model()->index(i, 0);
    if (name.data().toString().endsWith(QStringLiteral("ログ表示")))
      return name.siblingAtColumn(1);
  }
  return {};
}

bool logShown()
{
  auto* log = Component::LogComponent::Get();
  return log && !log->isHidden();
}

// The log window's visible line that contains the text, or an empty text.
QString logLineWith(const QString& text)
{
  auto* log = Component::LogComponent::Get();
  if (!log || !log->view)
    return {};
  for (const auto& line : log->view->lines) {
    // The comparison uses the display text, not the stored one, so a match is what a reader of the
    // log would see.
    const QString shown = QString::fromStdWString(Component::LogViewControl::toDisplayText(line.text));
    if (shown.contains(text))
      return shown;
  }
  // An empty text doubles as "no such line"; callers test it with isEmpty() and try again.
  return {};
}

// The row "X" of the setting window's first block.
Component::EffectItemNumberControl* xRow() { return numberRow(L"X", true); }

// The object list's row of the object, or null.
Component::ObjectButtonControl* listRowOf(const std::shared_ptr<Edit::Object>& o)
{
  auto* list = Component::ObjectListComponent::Get();
  // A hidden list counts as having no row, so no click is aimed at a row that is not on the
  // screen.
  if (!list || list->isHidden() || !list->list || !o)
    return nullptr;
  // The list may hold other kinds of items, which the cast skips. The row is matched by the object
  // itself and not by its name, as both objects of this scenario come from the same picture.
  for (Control::ListItemBase* item : list->list->items)
    if (auto* row = dynamic_cast<Component::ObjectButtonControl*>(item); row && row->object == o)
      return row;
  return nullptr;
}

} // namespace

void shellScenario(Driver& d, int phase, const QString& dir)
{
  // From here on steps are only queued, and their functions run after this one has returned.
  // Locals such as the paths are therefore captured by value, while the driver, which main keeps
  // until the editor has ended, is captured by reference.
  addStartSteps(d);
  if (phase != 1) {
    addQuitSteps(d);
    return;
  }
  addNewProjectSteps(d);
  // The dialog test comes first, so the menu bar is left alone as long as a dialog is open.
  d.add("setting menu", [] { return !Driver::dialog() && Driver::openMenuBar(QStringLiteral("設定")); });
  d.add("shortcut entry", [] {
    if (!Driver::openMenu())
      return false;
    // Posted, so that the step returns before the click happens; a dialog that runs its own event
    // loop inside the click then cannot hold up the step.
    post([] { Driver::clickMenuEntry(QStringLiteral("ショートカットキーの設定")); });
    return true;
  });
  d.add("log row's key cell", [&d] {
    QWidget* dialog = Driver::dialog(QStringLiteral("ショートカットキーの設定"));
    const QModelIndex cell = logKeyCell(dialog);
    // A valid cell also proves that the dialog and its view exist, which is why the view below is
    // used without another test.
    if (!cell.isValid())
      return false;
    auto* view = dialog->findChild<QTreeView*>();
    // Scrolling comes before visualRect(), which gives the cell's place for the current scroll
    // position; in the other order the click could miss the cell.
    view->scrollTo(cell);
    const QPoint p = view->visualRect(cell).center();
    d.report(QStringLiteral("command %1").arg(cell.siblingAtColumn(0).data().toString()));
    // visualRect() is in viewport coordinates, so the click has to go to the viewport and not to
    // the view.
    post([view, p] { Driver::click(view->viewport(), p); });
    return true;
  });
  d.add("K pressed in the key cell", [] {
    QWidget* dialog = Driver::dialog(QStringLiteral("ショートカットキーの設定"));
    // The editor that the click opens in the cell is found through the keyboard focus. Until a
    // line edit has it, the cast gives null and the step is tried again.
    auto* edit = dialog ? qobject_cast<QLineEdit*>(QApplication::focusWidget()) : nullptr;
    if (!edit || !edit->isVisible())
      return false;
    post([edit] { QTest::keyClick(edit, Qt::Key_K); });
    return true;
  });
  d.add("shortcut OK", [] {
    QWidget* dialog = Driver::dialog(QStringLiteral("ショートカットキーの設定"));
    auto* edit = dialog ? qobject_cast<QLineEdit*>(QApplication::focusWidget()) : nullptr;
    // OK is pressed only after the cell shows "K"; pressed earlier, it could close the dialog
    // before the key had arrived.
    if (!edit || edit->text() != QStringLiteral("K"))
      return false;
    post([dialog] { Driver::clickButton(dialog, QStringLiteral("OK")); });
    return true;
  });
  d.add("key given", [&d] {
    Window::Shortcut* table = Window::Shortcut::Get();
    if (Driver::dialog() || !table)
      return false;
    // With the dialog gone, the key is read from the shortcut table itself, so the report shows
    // what was really taken over and not what the cell displayed.
    for (const auto& c : table->commands)
      if (c.name == L"表示:ログ表示") {
        d.report(QStringLiteral("key cell %1").arg(QString::fromStdWString(table->getCodeName(c.code))));
        return true;
      }
    return false;
  });
  d.add("K over the timeline", [] {
    // The log window has to be hidden beforehand, or the next step would pass without K having
    // done anything.
    if (Driver::dialog() || logShown())
      return false;
    gesture([] {
      Driver::click(Driver::mainWindow(), objectAreaPoint(300, 200));
      Driver::key(Driver::mainWindow(), Qt::Key_K);
    });
    return true;
  });
  d.add("log shown by K", [&d] {
    if (gestureRunning || !logShown())
      return false;
    d.report(QStringLiteral("K showed the log window"));
    return true;
  });
  const QString refused = dir + "/notes.xyz";
  d.add("refused file dropped", [refused] {
    const QPoint p = objectAreaPoint(2, 10);
    gesture([p, refused] { Driver::dropFiles(Driver::mainWindow(), p, {refused}); });
    return true;
  });
  d.add("refusal answered", [&d] {
    QWidget* box = Driver::dialog();
    // Both conditions are needed: the drop has returned and a box is open. A box that kept the
    // drop from returning would leave gestureRunning set, and this step would never pass.
    if (gestureRunning || !box)
      return false;
    QString text;
    // All labels are joined, and simplified() below folds line breaks into spaces, so the message
    // takes one line of the report.
    for (QLabel* label : box->findChildren<QLabel*>())
      text += label->text();
    d.report(QStringLiteral("error box %1").arg(text.simplified()));
    post([box] { Driver::clickButton(box, QStringLiteral("OK")); });
    return true;
  });
  d.add("log names the refused file", [&d] {
    // The file name and the reason are looked up separately, so they may stand on one log line or
    // on two, but both have to be there.
    const QString file = logLineWith(QStringLiteral("notes.xyz"));
    const QString reason = logLineWith(QStringLiteral("このファイルには対応していません"));
    if (Driver::dialog() || file.isEmpty() || reason.isEmpty())
      return false;
    d.report(QStringLiteral("log line %1").arg(reason));
    d.report(QStringLiteral("log line %1").arg(file));
    return true;
  });
  const QString image = dir + "/picture.png";
  d.add("image dropped", [image] {
    const QPoint p = objectAreaPoint(2, 10);
    gesture([p, image] { Driver::dropFiles(Driver::mainWindow(), p, {image}); });
    return true;
  });
  d.add("image clicked", [] {
    auto o = onlyObject();
    if (gestureRunning || Driver::dialog() || !o)
      return false;
    // Five pixels right of the start frame's pixel is inside the object and not on its left edge.
    const int x = Component::EditComponent::Get()->xOf(o->startFrame) + 5;
    gesture([x] { Driver::click(Driver::mainWindow(), objectAreaPoint(x, 12)); });
    return true;
  });
  d.add("k typed into X", [] {
    Component::EffectItemNumberControl* row = gestureRunning ? nullptr : xRow();
    if (!row)
      return false;
    const Window::Rect r = row->startSlider->button->full;
    Window::ProgramWindow* w = row->startSlider->button->window;
    const QPoint p = windowPoint(w, r.x + 10, r.y + r.height / 2);
    // The key goes to the window that holds the X field, right after the click into it, because
    // only a K typed there tells typed text from a shortcut.
    gesture([w, p] {
      Driver::click(w, p);
      QTest::keyClick(w, Qt::Key_K);
      QTest::keyClick(w, Qt::Key_Escape);
    });
    return true;
  });
  d.add("log still shown", [&d] {
    if (gestureRunning)
      return false;
    // Either outcome is reported and the scenario goes on; the report's wording alone tells
    // whether the log window stayed.
    d.report(logShown() ? QStringLiteral("typed k kept the log window") : QStringLiteral("typed k hid the log window"));
    return true;
  });
  d.add("second image dropped", [image] {
    const auto* timeline = Component::EditComponent::Get();
    // Half a layer below the top of layer index 1: with yOf(1) at 30 and a layer height of 30 this
    // is y = 45. The first image stays alone on index 0, so onlyObject() still finds it.
    const QPoint p = objectAreaPoint(2, timeline->yOf(1) + timeline->layerHeight / 2);
    gesture([p, image] { Driver::dropFiles(Driver::mainWindow(), p, {image}); });
    return true;
  });
  d.add("second image clicked", [] {
    Edit::Scene* s = currentScene();
    if (gestureRunning || Driver::dialog() || !s || s->getLayerEntry(1).objects.size() != 1)
      return false;
    const auto* timeline = Component::EditComponent::Get();
    const int x = timeline->xOf(s->getLayerEntry(1).objects.front()->startFrame) + 5;
    const int y = timeline->yOf(1) + timeline->layerHeight / 2;
    gesture([x, y] { Driver::click(Driver::mainWindow(), objectAreaPoint(x, y)); });
    return true;
  });
  d.add("object list row clicked", [] {
    Edit::Scene* s = currentScene();
    Component::ObjectButtonControl* row = listRowOf(onlyObject());
    // The focus has to be on the other object first. Otherwise the next step, which waits for the
    // focus on the first image, would pass without the click on the row.
    if (gestureRunning || !s || !row || !s->focusObject || s->focusObject == onlyObject())
      return false;
    Window::ProgramWindow* w = row->window;
    const QPoint p = windowPoint(w, row->full.x + row->full.width / 2, row->full.y + row->full.height / 2);
    gesture([w, p] { Driver::click(w, p); });
    return true;
  });
  d.add("object found by the list", [&d] {
    Edit::Scene* s = currentScene();
    if (gestureRunning || !s || !s->focusObject || s->focusObject != onlyObject())
      return false;
    d.report(QStringLiteral("list focused the image on layer 1"));
    return true;
  });
  addSaveAsSteps(d, dir + "/shell.tvp2");
  addQuitSteps(d);
}

} // namespace E2E
