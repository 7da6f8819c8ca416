// The preview panel in the running program: the frame at the cursor on the screen, and a drag of
// an object's handle that moves the object in the project and in the next frame.
#include <gtest/gtest.h>

#include <QImage>

#include "../Startup/StartupFixture.h"
#include "../Window/WindowTestSupport.h"
#include "Component/Preview/PlayerNavigateControl.h"
#include "Component/Preview/PreviewControl.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Component/Preview/PreviewVideoControl.h"
#include "Component/Preview/VolulmeButtonControl.h"
#include "Component/Preview/ZoomButtonControl.h"
#include "Component/Timeline/EditComponent.h"
#include "Control/ButtonControl.h"
#include "Control/ScrollBarControl.h"
#include "Control/TrackBarControl.h"
#include "Dialog/AnswerSeam.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectService.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Output/OutputEffects.h"
#include "Event/EventService.h"
#include "EventLoop.h"
#include "LogCapture.h"
#include "Media/Audio/XAudio2Service.h"
#include "MediaTestSupport.h"
#include "Render/MoviePlayer.h"
#include "Render/RenderService.h"
#include "Render/RenderVideoWorker.h"
#include "Resource/TextFormat.h"
#include "Setting/SettingService.h"
#include "Undo/UndoService.h"
#include "Window/PopupMenu.h"
#include "Window/Style.h"
#include "Window/ToolTips.h"
#include "Window/WindowMenuManager.h"
#include "Window/WindowService.h"

#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <array>
#include <fstream>

namespace {

class PreviewApp : public StartupFixture {
protected:
  // Runs the check inside the program's message loop.
  void run(const std::function<void()>& check)
  {
    Startup::Application::setMessageLoop(check);
    Dialog::AnswerSeam seam;
    answers_ = &seam;
    Startup::Application app({L"tavrin2"});
    EXPECT_EQ(app.run(), 0);
    answers_ = nullptr;
  }

  // A red 200 x 100 picture on layer 0 over frames 0..99, drawn by "標準描画" at x.
  std::shared_ptr<Edit::Object> redPicture(double x)
  {
    QImage still(200, 100, QImage::Format_RGBA8888);
    still.fill(QColor(255, 0, 0, 255));
    const std::filesystem::path file = home_ / "red.png";
    EXPECT_TRUE(still.save(QString::fromStdString(file.string())));
    auto input = Effect::EffectService::Get()->createEffect(L"画像ファイル");
    dynamic_cast<Effect::ImageLoad&>(*input).file.path = System::File::fromNativePath(file.string());
    auto output =
        std::dynamic_pointer_cast<Effect::VideoOutput>(Effect::EffectService::Get()->createEffect(L"標準描画"));
    output->x.setValue(x, 0);
    // the render worker reads the layers meanwhile: the edit holds the project lock
    Edit::UpdateSection section(*Edit::EditService::Get());
    auto object = section.scene->addObject(0, 0, 99);
    object->chain = {input, output};
    section.updateLayers = true;
    return object;
  }

  // The colour on the screen at a point of the frame (pixels from the frame's top-left corner).
  static QColor screen(float frameX, float frameY)
  {
    auto& panel = Component::PreviewEditComponent::getInstance();
    Component::PreviewVideoControl& video = *panel.preview()->video();
    const auto& r = video.view;
    const Edit::Scene& scene = *Edit::EditService::Get()->getCurrentScene();
    const float sx = (r.right - r.left) / float(scene.width), sy = (r.bottom - r.top) / float(scene.height);
    const int x = video.full.x + int(r.left + frameX * sx), y = video.full.y + int(r.top + frameY * sy);
    return Window::WindowService::Get()->backBuffer().pixelColor(x, y);
  }

  // The object's outline (its position handle) among the handles on screen.
  static const Anchor::AnchorItem* outline(const Component::PreviewVideoControl& video,
                                           const std::shared_ptr<Edit::Object>& object)
  {
    for (const Anchor::AnchorItem* item : video.interactive)
      if (item->id == 100000000 && item->object == object)
        return item;
    return nullptr;
  }

  // The entries of the next popup menu as "text", "text-" when greyed, "text*" when checked; the
  // entry with the text to choose is chosen (none: the menu is closed).
  static std::vector<std::wstring> openMenu(const std::function<void()>& open, const std::wstring& choose = {})
  {
    std::vector<std::wstring> entries;
    Window::PopupMenu::chooser = [&](QMenu& menu) {
      int id = 0;
      for (QAction* a : menu.actions()) {
        if (a->isSeparator())
          continue;
        std::wstring entry = a->text().toStdWString();
        if (entry == choose)
          id = a->data().toInt();
        entry += a->isEnabled() ? L"" : L"-";
        entry += a->isChecked() ? L"*" : L"";
        entries.push_back(entry);
      }
      return id;
    };
    open();
    Window::PopupMenu::chooser = nullptr;
    return entries;
  }

