// The editor with a driver that plays one phase of a scenario by synthesized input:
//   tavrin2_e2e SCENARIO PHASE REPORT WORKDIR
// project 1: new project, a scene added from the scene tab, File > 名前を付けて保存, quit;
// project 2: File > 最近使ったプロジェクト > 1, then quit.
// timeline 1: new project, an image dropped on the timeline, dragged, trimmed, undone, saved, quit;
// timeline 2: the project opened from the recent list, then quit.
// setting: see SettingScenario.cpp; quit: QuitScenario.cpp; window: WindowScenario.cpp;
// emptylayer, settingrows: see PanelScenario.cpp; figure: FigureScenario.cpp;
// blur: BlurScenario.cpp; shell: ShellScenario.cpp.
// blur: BlurScenario.cpp; mosaic: MosaicScenario.cpp.
// blur: BlurScenario.cpp.
// script: ScriptScenario.cpp; polygon: PolygonScenario.cpp.
// blur: BlurScenario.cpp; scenechange: SceneChangeScenario.cpp.
// mp4: Mp4Scenario.cpp; camera: CameraScenario.cpp; repaint, pick: RepaintScenario.cpp.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "Component/Preview/PlayerNavigateControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Component/Setting/EffectItemNumberControl.h"
#include "Component/Setting/EffectSetting.h"
#include "Component/Setting/SettingComponent.h"
#include "Component/Timeline/EditComponent.h"
#include "Component/Timeline/EditLayerObjectControl.h"
#include "Control/TextIconButtonControl.h"
#include "Driver.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "Render/MoviePlayer.h"
#include "Render/RenderService.h"
#include "Scenarios.h"
#include "Startup/Application.h"
#include "System/File.h"
#include "Window/ProgramWindow.h"

