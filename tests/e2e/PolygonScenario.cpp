// polygon 1: a custom-object script placed in the script folder before the start is trusted at
// the start and added on Layer1 through the object area's menu (オブジェクトを追加 >
// カスタムオブジェクト > polygon); the preview shows the orange square it draws with obj.drawpoly,
// its Size typed and the square seen to grow with it; a sound file dropped on Layer2, whose level
// the script reads with obj.getaudio and the square follows; played from the player's button, a
// presented frame seen to show the grown square, stopped; no script error logged; saved, quit.
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "Component/Preview/PreviewControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Component/Setting/EffectItemNumberControl.h"
#include "Component/Setting/EffectSetting.h"
#include "Component/Setting/SettingComponent.h"
#include "Component/Timeline/EditComponent.h"
#include "Control/ButtonControl.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PixelFormat.h"
#include "Render/MoviePlayer.h"
#include "Render/RenderService.h"
#include "Scenarios.h"
#include "System/Logger.h"
#include "Window/ProgramWindow.h"

using E2E::Driver;

namespace E2E {
namespace {

// The orange pixels of the preview: their width in scene pixels (0 when none show) and centre.
struct OrangeArea {
  // The centre is in scene pixels too, and is the mean position of the orange pixels rather than
  // the middle of their box.
  double width = 0, x = 0, y = 0;
};

// Works on the picture the preview control holds, not on the screen. A missing preview, scene or
// orange pixel gives the zero area, which callers take as "not there yet" and try again.
OrangeArea previewOrange()
{
  OrangeArea area;
  auto* preview = Component::PreviewEditComponent::getPointer();
  Edit::Scene* s = currentScene();
  if (!preview || !preview->preview() || !s)
    return area;
  const QImage image = preview->preview()->bitmap().convertToFormat(QImage::Format_RGB32);
  if (image.isNull() || image.width() == 0)
    return area;
  // Both bounds start beyond the opposite edge, so the first orange pixel sets them both.
  int left = image.width(), right = -1, count = 0;
  double sx = 0, sy = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // The ranges leave room for blended colours: (255, 128, 0) passes, while white fails on
      // green and blue, and pure red fails on green.
      if (qRed(p) > 200 && qGreen(p) > 80 && qGreen(p) < 180 && qBlue(p) < 60) {
        left = std::min(left, x);
        right = std::max(right, x);
        sx += x;
        sy += y;
        ++count;
      }
    }
  // Without this the means below would divide by zero.
  if (!count)
    return area;
  // Scene pixels per preview pixel. A 1920 wide scene shown 960 wide gives 2, so orange columns
  // 100 to 149 count as 50 columns and a width of 100. This keeps the widths independent of the
  // preview's zoom.
  const double k = double(s->width) / image.width();
  area.width = (right - left + 1) * k;
  area.x = sx / count * k;
  area.y = sy / count * double(s->height) / image.height();
  return area;
}

// The orange width (scene pixels) of the frame the player shows, and its number (-1: none).
double presentedOrange(int& frame)
{
  // Set before anything can return, so that a missing player does not leave the caller's old
  // number in place.
  frame = -1;
  Render::RenderService* render = Render::RenderService::Get();
  const auto image = render && render->getPlayer() ? render->getPlayer()->getPresentedImage(&frame) : nullptr;
  if (!image || image->width() == 0)
    return 0;
  // B8G8R8X8 rows from the float frame, else R8G8B8A8.
  const bool bgr = image->format() == Media::FORMAT_B8G8R8X8_UNORM || image->format() == Media::FORMAT_B8G8R8A8_UNORM;
  int left = int(image->width()), right = -1;
  for (std::uint32_t y = 0; y < image->height(); ++y) {
    // The row's address is asked for on every line, so padding between rows does no harm; within a
    // row each pixel takes four bytes.
    const std::uint8_t* p = image->row(y);
    for (std::uint32_t x = 0; x < image->width(); ++x, p += 4) {
      // Green is the second byte in both orders; only red and blue change places.
      const int r = bgr ? p[2] : p[0], g = p[1], b = bgr ? p[0] : p[2];
      if (r > 200 && g > 80 && g < 180 && b < 60) {
        left = std::min(left, int(x));
        right = std::max(right, int(x));
      }
    }
  }
  Edit::Scene* s = currentScene();
  // A right bound still at -1 means no orange was found. The scaling matches previewOrange, so the
  // two widths can be compared.
  return right < 0 || !s ? 0 : (right - left + 1) * double(s->width) / image->width();
}

// A logged warning or error of a script run ("script exception: …" or one naming the script),
// or an empty text.
QString scriptTrouble()
{
  System::Logger* logger = System::Logger::Get();
  if (!logger)
    return {};
  // The first matching entry is returned; entries below warning level are passed over even when
  // they name the script.
  for (const auto& entry : logger->copyViewList()) {
    const QString text = QString::fromStdString(entry.text);
    if (entry.type.level >= System::Log::WARN.level &&
        (text.contains(QStringLiteral("exception")) || text.contains(QStringLiteral("polygon"))))
      return text;
  }
  return {};
}

// Gives NAN while the object, its first effect or the Size item is missing. NAN is unequal to
// every number, so the steps that compare it with != keep waiting without a check of their own.
double sizeValue()
{
  auto o = onlyObject();
  Effect::EffectBase* script = o && !o->chain.empty() ? o->chain.front().get() : nullptr;
  auto* size = script ? dynamic_cast<Effect::EffectItemNumber*>(script->findItem(L"Size")) : nullptr;
  return size ? size->valueAt(0) : NAN;
}

Component::EffectItemNumberControl* sizeRow() { return numberRow(L"Size"); }

} // namespace