  // A right click at a point of the main window.
  static void rightClick(int x, int y)
  {
    QWidget* window = Window::WindowService::Get()->mainWindow;
    WindowTest::move(window, x, y);
    WindowTest::press(window, x, y, Qt::RightButton);
    WindowTest::release(window, x, y, Qt::RightButton);
  }

  // The objects of the current scene as "layer:output@start", in layer order.
  static std::string objects()
  {
    const Edit::Scene& scene = *Edit::EditService::Get()->getCurrentScene();
    std::string out;
    for (int layer = 0; layer < scene.getLayerCount(); ++layer)
      for (const auto& o : scene.getLayerEntry(layer).objects)
        out += (out.empty() ? "" : " ") + std::to_string(layer) + ":" +
               QString::fromStdWString(o->chain.back()->displayName).toStdString() + "@" +
               std::to_string(o->startFrame);
    return out;
  }

  // Until every frame asked for has been shown.
  static bool waitForFrames()
  {
    auto& panel = Component::PreviewEditComponent::getInstance();
    return TestSupport::pumpUntil([&] { return panel.lastShown() == panel.lastRequest(); }, 10000);
  }

  Dialog::AnswerSeam* answers_ = nullptr;
};

} // namespace

TEST_F(PreviewApp, ShowsTheFrameAtTheCursorAndADragMovesTheObject)
{
  run([this] {
    Window::WindowService& windows = *Window::WindowService::Get();
    windows.mainWindow->resize(1200, 900);
    windows.updateLayout();
    auto object = redPicture(-400);
    Edit::EditService& edit = *Edit::EditService::Get();
    auto& panel = Component::PreviewEditComponent::getInstance();
    edit.setFocusObject(object); // a new frame is asked for
    ASSERT_TRUE(waitForFrames());
    panel.procPaint();
    // The picture sits 400 pixels left of the frame's centre (its centre mark on top).
    EXPECT_EQ(screen(600, 520), QColor(255, 0, 0));
    EXPECT_EQ(screen(960, 540), QColor(0, 0, 0));

    // Its outline is a handle; a drag to the right moves the object by the drag in frame pixels.
    Component::PreviewVideoControl& video = *panel.preview()->video();
    const Anchor::AnchorItem* handle = outline(video, object);
    ASSERT_NE(handle, nullptr);
    const auto& r = video.view;
    const float scale = (r.right - r.left) / 1920.0f;
    const int x0 = video.full.x + int(handle->center.first), y0 = video.full.y + int(handle->center.second);
    WindowTest::move(windows.mainWindow, x0, y0);
    WindowTest::drag(windows.mainWindow, x0, y0, x0 + 100, y0, Qt::NoModifier, 5);
    auto& output = dynamic_cast<Effect::VideoOutput&>(*object->chain[1]);
    EXPECT_NEAR(output.x.valueAt(0), -400 + 100 / scale, 1.0);
    EXPECT_NEAR(output.y.valueAt(0), 0, 0.01);
    ASSERT_TRUE(waitForFrames());
    panel.procPaint();
    const float moved = 560 + float(output.x.valueAt(0)) + 400;
    EXPECT_EQ(screen(moved + 40, 520), QColor(255, 0, 0));
    EXPECT_EQ(screen(560 - 80, 520), QColor(0, 0, 0));
    // The drag is one undo step.
    Undo::UndoService::Get()->undo();
    EXPECT_EQ(output.x.valueAt(0), -400);

    // The player bar follows the cursor, and its seek bar moves it.
    Component::PlayerNavigateControl& bar = *panel.player();
    EXPECT_FALSE(bar.button(2).enabled); // no frame before frame 0
    EXPECT_TRUE(bar.button(3).enabled);
    bar.seekBar().requestPosition(99);
    EXPECT_EQ(edit.getCurrentScene()->cursorFrame, 99);
    EXPECT_EQ(bar.seekBar().position, 99);
    EXPECT_TRUE(bar.button(2).enabled);
    EXPECT_FALSE(bar.button(3).enabled); // the last frame
    EXPECT_FALSE(bar.button(5).enabled); // the focused object ends here
    EXPECT_TRUE(bar.button(4).enabled);
    EXPECT_EQ(bar.counter().text, L"00:00:03.30");
    // The wheel over the preview steps the cursor back.
    panel.procMouseWheel(0, 0, 120);
    EXPECT_EQ(edit.getCurrentScene()->cursorFrame, 98);
  });
}