namespace E2E {

// A timer of 0 ms runs the function from the event loop after the current step has returned. With
// qApp as context it is dropped if the application object is gone by then.
void post(std::function<void()> f) { QTimer::singleShot(0, qApp, std::move(f)); }

// This is a flag and not a counter, so gestures must not overlap: the first one to end would clear
// it while another is still to run. Steps therefore test it before they start the next gesture or
// read a result.
bool gestureRunning = false;
void gesture(std::function<void()> f)
{
  // Set here and not in the posted function, so a step tried before the gesture has begun already
  // sees it as running.
  gestureRunning = true;
  post([f = std::move(f)] {
    f();
    // Cleared only after f has returned; a nested event loop inside f, such as a wait, keeps the
    // gesture marked as running.
    gestureRunning = false;
  });
}

Edit::Scene* scene()
{
  Edit::EditService* edit = Edit::EditService::Get();
  return edit ? edit->getCurrentScene().get() : nullptr;
}

Edit::Scene* currentScene()
{
  Edit::EditService* edit = Edit::EditService::Get();
  // The plain pointer keeps nothing alive, so steps fetch the scene anew each time and do not hold
  // it from one to the next.
  return edit ? edit->getCurrentScene().get() : nullptr;
}

bool playing()
{
  Render::RenderService* render = Render::RenderService::Get();
  return render && render->getPlayer() && render->getPlayer()->isPlaying();
}

int presentedFrame()
{
  Render::RenderService* render = Render::RenderService::Get();
  // -1 is the answer when there is no player or no presented image. It is below any start frame,
  // so a caller waiting for a later frame simply goes on waiting.
  std::int32_t frame = -1;
  return render && render->getPlayer() && render->getPlayer()->getPresentedImage(&frame) ? frame : -1;
}

void clickPlay()
{
  // The preview is used without a null test, so this may only be called once it exists. The
  // pointer is moved onto the button before the click, as a user's would be.
  auto* preview = Component::PreviewEditComponent::getPointer();
  const Window::Rect r = preview->player()->button(0).full;
  Window::ProgramWindow* w = preview->player()->button(0).window;
  const QPoint p = windowPoint(w, r.x + r.width / 2, r.y + r.height / 2);
  Driver::moveTo(w, p);
  Driver::click(w, p);
}

QPoint objectAreaPoint(int x, int y)
{
  // x and y count from the corner of the object area, so callers can pass what xOf() and yOf()
  // give without knowing where the timeline is placed.
  const auto& area = *Component::EditComponent::Get()->objectArea;
  return Driver::client(area.full.x + x, area.full.y + y);
}

// The rectangles of controls count from the client area, which begins clientTop() below the top of
// the window: with a clientTop() of 30, y = 100 becomes 130.
QPoint windowPoint(Window::ProgramWindow* w, int x, int y) { return {x, y + w->clientTop()}; }

std::shared_ptr<Edit::Object> onlyObject()
{
  Edit::Scene* s = currentScene();
  // Only the first layer counts. None or several objects there give null, while objects on other
  // layers make no difference.
  return s && s->getLayerEntry(0).objects.size() == 1 ? s->getLayerEntry(0).objects.front() : nullptr;
}

Component::EffectItemNumberControl* numberRow(const wchar_t* name, bool firstBlock)
{
  auto* window = Component::SettingComponent::getPointer();
  if (!window || window->blocks.empty())
    return nullptr;
  // With firstBlock the loop ends after one block, so a row of the same name in a later effect is
  // not taken by mistake.
  for (size_t b = 0; b < (firstBlock ? 1 : window->blocks.size()); ++b)
    for (const auto& c : window->blocks[b]->itemControls)
      if (c->getItem() && c->getItem()->name == name)
        return dynamic_cast<Component::EffectItemNumberControl*>(c.get());
  return nullptr;
}

void addStartSteps(Driver& d)
{
  d.add("started", [] {
    QWidget* w = Driver::mainWindow();
    // the warning about the software renderer's missing features is answered as a user would
    if (QWidget* box = Driver::dialog(QStringLiteral("Tavrin Sorvel2"))) {
      // Only the box with this warning is answered. Another box of the same title is left open,
      // and the test for a modal widget below then keeps the step waiting.
      for (QLabel* label : box->findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("ROVs not supported"))) {
          post([box] { Driver::clickButton(box, QStringLiteral("OK")); });
          // The click is only posted, so the box is still open now; a later try finds it closed
          // and goes on to the real test.
          return false;
        }
    }
    return w && w->isVisible() && Component::EditComponent::Get() && !QApplication::activeModalWidget() &&
           Edit::EditService::Get();
  });
}

void addNewProjectSteps(Driver& d)
{
  d.add("ctrl+n", [] {
    // The key is sent without looking at its effect; the next step waits for the dialog and so
    // shows whether it worked.
    post([] { Driver::key(Driver::mainWindow(), Qt::Key_N, Qt::ControlModifier); });
    return true;
  });
  d.add("new project dialog", [] {
    QWidget* dialog = Driver::dialog(QStringLiteral("プロジェクトを新規作成"));
    if (!dialog)
      return false;
    post([dialog] { Driver::clickButton(dialog, QStringLiteral("OK")); });
    return true;
  });
  // The dialog must be closed and a scene must exist, as the steps that follow rely on the scene.
  d.add("project created", [] { return !Driver::dialog() && scene(); });
}

void addSaveAsSteps(Driver& d, const QString& path)
{
  d.add("file menu", [] { return Driver::openMenuBar(QStringLiteral("ファイル")); });
  d.add("save as entry", [] {
    if (!Driver::openMenu())
      return false;
    post([] { Driver::clickMenuEntry(QStringLiteral("プロジェクトを別名で保存")); });
    return true;
  });
  addSaveDialogSteps(d, path);
}