// Queues the steps in the order they must run. A step returns false to be tried again and true
// once its work is done, so each one tests its own preconditions before acting.
void polygonScenario(Driver& d, int phase, const QString& dir)
{
  // Static because steps pass these on to later ones: plain is the width at Size 100, sized the
  // width at Size 200, and playedFrom the cursor frame before playing.
  static double plain = 0, sized = 0;
  static int playedFrom = 0;
  const QString sound = dir + "/tone.wav";
  // Comes before the start steps because the question about the script is asked while the program
  // starts.
  d.add("script trusted", [&d] {
    // the software renderer's warning comes first; answered as the start steps do
    if (QWidget* warning = Driver::dialog(QStringLiteral("Tavrin Sorvel2"))) {
      post([warning] { Driver::clickButton(warning, QStringLiteral("OK")); });
      return false;
    }
    QWidget* box = Driver::dialog(QStringLiteral("スクリプト・プラグインの追加"));
    // With no question open, the step ends only when the main window and the edit service are
    // there, so a start that asks nothing gets through as well.
    if (!box)
      return Driver::mainWindow() && Driver::mainWindow()->isVisible() && Edit::EditService::Get();
    // Takes the first visible button that is not the refusal, and reports its text so that the
    // choice can be seen in the output.
    for (QPushButton* b : box->findChildren<QPushButton*>())
      if (b->isVisible() && b->text() != QStringLiteral("使用しない")) {
        d.report(QStringLiteral("trust asked: ") + b->text());
        post([b] { Driver::click(b, b->rect().center()); });
        return true;
      }
    return false;
  });
  addStartSteps(d);
  // Other phases only start the program, answer the question if it comes, and quit.
  if (phase != 1) {
    addQuitSteps(d);
    return;
  }
  addNewProjectSteps(d);
  d.add("object menu", [] {
    if (gestureRunning || Driver::dialog() || Driver::openMenu())
      return false;
    const auto* timeline = Component::EditComponent::Get();
    const QPoint p = objectAreaPoint(timeline->xOf(0) + 3, timeline->yOf(0) + timeline->layerHeight / 2);
    post([p] {
      Driver::moveTo(Driver::mainWindow(), p - QPoint(1, 0));
      Driver::click(Driver::mainWindow(), p, Qt::RightButton);
    });
    return true;
  });
  d.add("オブジェクトを追加", [] { return Driver::clickMenuEntry(QStringLiteral("オブジェクトを追加")); });
  d.add("カスタムオブジェクト", [] { return Driver::clickMenuEntry(QStringLiteral("カスタムオブジェクト")); });
  d.add("entry polygon", [] {
    // Waits until the innermost open menu is the sub-menu itself; the & marking a shortcut letter
    // is taken out before the titles are compared.
    QMenu* menu = Driver::openMenu();
    if (!menu || menu->title().remove('&') != QStringLiteral("カスタムオブジェクト"))
      return false;
    post([] { Driver::clickMenuEntry(QStringLiteral("polygon")); });
    return true;
  });
  d.add("polygon in the preview", [&d] {
    const OrangeArea area = previewOrange();
    // Size must still be 100 here, as this width is the base the later growth is measured against.
    if (Driver::openMenu() || Driver::dialog() || sizeValue() != 100.0 || area.width <= 0)
      return false;
    plain = area.width;
    d.report(
        QStringLiteral("polygon %1 wide at %2 %3").arg(qRound(area.width)).arg(qRound(area.x)).arg(qRound(area.y)));
    return true;
  });
  d.add("object clicked", [] {
    auto o = onlyObject();
    if (gestureRunning || Driver::dialog() || !o)
      return false;
    const int x = Component::EditComponent::Get()->xOf(o->startFrame) + 5;
    gesture([x] { Driver::click(Driver::mainWindow(), objectAreaPoint(x, 12)); });
    return true;
  });
  d.add("Size in view", [] {
    auto* window = Component::SettingComponent::getPointer();
    if (gestureRunning || !window || !sizeRow())
      return false;
    const Window::Rect r = sizeRow()->startSlider->button->full;
    const Window::Rect& area = window->clientRect;
    if (r.y >= area.y && r.y + r.height <= area.y + area.height)
      return true;
    // Aims to put the row a third of the way down the window. With the window at y 100, 300 high,
    // the row at 700 and no scrolling yet, this asks for 0 + 600 - 100 = 500, which brings the row
    // to 200. The step then returns false, so the new position is checked on the next try.
    window->scrollTo(window->scrollOffset + (r.y - area.y) - area.height / 3);
    return false;
  });
  d.add("Size typed", [] {
    // Read only now, since the scrolling of the step before has moved the row; that step also made
    // sure the row exists.
    const Window::Rect r = sizeRow()->startSlider->button->full;
    Window::ProgramWindow* w = sizeRow()->startSlider->button->window;
    const QPoint p = windowPoint(w, r.x + 10, r.y + r.height / 2);
    gesture([w, p] {
      Driver::click(w, p);
      // Selects the old number, so that the typed one replaces it instead of being added to it.
      QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(w, QStringLiteral("200"));
      QTest::keyClick(w, Qt::Key_Return);
    });
    return true;
  });
  d.add("preview follows Size", [&d] {
    const OrangeArea area = previewOrange();
    // The value can change before the preview is drawn again, so both are tested. Doubling Size
    // should double the width; 1.8 leaves room for soft edges and rounding, so 100 has to become
    // at least 180.
    if (gestureRunning || sizeValue() != 200.0 || area.width < plain * 1.8)
      return false;
    sized = area.width;
    d.report(QStringLiteral("Size 200: %1 wide, was %2").arg(qRound(area.width)).arg(qRound(plain)));
    return true;
  });
  d.add("sound dropped", [sound] {
    if (gestureRunning || Driver::dialog())
      return false;
    const auto* timeline = Component::EditComponent::Get();
    const QPoint p = objectAreaPoint(timeline->xOf(0) + 3, timeline->yOf(1) + timeline->layerHeight / 2);
    gesture([p, sound] { Driver::dropFiles(Driver::mainWindow(), p, {sound}); });
    return true;
  });
  d.add("sound placed", [&d] {
    Edit::Scene* s = currentScene();
    if (gestureRunning || Driver::dialog() || !s || s->getLayerEntry(1).objects.empty())
      return false;
    const auto& o = s->getLayerEntry(1).objects.front();
    d.report(QStringLiteral("sound placed %1 frames %2..%3")
                 .arg(o->chain.empty() ? QStringLiteral("?") : QString::fromStdWString(o->chain.front()->displayName))
                 .arg(o->startFrame)
                 .arg(o->endFrame));
    return true;
  });
  d.add("played", [] {
    if (gestureRunning || Driver::dialog() || !currentScene())
      return false;
    // Taken before the button is pressed, as the cursor may move once playing starts.
    playedFrom = currentScene()->cursorFrame;
    gesture([] { clickPlay(); });
    return true;
  });
  d.add("playing frame shows the sound's square", [&d] {
    // A frame some way after the start, its square grown by the tone's level (half again).
    int frame = -1;
    const double width = presentedOrange(frame);
    // From frame 0 the first frame accepted is 4. The limit of 1.3 lies between the silent square
    // and the one half again as wide: with 200 before, 260 is enough and an unchanged 200 is not.
    if (gestureRunning || !playing() || frame <= playedFrom + 3 || width < sized * 1.3)
      return false;
    d.report(QStringLiteral("playing frame %1: %2 wide").arg(frame).arg(qRound(width)));
    // The same button stops the playing; the next step waits for that.
    gesture([] { clickPlay(); });
    return true;
  });
  d.add("stopped", [&d] {
    if (gestureRunning || playing())
      return false;
    // Read after the stop, so that messages logged during playing are included. Trouble is written
    // to the report and does not hold up the step.
    const QString trouble = scriptTrouble();
    d.report(trouble.isEmpty() ? QStringLiteral("no script error logged") : QStringLiteral("logged: ") + trouble);
    return true;
  });
  addSaveAsSteps(d, dir + "/polygon.tvp2");
  addQuitSteps(d);
}

} // namespace E2E