TEST_F(PreviewApp, ContextMenuActsOnTheObjectUnderTheClick)
{
  run([this] {
    Window::WindowService& windows = *Window::WindowService::Get();
    windows.mainWindow->resize(1200, 900);
    windows.updateLayout();
    auto object = redPicture(0);
    Edit::EditService& edit = *Edit::EditService::Get();
    edit.ClickAnchorObjectSelectGroup = 0;
    auto& panel = Component::PreviewEditComponent::getInstance();
    edit.setFocusObject(object);
    ASSERT_TRUE(waitForFrames());
    Component::PreviewVideoControl& video = *panel.preview()->video();
    std::vector<QString> texts;
    Window::PopupMenu::chooser = [&](QMenu& menu) {
      texts.clear();
      for (QAction* a : menu.actions())
        if (!a->isSeparator())
          texts.push_back(a->text());
      return 0;
    };
    // Beside the picture: nothing is selected, the menu starts with paste.
    panel.procContextMenu(video.visible.x - panel.clientRect.x + 5, video.visible.y - panel.clientRect.y + 5);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], QString::fromStdWString(L"貼り付け"));
    EXPECT_TRUE(edit.getCurrentScene()->selection.empty());
    // On the picture, below its centre mark (the picture is small on screen with every panel in
    // the window): it is selected first, and the edit and section commands are offered.
    const Anchor::AnchorItem* picture = outline(video, object);
    ASSERT_NE(picture, nullptr);
    float bottom = picture->center.second;
    for (const auto& p : picture->pixelPoints)
      bottom = std::max(bottom, p.second);
    const int px = video.full.x + int(picture->center.first);
    const int py = video.full.y + int((picture->center.second + bottom) / 2);
    WindowTest::move(windows.mainWindow, px, py);
    WindowTest::press(windows.mainWindow, px, py, Qt::RightButton);
    WindowTest::release(windows.mainWindow, px, py, Qt::RightButton);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], QString::fromStdWString(L"切り取り"));
    EXPECT_NE(std::find(texts.begin(), texts.end(), QString::fromStdWString(L"中間点を追加")), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), QString::fromStdWString(L"オプション")), texts.end());
    Window::PopupMenu::chooser = nullptr;
    // Hiding the level meter gives its strip to the image view.
    const int wide = video.full.width;
    panel.setVisibleLevelMeter(false);
    EXPECT_FALSE(panel.levelMeter()->hitTestable);
    EXPECT_EQ(panel.preview()->full.width, panel.clientRect.width);
    EXPECT_GT(video.full.width, wide);
    panel.setVisibleLevelMeter(true);
  });
}

TEST_F(PreviewApp, AZoomListThatDoesNotReadIsShownAndTheProgramGoesOn)
{
  {
    std::ofstream conf(appData() / "system.conf", std::ios::binary);
    conf << "[Config]\r\nPreviewZoom=0,x5,100\r\n";
  }
  const std::wstring error = L"ini file parameter invalid format(int).\n\n[Note]\nfile=" + appDataFile("system.conf") +
                             L"(line 2) section=Config key=PreviewZoom\n\n[Place]\nSystem::IniFile::VALUE::toInt()";
  run([&] {
    Window::WindowService& windows = *Window::WindowService::Get();
    windows.mainWindow->resize(1200, 900);
    windows.updateLayout();
    // Start-up went on: the error is shown, the view menu keeps its zoom steps without the list.
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return !answers_->calls().empty(); }, 2000));
    EXPECT_EQ(answers_->calls()[0].text, error);
    std::vector<std::wstring> entries;
    for (QAction* a : windows.menu->menus[Window::WindowMenuManager::View]->menu->actions())
      if (a->menu() && a->text() == QString::fromStdWString(L"プレビュー編集の拡大表示"))
        for (QAction* zoom : a->menu()->actions())
          entries.push_back(zoom->text().section('\t', 0, 0).toStdWString());
    EXPECT_EQ(entries, (std::vector<std::wstring>{L"", L"ズームイン", L"ズームアウト"}));
    // The preview's context menu, which holds the list too, is not opened: the error is shown again.
    answers_->clear();
    Component::PreviewVideoControl& video = *Component::PreviewEditComponent::getInstance().preview()->video();
    EXPECT_TRUE(openMenu([&] { rightClick(video.full.x + 5, video.full.y + 5); }).empty());
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return !answers_->calls().empty(); }, 2000));
    EXPECT_EQ(answers_->calls()[0].text, error);
  });
}