void addSaveDialogSteps(Driver& d, const QString& path)
{
  d.add("file name typed", [path] {
    // This and the name looked up below belong to Qt's own file dialog. With the platform's native
    // dialog there would be no such widgets, and the step would never pass.
    auto* dialog = qobject_cast<QFileDialog*>(Driver::dialog());
    if (!dialog)
      return false;
    QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
      return false;
    name->setFocus();
    // The suggested name is selected first so that the typed path replaces it. As the path
    // includes the directory, it does not matter which folder the dialog shows.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, path);
    return true;
  });
  d.add("save button", [] {
    // a completion list still open over the dialog is closed first, as a user would
    if (QWidget* popup = QApplication::activePopupWidget()) {
      Driver::key(popup, Qt::Key_Escape);
      return false;
    }
    auto* dialog = qobject_cast<QFileDialog*>(Driver::dialog());
    QDialogButtonBox* box = dialog ? dialog->findChild<QDialogButtonBox*>() : nullptr;
    // The button is found by its standard role and not by its text, so the language of the dialog
    // does not matter.
    QPushButton* save = box ? box->button(QDialogButtonBox::Save) : nullptr;
    if (!save || !save->isEnabled())
      return false;
    post([save] { Driver::click(save, save->rect().center()); });
    return true;
  });
  d.add("saved", [] {
    // a click that a closing completion list took is given again
    static int waited = 0;
    auto* dialog = qobject_cast<QFileDialog*>(Driver::dialog());
    // Only tries with the dialog still open are counted, and only each tenth one clicks again,
    // which leaves the previous click time to work. The counter is shared by all uses of this step
    // in a run.
    if (dialog && ++waited % 10 == 0) {
      if (QWidget* popup = QApplication::activePopupWidget())
        Driver::key(popup, Qt::Key_Escape);
      QDialogButtonBox* box = dialog->findChild<QDialogButtonBox*>();
      if (QPushButton* save = box ? box->button(QDialogButtonBox::Save) : nullptr)
        post([save] { Driver::click(save, save->rect().center()); });
    }
    // Any dialog keeps the step waiting, so a message that saving brings up is not taken for
    // success.
    return !Driver::dialog();
  });
}

void addQuitSteps(Driver& d)
{
  d.add("file menu to quit", [] { return !Driver::dialog() && Driver::openMenuBar(QStringLiteral("ファイル")); });
  d.add("quit entry", [] {
    if (!Driver::openMenu())
      return false;
    // No later step confirms the quitting; it shows in main, where run() returns and the exit code
    // is reported.
    post([] { Driver::clickMenuEntry(QStringLiteral("終了")); });
    return true;
  });
}

void addOpenRecentSteps(Driver& d, const QString& path)
{
  d.add("file menu", [] { return Driver::openMenuBar(QStringLiteral("ファイル")); });
  d.add("recent list", [] { return Driver::clickMenuEntry(QStringLiteral("最近使ったプロジェクト")); });
  d.add("first recent entry", [] {
    QMenu* menu = Driver::openMenu();
    // The file menu is open too, so the title tells whether its submenu has come up; '&' is only
    // Qt's mnemonic mark.
    if (!menu || menu->title().remove('&') != QStringLiteral("最近使ったプロジェクト"))
      return false;
    post([] { Driver::clickMenuEntry(QStringLiteral("1 ")); });
    return true;
  });
  d.add("opened", [&d, path] {
    Edit::EditService* edit = Edit::EditService::Get();
    if (!edit || Driver::dialog() || Driver::openMenu())
      return false;
    const QString opened = QString::fromStdWString(edit->getProject().filePath);
    // The paths are compared as text, so WORKDIR has to be written the same way in both phases,
    // and in the form in which the project keeps its path.
    if (opened != path)
      return false;
    d.report(QStringLiteral("opened %1 scenes=%2").arg(opened).arg(edit->getProject().scenes.size()));
    return true;
  });
}

void projectScenario(Driver& d, int phase, const QString& dir)
{
  const QString path = dir + "/first.tvp2";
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
      // A new project has one scene already, so two means that the added one has arrived.
      return !Driver::dialog() && edit && edit->getProject().scenes.size() == 2;
    });
    addSaveAsSteps(d, path);
  } else {
    addOpenRecentSteps(d, path);
  }
  addQuitSteps(d);
}

