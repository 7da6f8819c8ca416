// quit 1: new project, an image dropped on the timeline (an unsaved change), File > 終了 answered Cancel (the
// program keeps running), the window closed and answered No (it ends, nothing saved);
// quit 2: the unchanged project, File > 終了: it ends without a question.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Scenarios.h"

using E2E::Driver;

namespace E2E {
namespace {

// The open save question, or null.
QMessageBox* saveQuestion()
{
  auto* box = qobject_cast<QMessageBox*>(Driver::dialog(QStringLiteral("Tavrin Sorvel2")));
  return box && box->text().startsWith(QStringLiteral("現在の編集データは更新されています")) ? box : nullptr;
}

// Waits for the save question, reports it and presses the button.
void addAnswerSteps(Driver& d, const QString& name, QMessageBox::StandardButton answer)
{
  d.add(name, [&d, answer] {
    QMessageBox* box = saveQuestion();
    QAbstractButton* button = box ? box->button(answer) : nullptr;
    if (!button)
      return false;
    d.report(QStringLiteral("asked, answered %1").arg(button->text().remove('&')));
    post([button] { Driver::click(button, button->rect().center()); });
    return true;
  });
}

} // namespace

void quitScenario(Driver& d, int phase, const QString& dir)
{
  addStartSteps(d);
  if (phase == 1) {
    addNewProjectSteps(d);
    d.add("image dropped", [dir] {
      const QPoint p = objectAreaPoint(100, 10);
      gesture([p, dir] { Driver::dropFiles(Driver::mainWindow(), p, {dir + "/picture.png"}); });
      return true;
    });
    d.add("object placed", [] {
      Edit::EditService* edit = Edit::EditService::Get();
      return !gestureRunning && !Driver::dialog() && edit &&
             edit->getCurrentScene()->getLayerEntry(0).objects.size() == 1;
    });
    addQuitSteps(d);
    addAnswerSteps(d, "cancelled", QMessageBox::Cancel);
    d.add("still running", [&d] {
      QWidget* w = Driver::mainWindow();
      if (Driver::dialog() || !w || !w->isVisible())
        return false;
      d.report(QStringLiteral("running after cancel"));
      return true;
    });
    d.add("close button", [] {
      // what the window manager's close button sends
      post([] { Driver::mainWindow()->close(); });
      return true;
    });
    addAnswerSteps(d, "not saved", QMessageBox::No);
  } else {
    addQuitSteps(d);
    d.add("no question", [&d] {
      if (QMessageBox* box = saveQuestion()) {
        d.report(QStringLiteral("asked at quit"));
        post([box] { box->button(QMessageBox::No)->click(); });
        return true;
      }
      return false;
    });
  }
}

} // namespace E2E