TEST_F(PreviewApp, PlayerBarVolumeAndMenu)
{
  run([this] {
    Window::WindowService& windows = *Window::WindowService::Get();
    windows.mainWindow->resize(1200, 900);
    windows.updateLayout();
    redPicture(0);
    Media::XAudio2Service& audio = Media::XAudio2Service::require();
    audio.createPlayer(48000); // a device, which takes the volume at once
    Render::MoviePlayer& player = *Render::RenderService::Get()->getPlayer();
    Component::PlayerNavigateControl& bar = *Component::PreviewEditComponent::getInstance().player();

    // The volume button: two pixels up add one, clamped to 0..100, shown beside the button.
    Component::VolulmeButtonControl& volume = bar.volumeButton();
    player.Volume = 35;
    const int x = volume.full.x + volume.full.width / 2, y = volume.full.y + volume.full.height / 2;
    WindowTest::move(windows.mainWindow, x, y);
    WindowTest::press(windows.mainWindow, x, y);
    WindowTest::move(windows.mainWindow, x, y - 10, Qt::LeftButton);
    EXPECT_EQ(player.Volume, 40);
    EXPECT_FLOAT_EQ(audio.getVolume(), 0.4f);
    EXPECT_EQ(Window::ToolTips::text(), L"40%");
    WindowTest::move(windows.mainWindow, x, y + 200, Qt::LeftButton);
    WindowTest::release(windows.mainWindow, x, y + 200);
    EXPECT_EQ(player.Volume, 0);
    EXPECT_EQ(audio.getVolume(), 0.0f);
    EXPECT_FALSE(Window::ToolTips::shown());
    // Its menu: steps of ten, none checked at 35; choosing 50 % sets the volume and the output.
    player.Volume = 35;
    const std::vector<std::wstring> steps = {L"0%",  L"10%", L"20%", L"30%", L"40%", L"50%",
                                             L"60%", L"70%", L"80%", L"90%", L"100%"};
    EXPECT_EQ(openMenu([&] { rightClick(x, y); }, L"50%"), steps);
    EXPECT_EQ(player.Volume, 50);
    EXPECT_FLOAT_EQ(audio.getVolume(), 0.5f);
    EXPECT_EQ(openMenu([&] { rightClick(x, y); })[5], L"50%*");

    // The player menu: stopped, without a frame range.
    Edit::Scene& scene = *Edit::EditService::Get()->getCurrentScene();
    Edit::EditService::Get()->setCursorFrame(10);
    const int bx = bar.full.x + 2, by = bar.full.y + bar.full.height / 2; // the bar's margin
    EXPECT_EQ(openMenu([&] { rightClick(bx, by); }),
              (std::vector<std::wstring>{L"再生", L"一時停止-", L"停止-", L"再生バッファの最大まで取得して再生",
                                         L"指定時間に移動", L"フレーム範囲選択を解除-"}));
    // Clearing a frame range unsets both ends and tells the listeners.
    std::vector<std::pair<int, int>> ranges;
    Event::EventService::Get()->selectRange.add(&ranges, [&](int s, int e) { ranges.emplace_back(s, e); });
    scene.selectFirstFrame = 2;
    scene.selectLastFrame = 5;
    openMenu([&] { rightClick(bx, by); }, L"フレーム範囲選択を解除");
    EXPECT_EQ(scene.selectFirstFrame, -1);
    EXPECT_EQ(scene.selectLastFrame, -1);
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{-1, -1}}));
    Event::EventService::Get()->selectRange.remove(&ranges);
    // Play, then the menu while playing, then stop: the cursor is back where playback started.
    openMenu([&] { rightClick(bx, by); }, L"再生");
    ASSERT_TRUE(player.isPlaying());
    EXPECT_EQ(openMenu([&] { rightClick(bx, by); }, L"停止"),
              (std::vector<std::wstring>{L"再生-", L"一時停止", L"停止", L"再生バッファの最大まで取得して再生-",
                                         L"指定時間に移動", L"フレーム範囲選択を解除-"}));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(scene.cursorFrame, 10);
  });
}

