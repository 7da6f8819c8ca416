// mp4 1: new project, an MP4 made by ffmpeg dropped on the timeline, where it must become a movie
// object read by the shipped FFmpeg reader and show in the preview; played and stopped from the
// player's button; exported through ファイル > ファイル出力 > the MP4 writer to out.mp4, the export
// waited for; saved, quit. The harness probes out.mp4.
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <utility>

#include "Component/Preview/PlayerNavigateControl.h"
#include "Component/Preview/PreviewControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Component/Timeline/EditComponent.h"
#include "Control/TextIconButtonControl.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputPlugin.h"
#include "Plugin/InputService.h"
#include "Plugin/OutputService.h"
#include "Render/MoviePlayer.h"
#include "Render/RenderService.h"
#include "Scenarios.h"
#include "Window/ProgramWindow.h"

using E2E::Driver;

namespace E2E {
namespace {

std::shared_ptr<Edit::Object> theMovie()
{
  Edit::Scene* s = currentScene();
  return s && !s->getLayerEntry(0).objects.empty() ? s->getLayerEntry(0).objects.front() : nullptr;
}

// How many pixels of the preview are not black.
int previewLit()
{
  auto* preview = Component::PreviewEditComponent::getPointer();
  if (!preview || !preview->preview())
    return 0;
  const QImage image = preview->preview()->bitmap().convertToFormat(QImage::Format_RGB32);
  int lit = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      lit += qRed(p) + qGreen(p) + qBlue(p) > 60;
    }
  return lit;
}

bool exporting()
{
  Plugin::OutputService* outputs = Plugin::OutputService::Get();
  return outputs && outputs->isRunning();
}

} // namespace

void mp4Scenario(Driver& d, int, const QString& dir)
{
  const QString movie = dir + "/movie.mp4";
  const QString out = dir + "/out.mp4";
  static int playedFrom = 0;
  addStartSteps(d);
  addNewProjectSteps(d);
  d.add("movie dropped", [movie] {
    const QPoint p = objectAreaPoint(2, 10);
    gesture([p, movie] { Driver::dropFiles(Driver::mainWindow(), p, {movie}); });
    return true;
  });
  d.add("movie placed", [&d, movie] {
    auto o = theMovie();
    Plugin::InputService* inputs = Plugin::InputService::Get();
    if (gestureRunning || Driver::dialog() || !o || o->chain.empty() || !inputs)
      return false;
    const auto file = inputs->getMediaFile(movie.toStdWString());
    const QString reader = file && file->plugin ? QString::fromStdWString(file->plugin->name) : QStringLiteral("none");
    d.report(QStringLiteral("placed %1 frames %2..%3 reader %4")
                 .arg(QString::fromStdWString(o->chain.front()->displayName))
                 .arg(o->startFrame)
                 .arg(o->endFrame)
                 .arg(reader));
    return true;
  });
  d.add("preview shows the movie", [&d] {
    const int lit = previewLit();
    if (lit < 1000)
      return false;
    d.report(QStringLiteral("preview lit %1").arg(lit));
    return true;
  });
  d.add("played", [] {
    auto* preview = Component::PreviewEditComponent::getPointer();
    if (gestureRunning || !preview || !preview->player() || !currentScene())
      return false;
    playedFrom = currentScene()->cursorFrame;
    gesture([] { clickPlay(); });
    return true;
  });
  d.add("playing", [&d] {
    // Stop only once a frame after the start was shown: a loaded machine may take a while.
    if (gestureRunning || !playing() || presentedFrame() <= playedFrom)
      return false;
    d.report(QStringLiteral("playing from %1").arg(playedFrom));
    gesture([] {
      QTest::qWait(100);
      clickPlay();
    });
    return true;
  });
  d.add("stopped", [&d] {
    if (gestureRunning || playing())
      return false;
    d.report(QStringLiteral("stopped after %1").arg(currentScene()->cursorFrame > playedFrom ? "moving" : "standing"));
    return true;
  });
  d.add("file menu to export", [] { return !Driver::dialog() && Driver::openMenuBar(QStringLiteral("ファイル")); });
  d.add("output entry", [] { return Driver::clickMenuEntry(QStringLiteral("ファイル出力")); });
  d.add("mp4 writer entry", [] {
    QMenu* menu = Driver::openMenu();
    if (!menu || menu->title().remove('&') != QStringLiteral("ファイル出力"))
      return false;
    post([] { Driver::clickMenuEntry(QStringLiteral("MP4 File Output")); });
    return true;
  });
  addSaveDialogSteps(d, out);
  d.add("export ended", [&d, out] {
    // a failure shows its box; the success leaves the file behind with the job gone
    static bool boxReported = false;
    if (QWidget* box = Driver::dialog()) {
      if (!std::exchange(boxReported, true))
        d.report(QStringLiteral("export box: %1").arg(box->windowTitle()));
      return false;
    }
    if (exporting() || !QFileInfo(out).exists() || QFileInfo(out).size() == 0)
      return false;
    d.report(QStringLiteral("exported %1 bytes").arg(QFileInfo(out).size()));
    return true;
  });
  addSaveAsSteps(d, dir + "/mp4.tvp2");
  addQuitSteps(d);
}

} // namespace E2E
