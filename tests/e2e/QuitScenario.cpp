// quit 1: new project, a scene added (an unsaved change), File > 終了 answered Cancel (the
// program keeps running), the window closed and answered No (it ends, nothing saved);
// quit 2: the unchanged project, File > 終了: it ends without a question.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "Component/EditComponent.h"
#include "Edit/EditService.h"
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

void quitScenario(Driver& d, int phase, const QString&)
{
  addStartSteps(d);
  if (phase == 1) {
    addNewProjectSteps(d);
    d.add("scene tab menu", [] {
      const auto& tab = *Component::EditComponent::Get()->sceneTab;
      const QPoint p = Driver::client(tab.full.x + tab.full.width / 2, tab.full.y + tab.full.height / 2);
      post([p] { Driver::click(Driver::mainWindow(), p, Qt::RightButton); });
      return true;
    });
    d.add("new scene entry", [] {
      if (!Driver::openMenu())
        return false;
      post([] { Driver::clickMenuEntry(QStringLiteral("シーンを新規作成")); });
      return true;
    });
    d.add("scene dialog", [] {
      QWidget* dialog = Driver::dialog(QStringLiteral("シーンを作成"));
      if (!dialog)
        return false;
      post([dialog] { Driver::clickButton(dialog, QStringLiteral("OK")); });
      return true;
    });
    d.add("scene added", [] {
      Edit::EditService* edit = Edit::EditService::Get();
      return !Driver::dialog() && edit && edit->getProject().scenes.size() == 2;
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