TEST_F(PreviewApp, DroppedFilesBecomeObjectsFromTheCursorLayer)
{
  const auto made = MediaTest::ffmpegFiles(
      "-f lavfi -i color=c=red:size=48x32:rate=25 -f lavfi -i sine=frequency=440:sample_rate=22050",
      {{"drop-sound.avi", "-frames:v 3 -t 0.12 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le"}});
  const std::wstring movie = MediaTest::wide(made[0]);
  const std::wstring text = MediaTest::wide(home_ / "notes.dat");
  TestSupport::writeFile(home_ / "notes.dat", "not media");
  run([&] {
    Edit::EditService& edit = *Edit::EditService::Get();
    Edit::Scene& scene = *edit.getCurrentScene();
    auto& panel = Component::PreviewEditComponent::getInstance();
    const auto drop = [&](std::vector<std::wstring> files) {
      Window::DropRecord record;
      record.files = std::move(files);
      return panel.procDrop(0, 0, record);
    };
    const auto format = [&] {
      return std::to_string(scene.width) + "x" + std::to_string(scene.height) + " " + std::to_string(scene.videoRate) +
             "/" + std::to_string(scene.videoScale);
    };
    edit.AdjustSceneByDropFile = 1;
    const std::string own = format();
    // Over the preview a movie offers to become an object; the offer goes with the drag. Asking
    // whether the files are plug-ins to install logs no error on the way.
    TestSupport::LogCapture log;
    Window::DropRecord over;
    over.files = {movie};
    EXPECT_TRUE(panel.procDragOver(0, 0, over));
    EXPECT_EQ(Window::ToolTips::text(), L"レイヤーに追加");
    panel.procDragLeave();
    EXPECT_FALSE(Window::ToolTips::shown());

    // Two files on an empty scene: the scene keeps its format; two consecutive layers.
    EXPECT_TRUE(drop({movie, movie}));
    EXPECT_EQ(objects(), "0:映像再生@0 1:映像再生@0");
    EXPECT_EQ(format(), own);
    EXPECT_TRUE(log.at("ERROR").empty()) << log.at("ERROR").front().text;
    Undo::UndoService::Get()->undo();
    Undo::UndoService::Get()->undo();
    ASSERT_EQ(objects(), "");

    // One movie on the empty scene: the scene takes its format, and its sound is separated.
    Component::EditComponent::Get()->setting.SeparateVideoAudio = 1;
    EXPECT_TRUE(drop({movie}));
    EXPECT_EQ(format(), "48x32 25/1");
    EXPECT_EQ(objects(), "0:標準描画@0 1:音声再生@0");

    // With another movie selected the dropped one's sound is separated; the drop starts on the
    // first free layer at the cursor, and an unsupported file after it ends the drop.
    edit.selectObjectOrGroup(nullptr, scene.getLayerEntry(0).objects[0], false);
    EXPECT_FALSE(drop({movie, text}));
    EXPECT_EQ(objects(), "0:標準描画@0 1:音声再生@0 2:標準描画@0 3:音声再生@0");
    EXPECT_EQ(format(), "48x32 25/1");
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return !answers_->calls().empty(); }, 2000));
    EXPECT_EQ(answers_->calls()[0].text, L"このファイルには対応していません\n\n" + text + L"\nnot supported file.");
  });
}

TEST_F(PreviewApp, LevelMeterLabelsUseTheStyleFont)
{
  run([] {
    Window::WindowService& windows = *Window::WindowService::Get();
    windows.mainWindow->resize(1200, 900);
    windows.updateLayout();
    Component::LevelMeterControl& meter = *Component::PreviewEditComponent::getInstance().levelMeter();
    meter.playing = [] { return true; };
    // The leftmost column of the meter that the labels change.
    const auto labelsLeft = [&] {
      meter.hovered = false;
      meter.procPaint();
      const QImage plain = windows.backBuffer().copy();
      meter.hovered = true;
      meter.procPaint();
      const QImage& labelled = windows.backBuffer();
      meter.hovered = false;
      int left = meter.full.width;
      for (int y = meter.full.y; y < meter.full.y + meter.full.height; ++y)
        for (int x = meter.full.x; x < meter.full.x + meter.full.width; ++x)
          if (plain.pixel(x, y) != labelled.pixel(x, y))
            left = std::min(left, x - meter.full.x);
      return left;
    };
    // Right-aligned one pixel from the edge with a one-pixel outline, as wide as the font makes them.
    std::vector<int> lefts;
    for (const char* size : {"10", "15"}) {
      SCOPED_TRACE(size);
      Setting::SettingService::Get()->styleConf.getOrCreateValue("Font", "LevelMeter").text = size;
      Resource::TextFormatList::shared().reset();
      int widest = 0;
      for (int db = 0; db >= -55; db -= 5)
        widest = std::max(widest, Resource::TextFormatList::shared()[Resource::TextFormatList::LevelMeter].getTextWidth(
                                      std::to_wstring(db)));
      lefts.push_back(labelsLeft());
      EXPECT_GE(lefts.back(), std::max(meter.full.width - widest - 2, 0));
      EXPECT_LE(lefts.back(), meter.full.width - widest + 2);
    }
    EXPECT_LT(lefts[1], lefts[0]);
  });
}

