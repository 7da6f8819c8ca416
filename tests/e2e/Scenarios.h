#pragma once
// The steps the scenarios share, and the scenarios by name.
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

#include "Driver.h"

namespace Edit {
class Object;
class Scene;
} // namespace Edit
namespace Component {
class EffectItemNumberControl;
}
namespace Window {
class ProgramWindow;
}

namespace E2E {

// Runs input after the step returned: a dialog or menu it opens runs its own loop there.
void post(std::function<void()> f);
// A gesture that opens no dialog: the steps after it wait until it has ended.
extern bool gestureRunning;
void gesture(std::function<void()> f);
// The scene the timeline shows, or null.
Edit::Scene* currentScene();
// Whether the player plays, and the frame it last showed (-1: none).
bool playing();
int presentedFrame();
// A click on the player's play (stop) button.
void clickPlay();
// A point of the timeline's object area, in the main window.
QPoint objectAreaPoint(int x, int y);
// A point of a program window's client area, in widget coordinates.
QPoint windowPoint(Window::ProgramWindow* w, int x, int y);
// The only object of Layer1, or null (none or several).
std::shared_ptr<Edit::Object> onlyObject();
// The number row of that name in the object setting window (in its first block only when asked).
Component::EffectItemNumberControl* numberRow(const wchar_t* name, bool firstBlock = false);

void addStartSteps(Driver& d);
void addNewProjectSteps(Driver& d);
void addSaveAsSteps(Driver& d, const QString& path);
// The open save dialog given the path and accepted; waits until it has closed.
void addSaveDialogSteps(Driver& d, const QString& path);
void addQuitSteps(Driver& d);
void addOpenRecentSteps(Driver& d, const QString& path);
// Right click on the layer's row at the frame, オブジェクトを追加 > entry; waits until it is placed.
void addObjectSteps(Driver& d, int layer, int frame, const QString& entry);

void projectScenario(Driver& d, int phase, const QString& dir);
void timelineScenario(Driver& d, int phase, const QString& dir);
void settingScenario(Driver& d, int phase, const QString& dir);
void quitScenario(Driver& d, int phase, const QString& dir);
void windowScenario(Driver& d, int phase, const QString& dir);
void emptyLayerScenario(Driver& d, int phase, const QString& dir);
void settingRowsScenario(Driver& d, int phase, const QString& dir);
void figureScenario(Driver& d, int phase, const QString& dir);
void textScenario(Driver& d, int phase, const QString& dir);
void blurScenario(Driver& d, int phase, const QString& dir);
void shellScenario(Driver& d, int phase, const QString& dir);
void timeCurveScenario(Driver& d, int phase, const QString& dir);
void colorScenario(Driver& d, int phase, const QString& dir);
void mosaicScenario(Driver& d, int phase, const QString& dir);
void scriptScenario(Driver& d, int phase, const QString& dir);
void polygonScenario(Driver& d, int phase, const QString& dir);
void sceneChangeScenario(Driver& d, int phase, const QString& dir);
void mp4Scenario(Driver& d, int phase, const QString& dir);
void cameraScenario(Driver& d, int phase, const QString& dir);
void repaintScenario(Driver& d, int phase, const QString& dir);
void pickScenario(Driver& d, int phase, const QString& dir);

} // namespace E2E