void timelineScenario(Driver& d, int phase, const QString& dir)
{
  const QString path = dir + "/timeline.tvp2";
  const QString image = dir + "/picture.png";
  addStartSteps(d);
  if (phase == 1) {
    addNewProjectSteps(d);
    d.add("image dropped", [image] {
      const QPoint p = objectAreaPoint(100, 10); // layer 0, frame 100 at zoom 10000
      gesture([p, image] { Driver::dropFiles(Driver::mainWindow(), p, {image}); });
      return true;
    });
    d.add("object placed", [&d] {
      if (gestureRunning)
        return false;
      Edit::Scene* s = scene();
      if (Driver::dialog() || !s || s->getLayerEntry(0).objects.size() != 1)
        return false;
      const auto& o = *s->getLayerEntry(0).objects.front();
      d.report(QStringLiteral("placed %1..%2").arg(o.startFrame).arg(o.endFrame));
      return true;
    });
    d.add("object dragged", [] {
      // Used without tests, because the step before passes only when the layer holds this object,
      // and steps run in order.
      const auto& o = *scene()->getLayerEntry(0).objects.front();
      // The object is gripped in its middle, away from its edges, where a drag trims instead of
      // moving: for frames 100 to 199 that is frame 149.
      const int mid = Component::EditComponent::Get()->xOf((o.startFrame + o.endFrame) / 2);
      const int layerHeight = Component::EditComponent::Get()->layerHeight;
      gesture([mid, layerHeight] {
        // 50 pixels right and exactly one layer height down, so the object should end on layer
        // index 1, where the following steps look for it.
        Driver::drag(Driver::mainWindow(), objectAreaPoint(mid, 12), objectAreaPoint(mid + 50, 12 + layerHeight));
      });
      return true;
    });
    d.add("moved", [&d] {
      if (gestureRunning)
        return false;
      Edit::Scene* s = scene();
      if (s->getLayerEntry(1).objects.size() != 1)
        return false;
      const auto& o = *s->getLayerEntry(1).objects.front();
      d.report(QStringLiteral("moved %1..%2 layer %3").arg(o.startFrame).arg(o.endFrame).arg(o.layerIndex));
      return true;
    });
    d.add("object trimmed", [] {
      const auto& o = *scene()->getLayerEntry(1).objects.front();
      // The end frame belongs to the object, so its last pixel is the one before the next frame
      // begins: with end frame 199, one left of xOf(200). The sum is made in 64 bits so that
      // adding 1 cannot overflow.
      const int right = Component::EditComponent::Get()->xOf(int64_t(o.endFrame) + 1) - 1;
      const int layerHeight = Component::EditComponent::Get()->layerHeight;
      gesture([right, layerHeight] {
        Driver::drag(Driver::mainWindow(), objectAreaPoint(right, layerHeight + 12),
                     objectAreaPoint(right - 30, layerHeight + 12));
      });
      return true;
    });
    d.add("trimmed", [&d] {
      if (gestureRunning)
        return false;
      const auto& o = *scene()->getLayerEntry(1).objects.front();
      // The range is only reported, not checked, so a trim without effect shows in the numbers of
      // the report and does not stop the run.
      d.report(QStringLiteral("trimmed %1..%2").arg(o.startFrame).arg(o.endFrame));
      return true;
    });
    d.add("undo", [] {
      // One undo takes back the trim, which was the last change, and not the move; that is why the
      // object is still looked for on layer index 1.
      gesture([] { Driver::key(Driver::mainWindow(), Qt::Key_Z, Qt::ControlModifier); });
      return true;
    });
    d.add("undone", [&d] {
      if (gestureRunning)
        return false;
      const auto& o = *scene()->getLayerEntry(1).objects.front();
      d.report(QStringLiteral("undone %1..%2").arg(o.startFrame).arg(o.endFrame));
      return true;
    });
    addSaveAsSteps(d, path);
  } else {
    addOpenRecentSteps(d, path);
    d.add("reopened object", [&d] {
      Edit::Scene* s = scene();
      if (!s || s->getLayerEntry(1).objects.size() != 1)
        return false;
      const auto& o = *s->getLayerEntry(1).objects.front();
      d.report(QStringLiteral("reopened %1..%2 layer %3").arg(o.startFrame).arg(o.endFrame).arg(o.layerIndex));
      return true;
    });
  }
  addQuitSteps(d);
}

} // namespace E2E

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  // Tested after QApplication was built, as it removes the options it knows from argc and argv.
  // Five means the program name and the four arguments.
  if (argc < 5) {
    std::fprintf(stderr, "usage: tavrin2_e2e SCENARIO PHASE REPORT WORKDIR\n");
    return 2;
  }
  const QString scenario = argv[1];
  // Text that is not a number becomes 0, which the scenarios with two phases handle like phase 2,
  // as they only test for 1.
  const int phase = std::atoi(argv[2]);
  // the export takes its own time
  E2E::Driver driver(QString::fromLocal8Bit(argv[3]), scenario == "mp4" ? 45000 : 25000);
  const QString dir = QString::fromLocal8Bit(argv[4]);
  // The names are matched exactly, and anything unknown ends in the last branch, the timeline
  // scenario. Each call only queues steps; nothing is played yet.
  if (scenario == "project")
    E2E::projectScenario(driver, phase, dir);
  else if (scenario == "setting")
    E2E::settingScenario(driver, phase, dir);
  else if (scenario == "quit")
    E2E::quitScenario(driver, phase, dir);
  else if (scenario == "window")
    E2E::windowScenario(driver, phase, dir);
  else if (scenario == "emptylayer")
    E2E::emptyLayerScenario(driver, phase, dir);
  else if (scenario == "settingrows")
    E2E::settingRowsScenario(driver, phase, dir);
  else if (scenario == "figure")
    E2E::figureScenario(driver, phase, dir);
  else if (scenario == "text")
    E2E::textScenario(driver, phase, dir);
  else if (scenario == "blur")
    E2E::blurScenario(driver, phase, dir);
  else if (scenario == "shell")
    E2E::shellScenario(driver, phase, dir);
  else if (scenario == "timecurve")
    E2E::timeCurveScenario(driver, phase, dir);
  else if (scenario == "color")
    E2E::colorScenario(driver, phase, dir);
  else if (scenario == "mosaic")
    E2E::mosaicScenario(driver, phase, dir);
  else if (scenario == "script")
    E2E::scriptScenario(driver, phase, dir);
  else if (scenario == "polygon")
    E2E::polygonScenario(driver, phase, dir);
  else if (scenario == "scenechange")
    E2E::sceneChangeScenario(driver, phase, dir);
  else if (scenario == "mp4")
    E2E::mp4Scenario(driver, phase, dir);
  else if (scenario == "camera")
    E2E::cameraScenario(driver, phase, dir);
  else if (scenario == "repaint")
    E2E::repaintScenario(driver, phase, dir);
  else if (scenario == "pick")
    E2E::pickScenario(driver, phase, dir);
  else
    E2E::timelineScenario(driver, phase, dir);
  // This step never passes, so the list does not run out while the editor is still closing after
  // the quit entry.
  driver.add("end", [] { return false; });
  // Started before the editor exists, because run() below returns only when the editor has ended.
  // The first step waits until the main window is there.
  driver.start();
  // Only the program's own path is handed on, so the editor never sees the scenario's arguments.
  Startup::Application application({System::File::fromNativePath(argv[0])});
  const int code = application.run();
  // Written after run() has returned, so this line in the report shows that the editor ended by
  // itself and with which code.
  driver.report(QStringLiteral("exit %1").arg(code));
  return code;
}