TEST_F(PreviewApp, DisplayMenuZoomsTheMeterAndPlayback)
{
  run([this] {
    Window::WindowService& windows = *Window::WindowService::Get();
    windows.mainWindow->resize(1200, 900);
    windows.updateLayout();
    redPicture(0);
    ASSERT_TRUE(waitForFrames());
    auto& panel = Component::PreviewEditComponent::getInstance();
    QMenu* view = windows.menu->menus[Window::WindowMenuManager::View]->menu;
    // An entry of the menu, or of its sub-menu.
    const auto entry = [&](const wchar_t* sub, const wchar_t* text) -> QAction* {
      QMenu* menu = view;
      for (QAction* a : view->actions())
        if (sub && a->menu() && a->text() == QString::fromStdWString(sub))
          menu = a->menu();
      for (QAction* a : menu->actions())
        if (a->text().section('\t', 0, 0) == QString::fromStdWString(text))
          return a;
      ADD_FAILURE() << QString::fromStdWString(text).toStdString();
      static QAction none;
      return &none;
    };
    const wchar_t* const zoomMenu = L"プレビュー編集の拡大表示";
    entry(zoomMenu, L"50%")->trigger();
    EXPECT_EQ(panel.displayZoom(), 50);
    struct Step {
      int from;
      const wchar_t* entry;
      int to;
    } steps[] = {{3900, L"ズームイン", 4000}, {10, L"ズームアウト", 10}, {200, L"ズームアウト", 180}};
    for (const Step& s : steps) {
      panel.preview()->setZoom(s.from);
      entry(zoomMenu, s.entry)->trigger();
      EXPECT_EQ(panel.displayZoom(), s.to) << s.from;
    }
    panel.preview()->setZoom(0); // fit: the step starts from the fitted zoom
    const int fit = panel.preview()->getFitZoom();
    entry(zoomMenu, L"ズームイン")->trigger();
    EXPECT_EQ(panel.displayZoom(), Component::PreviewControl::scaleZoom(fit, 1.1f));

    // The level meter switch hides the meter and unchecks itself.
    QAction* meter = entry(nullptr, L"音量レベルメーターの表示");
    windows.menu->refresh();
    EXPECT_TRUE(meter->isChecked());
    meter->trigger();
    EXPECT_FALSE(panel.levelMeter()->hitTestable);
    windows.menu->refresh();
    EXPECT_FALSE(meter->isChecked());
    meter->trigger();
    EXPECT_TRUE(panel.levelMeter()->hitTestable);

    // The renderer's switches go through the view commands.
    QAction* grid = entry(nullptr, L"グリッド(XY軸)の表示");
    grid->trigger();
    EXPECT_NE(Render::RenderVideoWorker::read(Render::RenderService::Get()->getVideoWorker().GridXY), 0);
    windows.menu->refresh();
    EXPECT_TRUE(grid->isChecked());
    grid->trigger();

    // Play and stop: the cursor goes back to where playback started.
    Render::MoviePlayer& player = *Render::RenderService::Get()->getPlayer();
    Edit::EditService::Get()->setCursorFrame(20);
    QAction* playStop = entry(L"プレビュー再生", L"プレビュー再生・停止");
    playStop->trigger();
    EXPECT_TRUE(player.isPlaying());
    playStop->trigger();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(Edit::EditService::Get()->getCurrentScene()->cursorFrame, 20);
  });
}

TEST_F(PreviewApp, ScrollBarsFollowEveryZoomStep)
{
  const std::wstring movie =
      MediaTest::wide(MediaTest::ffmpegFiles("-f lavfi -i color=c=red:size=641x361:rate=25,format=bgr24",
                                             {{"scroll-641x361.avi", "-frames:v 3 -c:v rawvideo -pix_fmt bgr24"}})[0]);
  enum class Input { Shown, List, ViewMenu, Key, Drag, Pan, Wheel, Resize };
  struct Step {
    Input input;
    int value; // the zoom chosen, the key's direction, the drag's offset, the wheel's delta or the window's width
  };
  // Each step leaves the area as a full repaint does (no bar shown or missing, no stale strip,
  // no pixel left unpainted), with the bars where the zoomed frame does not fit the area. Notes
  // whether the bars were shown after each step.
  const auto steps = [this](const std::vector<Step>& list, std::vector<bool>& shown) {
    Window::WindowService& windows = *Window::WindowService::Get();
    auto& panel = Component::PreviewEditComponent::getInstance();
    Component::PreviewControl& area = *panel.preview();
    Component::PreviewVideoControl& video = *area.video();
    const Control::ScrollBarControl &hbar = area.horizontalBar(), &vbar = area.verticalBar();
    Component::ZoomButtonControl& button = panel.player()->zoomButton();
    const wchar_t* const zoomMenu = L"プレビュー編集の拡大表示";
    const auto viewEntry = [&](const std::wstring& text) -> QAction* {
      for (QAction* a : windows.menu->menus[Window::WindowMenuManager::View]->menu->actions())
        if (a->menu() && a->text() == QString::fromStdWString(zoomMenu))
          for (QAction* zoom : a->menu()->actions())
            if (zoom->text().section('\t', 0, 0) == QString::fromStdWString(text))
              return zoom;
      ADD_FAILURE() << QString::fromStdWString(text).toStdString();
      static QAction none;
      return &none;
    };
    const int s = Window::Style::scrollBarSize;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Step& step = list[i];
      const int before = area.zoom(), from = before == 0 ? area.getFitZoom() : before;
      const int scrollX = area.scrollX(), scrollY = area.scrollY();
      const int bx = button.full.x + button.full.width / 2, by = button.full.y + button.full.height / 2;
      int zoom = before;
      std::string name;
      switch (step.input) {
      case Input::Shown:
        name = "shown";
        break;
      case Input::List:
        name = "list " + std::to_string(step.value);
        EXPECT_FALSE(openMenu([&] { rightClick(bx, by); }, Component::ZoomButtonControl::zoomText(step.value)).empty());
        zoom = step.value;
        break;
      case Input::ViewMenu:
        name = "view menu " + std::to_string(step.value);
        viewEntry(Component::ZoomButtonControl::zoomText(step.value))->trigger();
        zoom = step.value;
        break;
      case Input::Key:
        name = step.value > 0 ? "key +" : "key -";
        WindowTest::key(windows.mainWindow, step.value > 0 ? Qt::Key_Plus : Qt::Key_Minus, Qt::KeypadModifier,
                        step.value > 0 ? QStringLiteral("+") : QStringLiteral("-"));
        zoom = Component::PreviewControl::scaleZoom(from, step.value > 0 ? 1.1f : 0.9f);
        break;
      case Input::Drag:
        name = "zoom drag " + std::to_string(step.value);
        WindowTest::move(windows.mainWindow, bx, by);
        WindowTest::drag(windows.mainWindow, bx, by, bx, by + step.value);
        zoom = Component::PreviewControl::dragZoom(from, step.value);
        break;
      case Input::Pan:
        name = "pan " + std::to_string(step.value);
        WindowTest::move(windows.mainWindow, bx, by);
        WindowTest::drag(windows.mainWindow, bx, by, bx + step.value, by + step.value, Qt::NoModifier, 4,
                         Qt::RightButton);
        break;
      case Input::Wheel:
        name = "wheel " + std::to_string(step.value);
        WindowTest::wheel(windows.mainWindow, video.full.x + video.full.width / 2, video.full.y + 5, step.value);
        EXPECT_TRUE(waitForFrames());
        break;
      case Input::Resize:
        name = "window " + std::to_string(step.value);
        windows.mainWindow->resize(step.value, step.value * 3 / 4);
        windows.updateLayout();
        break;
      }
      SCOPED_TRACE(std::to_string(i) + ": " + name + " from " + std::to_string(before) + " in " +
                   std::to_string(area.full.width) + "x" + std::to_string(area.full.height));
      ASSERT_EQ(area.zoom(), zoom);
      if (step.input == Input::Wheel) {
        EXPECT_EQ(area.scrollX(), scrollX); // a new frame keeps the place
        EXPECT_EQ(area.scrollY(), scrollY);
      }
      ASSERT_EQ(area.bitmap().width(), 641);
      const Component::PreviewControl::Placement need =
          Component::PreviewControl::placeImage(area.full.width, area.full.height, 641, 361, zoom, 0, 0);
      const bool on = need.scroll;
      shown.push_back(area.scrolling());
      EXPECT_EQ(area.scrolling(), on);
      EXPECT_EQ(hbar.hitTestable, on);
      EXPECT_EQ(vbar.hitTestable, on);
      EXPECT_EQ(video.full.width, area.full.width - (on ? s : 0));
      EXPECT_EQ(video.full.height, area.full.height - (on ? s : 0));
      if (on) {
        EXPECT_EQ(hbar.maximum, need.contentWidth - 1);
        EXPECT_EQ(vbar.maximum, need.contentHeight - 1);
        EXPECT_EQ(hbar.viewStart, area.scrollX());
        EXPECT_EQ(vbar.viewStart, area.scrollY());
        EXPECT_EQ(hbar.viewEnd - hbar.viewStart + 1, std::min(video.full.width, need.contentWidth));
        EXPECT_EQ(vbar.viewEnd - vbar.viewStart + 1, std::min(video.full.height, need.contentHeight));
      }
      const Component::PreviewControl::ImageRect r =
          Component::PreviewControl::placeImage(video.full.width, video.full.height, 641, 361, zoom, area.scrollX(),
                                                area.scrollY())
              .rect;
      EXPECT_EQ((std::array{video.view.left, video.view.top, video.view.right, video.view.bottom}),
                (std::array{r.left, r.top, r.right, r.bottom}));
      // What the step left on screen against a full repaint over a marker colour.
      QImage& back = windows.backBuffer();
      const QRect rect(area.full.x, area.full.y, area.full.width, area.full.height);
      const QImage shown = back.copy(rect);
      const QColor marker(1, 254, 3);
      QPainter(&back).fillRect(rect, marker);
      panel.procPaint();
      const QImage again = back.copy(rect);
      int differing = 0, unpainted = 0;
      for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x) {
          differing += shown.pixel(x, y) != again.pixel(x, y);
          unpainted += again.pixelColor(x, y) == marker;
        }
      EXPECT_EQ(differing, 0);
      EXPECT_EQ(unpainted, 0);
    }
  };
  // A movie dropped on the empty scene gives it its size.
  const auto dropMovie = [&] {
    Edit::EditService::Get()->AdjustSceneByDropFile = 1;
    Window::DropRecord record;
    record.files = {movie};
    EXPECT_TRUE(Component::PreviewEditComponent::getInstance().procDrop(0, 0, record));
    ASSERT_TRUE(waitForFrames());
  };
  run([&] {
    Window::WindowService& windows = *Window::WindowService::Get();
    windows.mainWindow->resize(1200, 900);
    windows.updateLayout();
    dropMovie();
    std::vector<Step> list = {{Input::List, 200}, {Input::List, 0}, {Input::List, 300}, {Input::List, 0}};
    const std::vector<int> zooms = Component::PreviewControl::zoomList();
    // Every entry from fit and back, then up the list and down again, by both menus.
    for (Input input : {Input::List, Input::ViewMenu}) {
      for (int zoom : zooms)
        list.insert(list.end(), {{input, zoom}, {input, 0}});
      for (int zoom : zooms)
        list.push_back({input, zoom});
      for (auto it = zooms.rbegin(); it != zooms.rend(); ++it)
        list.push_back({input, *it});
    }
    // A pan while scrolled, then zooms that keep the point at the centre.
    list.insert(list.end(), {{Input::List, 300},
                             {Input::Pan, -40},
                             {Input::List, 400},
                             {Input::List, 150},
                             {Input::List, 0},
                             {Input::Pan, 30}});
    // The keys up from fit and down past it.
    for (int i = 0; i < 14; ++i)
      list.push_back({Input::Key, 1});
    for (int i = 0; i < 18; ++i)
      list.push_back({Input::Key, -1});
    list.insert(list.end(), {{Input::ViewMenu, 0},
                             {Input::Key, 1},
                             {Input::Key, -1},
                             {Input::ViewMenu, 0},
                             {Input::Key, -1},
                             {Input::Key, 1}});
    // The zoom button's drag from fit, up and down.
    list.insert(list.end(), {{Input::List, 0},
                             {Input::Drag, -300},
                             {Input::Drag, 300},
                             {Input::Drag, -150},
                             {Input::List, 0},
                             {Input::Drag, 200}});
    // A window that grows or shrinks around the zoomed frame.
    list.insert(list.end(), {{Input::List, 100},
                             {Input::Resize, 900},
                             {Input::Resize, 1200},
                             {Input::Resize, 900},
                             {Input::List, 0},
                             {Input::Resize, 1200}});
    // A new frame at each mode.
    list.insert(list.end(),
                {{Input::List, 300}, {Input::Wheel, -120}, {Input::List, 0}, {Input::Wheel, 120}, {Input::List, 200}});
    std::vector<bool> shown;
    steps(list, shown);
    shown.resize(4);
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false}));
  });
  // After a restart at 200 % the first frame shows the bars.
  run([&] {
    Window::WindowService& windows = *Window::WindowService::Get();
    windows.mainWindow->resize(1200, 900);
    windows.updateLayout();
    ASSERT_EQ(Component::PreviewEditComponent::getInstance().displayZoom(), 200);
    dropMovie();
    std::vector<bool> shown;
    steps({{Input::Shown, 0}, {Input::Wheel, -120}, {Input::List, 0}, {Input::List, 300}, {Input::List, 0}}, shown);
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false, true, false}));
  });
}
