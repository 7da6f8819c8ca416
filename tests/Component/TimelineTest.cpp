// The timeline panel on the offscreen main window, driven by synthesized Qt input.
#include <gtest/gtest.h>

#include "Component/Timeline/EditLayerHeaderControl.h"
#include "Component/Timeline/TimeGaugeControl.h"
#include "Control/ZoomGaugeControl.h"
#include "Dialog/AnswerSeam.h"
#include "Effect/Input/MediaInputs.h"
#include "EventLoop.h"
#include "LogCapture.h"
#include "TestSupport.h"
#include "TimelineSupport.h"
#include "Undo/UndoService.h"
#include "Window/StyleBrushList.h"

using Brushes = Window::StyleBrushList;
using Component::EditLayerObjectControl;
using TimelineTest::Fixture;

TEST(Timeline, HitPartsOfEdgesAndMidPoints)
{
  Fixture f;
  // zoom 10000: one pixel per frame
  auto narrow = f.add(0, 100, 111);    // 12 pixels
  auto wide = f.add(1, 100, 115);      // 16 pixels
  auto mid = f.add(2, 100, 1099, {3}); // mid-point 3 pixels from the left edge
  f.refresh();
  struct Case {
    const std::shared_ptr<Edit::Object>* object;
    int x;
    EditLayerObjectControl::HitPart part;
    int midPoint;
  };
  const Case cases[] = {
      {&narrow, 105, EditLayerObjectControl::LeftEdge, -1},  // g = 5 < h = 7
      {&narrow, 107, EditLayerObjectControl::RightEdge, -1}, // g = 7 > h = 5
      {&wide, 108, EditLayerObjectControl::RightEdge, -1},   // the middle: g = h = 8
      {&wide, 100, EditLayerObjectControl::LeftEdge, -1},
      {&mid, 102, EditLayerObjectControl::MidPoint, 1}, // 2 from the edge, 1 from the mid-point
      {&mid, 100, EditLayerObjectControl::LeftEdge, -1},
      {&mid, 600, EditLayerObjectControl::Body, -1},
  };
  for (const Case& c : cases) {
    const auto hit = f.area->hitPart(**c.object, c.x);
    EXPECT_EQ(hit.part, c.part) << c.x;
    EXPECT_EQ(hit.midPoint, c.midPoint) << c.x;
  }
  // a locked layer only has bodies
  f.scene().ensureLayer(0).settings()->lock = true;
  EXPECT_EQ(f.area->hitPart(*narrow, 105).part, EditLayerObjectControl::Body);
  // hit tests reach 8 pixels past an object, not 9
  EXPECT_EQ(f.area->hitTest(119, f.rowY(0)), narrow);
  EXPECT_EQ(f.area->hitTest(121, f.rowY(0)), nullptr);
}

TEST(Timeline, LayerHeightStepsThroughTheMenu)
{
  Fixture f;
  Setting::SettingService& settings = *Setting::SettingService::Get();
  settings.styleConf.getOrCreateValue("Layout", "LayerHeightMenu0").text = "小,20";
  settings.styleConf.getOrCreateValue("Layout", "LayerHeightMenu1").text = "中,40";
  settings.styleConf.getOrCreateValue("Layout", "LayerHeightMenu2").text = "大,60";
  settings.styleConf.getOrCreateValue("Layout", "LayerHeightMenu3").text = "bad";
  settings.styleConf.getOrCreateValue("Layout", "LayerHeightMenu4").text = "never,80";
  f.timeline->loadLayerHeightMenu();
  ASSERT_EQ(f.timeline->layerHeightMenu.size(), 3u);
  struct Case {
    int from, steps, to;
  };
  const Case cases[] = {{40, 1, 60}, {30, 1, 40}, {30, -1, 20}, {40, 5, 60}, {20, -3, 20}};
  for (const Case& c : cases) {
    f.timeline->layerHeight = c.from;
    f.timeline->stepLayerHeight(c.steps);
    EXPECT_EQ(f.timeline->layerHeight, c.to) << c.from << " " << c.steps;
  }
  f.timeline->setLayerHeight(100);
  EXPECT_EQ(f.timeline->layerHeight, 60);
  for (int i = 0; i < 5; ++i)
    settings.styleConf.getOrCreateValue("Layout", "LayerHeightMenu" + std::to_string(i)).text.clear();
}

TEST(Timeline, ScrollRangesFollowTheSceneAndStopAtTheLastLayer)
{
  Fixture f;
  // a scene ending at frame 0 in a window about 880 frames wide cannot scroll
  f.refresh();
  const int visible = f.timeline->visibleFrames;
  EXPECT_EQ(f.timeline->frameRange, visible);
  f.timeline->scrollTo(0, 500);
  EXPECT_EQ(f.scene().displayFrame, 0);
  // layers: the range never passes layer 9999
  f.add(9999, 0, 10);
  f.refresh();
  EXPECT_EQ(f.timeline->layerRange, Component::EditComponent::kLayerRangeLimit);
  f.timeline->scrollTo(20000, 0);
  EXPECT_EQ(f.scene().displayLayer, Component::EditComponent::kLayerRangeLimit - f.timeline->visibleLayers);
  // zoom with the frame under the mouse kept in place
  f.add(0, 0, 100000);
  f.refresh();
  f.timeline->scrollTo(0, 1000);
  const int x = f.timeline->xOf(1300);
  f.timeline->setZoom(Edit::FrameZoom(5000), 1300, false);
  EXPECT_EQ(f.timeline->xOf(1300), x);
  EXPECT_EQ(f.timeline->zoomGauge->value.value(), 5000);
}

TEST(Timeline, DraggingOneHundredSelectedObjectsIsOneUndoStep)
{
  Fixture f;
  std::vector<std::shared_ptr<Edit::Object>> objects;
  for (int i = 0; i < 100; ++i)
    objects.push_back(f.add(i % 10, (i / 10) * 30, (i / 10) * 30 + 19));
  f.refresh();
  for (auto& o : objects)
    f.edit->selectObject(o, false);
  Undo::UndoService& undo = *Undo::UndoService::Get();
  const bool couldUndo = undo.canUndo();
  // a still press on a body adds no undo step and moves nothing
  f.later();
  f.press(f.timeline->xOf(5), f.rowY(0), Qt::ControlModifier);
  f.release(f.timeline->xOf(5), f.rowY(0), Qt::ControlModifier);
  EXPECT_EQ(undo.canUndo(), couldUndo);
  EXPECT_EQ(objects[0]->startFrame, 0);
  // Ctrl keeps the selection; drag the first object 40 frames right
  for (auto& o : objects)
    f.edit->selectObject(o, false);
  f.edit->LayerObjectMoveSnap = 0;
  f.drag(f.timeline->xOf(5), f.rowY(0), f.timeline->xOf(45), f.rowY(0), Qt::ControlModifier);
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(objects[i]->startFrame, (i / 10) * 30 + 40) << i;
  ASSERT_TRUE(undo.canUndo());
  undo.undo();
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(objects[i]->startFrame, (i / 10) * 30) << i;
    EXPECT_EQ(objects[i]->layerIndex, i % 10) << i;
  }
  EXPECT_EQ(undo.canUndo(), couldUndo);
}

TEST(Timeline, MovesSnapAtEightPixelsNotNine)
{
  for (const int gap : {8, 9}) {
    Fixture f;
    f.add(0, 200, 299);
    auto moving = f.add(1, 0, 99);
    f.refresh();
    f.edit->LayerObjectMoveSnap = 1;
    // drag so that the end (frame 100) comes `gap` frames before the other's start (200)
    const int target = 200 - gap - 100;
    f.drag(f.timeline->xOf(50), f.rowY(1), f.timeline->xOf(50 + target), f.rowY(1));
    EXPECT_EQ(moving->startFrame, gap == 8 ? 100 : target) << gap;
  }
}

TEST(Timeline, MoveOntoAnotherObjectLandsBeforeOrAfterIt)
{
  Fixture f;
  auto obstacle = f.add(0, 100, 199);
  auto moving = f.add(1, 0, 49);
  f.refresh();
  f.edit->LayerObjectMoveSnap = 0;
  // onto the obstacle's second half: after it is nearer
  f.drag(f.timeline->xOf(10), f.rowY(1), f.timeline->xOf(10 + 160), f.rowY(0));
  EXPECT_EQ(moving->layerIndex, 0);
  EXPECT_EQ(moving->startFrame, 200);
  EXPECT_EQ(obstacle->startFrame, 100);
}

TEST(Timeline, AnObjectDraggedAboveTheTopRowStaysThereAndFollowsThePointerBack)
{
  Fixture f;
  auto moving = f.add(3, 0, 49);
  f.refresh();
  f.edit->LayerObjectMoveSnap = 0;
  const int x = f.timeline->xOf(10), lh = f.timeline->layerHeight;
  f.later();
  f.press(x, f.rowY(3));
  // up row by row, then on above the area, one row and more per step
  const struct {
    int y, layer;
  } steps[] = {{f.rowY(2), 2}, {f.rowY(1), 1}, {f.rowY(0), 0}, {-5, 0},        {-lh - 5, 0},
               {-3 * lh, 0},   {-6 * lh, 0},   {f.rowY(0), 0}, {f.rowY(1), 1}, {f.rowY(2), 2},
               {-2 * lh, 0},   {f.rowY(0), 0}, {f.rowY(4), 4}};
  for (const auto& step : steps) {
    f.moveTo(x, step.y);
    EXPECT_EQ(moving->layerIndex, step.layer) << step.y;
  }
  f.release(x, f.rowY(4));
  EXPECT_EQ(moving->layerIndex, 4);
  EXPECT_EQ(moving->startFrame, 0);
  EXPECT_EQ(f.scene().displayLayer, 0);
}

TEST(Timeline, EdgeDragsStopAtMidPointsAndNeighbours)
{
  Fixture f;
  f.add(0, 0, 49);
  auto o = f.add(0, 100, 199, {10});
  f.refresh();
  f.edit->LayerObjectMoveSnap = 0;
  // shrink the left edge past the mid-point at start + 10: stops at start + 9
  f.drag(f.timeline->xOf(101), f.rowY(0), f.timeline->xOf(150), f.rowY(0));
  EXPECT_EQ(o->startFrame, 109);
  ASSERT_EQ(o->sections.size(), 1u);
  EXPECT_EQ(o->startFrame + o->sections[0], 110); // the mid-point keeps its frame
  // grow it to the left: stops after the previous object
  f.drag(f.timeline->xOf(109), f.rowY(0), f.timeline->xOf(10), f.rowY(0));
  EXPECT_EQ(o->startFrame, 50);
  // shrink the right edge: stops one frame after the last mid-point
  f.drag(f.timeline->xOf(199), f.rowY(0), f.timeline->xOf(60), f.rowY(0));
  EXPECT_EQ(o->endFrame, 111);
}

TEST(Timeline, CtrlReleasedDuringADragKeepsTheDrag)
{
  Fixture f;
  auto a = f.add(0, 0, 49);
  auto b = f.add(1, 0, 49);
  f.refresh();
  f.edit->LayerObjectMoveSnap = 0;
  f.edit->selectObject(b, false);
  Undo::UndoService& undo = *Undo::UndoService::Get();
  f.later();
  f.press(f.timeline->xOf(10), f.rowY(0), Qt::ControlModifier);
  f.moveTo(f.timeline->xOf(30), f.rowY(0), Qt::ControlModifier);
  // Ctrl goes up mid-drag: the key release reaches the key-hold owner
  WindowTest::key(f.win(), Qt::Key_Control, Qt::NoModifier);
  f.moveTo(f.timeline->xOf(70), f.rowY(0));
  f.release(f.timeline->xOf(70), f.rowY(0));
  EXPECT_EQ(a->startFrame, 60);
  EXPECT_EQ(b->startFrame, 60); // the objects of the press moved together to the end
  EXPECT_TRUE(f.scene().selection.empty());
  ASSERT_TRUE(undo.canUndo());
  undo.undo();
  EXPECT_EQ(a->startFrame, 0);
  EXPECT_EQ(b->startFrame, 0);
}

TEST(Timeline, PaintsObjectsSelectionAndOnePixelObjects)
{
  Fixture f;
  auto plain = f.add(0, 100, 199);
  auto chosen = f.add(1, 100, 199);
  f.scene().cursorLayer = 5;
  f.refresh();
  f.edit->selectObject(chosen, true);
  f.timeline->procPaint();
  const int y0 = f.rowY(0, 15), y1 = f.rowY(1, 15);
  const QColor first = Window::Style::colorList("ObjectVideo").front();
  const QColor selected = f.colour(Brushes::ObjectVideoSelect);
  // the gradient starts at the list's first colour; the selected body is solid
  EXPECT_LE(std::abs(f.pixel(f.timeline->xOf(100), y0).red() - first.red()), 2);
  EXPECT_EQ(f.pixel(f.timeline->xOf(150), y1), selected);
  // the 6-pixel strip above a body is the row's; after the scene's end the row is greyed
  EXPECT_EQ(f.pixel(f.timeline->xOf(150), f.rowY(0, 3)), f.colour(Brushes::Layer));
  EXPECT_EQ(f.pixel(f.timeline->xOf(250), y0), f.colour(Brushes::LayerDisable));
}

TEST(Timeline, OnePixelObjectsPushTheNextOneRight)
{
  // at zoom 20 (500 frames a pixel) an object of 10 frames is drawn one pixel wide and the next
  // object starts after it instead of drawing over it
  Fixture g;
  g.add(0, 0, 9);
  auto next = g.add(0, 10, 1499);
  g.scene().zoom = 20;
  g.scene().cursorLayer = 5;
  g.scene().cursorFrame = 1499;
  g.refresh();
  g.edit->selectObject(next, true);
  g.timeline->procPaint();
  const int y = g.rowY(0, 15);
  const auto stops = Window::Style::colorList("ObjectVideo");
  const int red = g.pixel(0, y).red(); // the first object's gradient, not the next object's colour
  EXPECT_GE(red, std::min(stops.front().red(), stops.back().red()));
  EXPECT_LE(red, std::max(stops.front().red(), stops.back().red()));
  EXPECT_EQ(g.pixel(1, y), g.colour(Brushes::ObjectVideoSelect));
  EXPECT_EQ(g.pixel(2, y), g.colour(Brushes::ObjectVideoSelect));
  EXPECT_EQ(g.pixel(4, y), g.colour(Brushes::LayerDisable)); // after the scene's end
}

TEST(Timeline, DroppedFilesGoOnePerLayerFromTheDropPoint)
{
  TimelineTest::MediaFixture f;
  const auto files = MediaTest::ffmpegFiles("-f lavfi -i color=c=blue:size=32x16",
                                            {{"drop-a.png", "-frames:v 1"}, {"drop-b.png", "-frames:v 1"}});
  const std::wstring a = MediaTest::wide(files[0]), b = MediaTest::wide(files[1]);
  f.add(9999, 0, 10);
  f.refresh();
  auto objectsOn = [&](int layer) { return f.scene().getLayerEntry(layer).objects.size(); };
  auto dropAt = [&](int frame, int layer, const std::vector<std::wstring>& list) {
    return WindowTest::drop(f.win(), f.wx(f.timeline->xOf(frame)), f.wy(f.rowY(layer)), list);
  };
  ASSERT_TRUE(dropAt(300, 2, {a, b}));
  for (int layer : {2, 3}) {
    ASSERT_EQ(objectsOn(layer), 1u) << layer;
    EXPECT_EQ(f.scene().getLayerEntry(layer).objects[0]->startFrame, 300) << layer;
  }
  EXPECT_EQ(objectsOn(4), 0u);
  // at the last layer the second file has no layer: it is refused, nothing is thrown
  f.timeline->scrollTo(9999, 0);
  const int last = f.timeline->layerAt(f.rowY(9999));
  ASSERT_EQ(last, 9999);
  EXPECT_FALSE(dropAt(300, 9999, {a, b}));
  EXPECT_EQ(objectsOn(9999), 2u);
}

TEST(Timeline, ADragIsJudgedByTheExtensionAndADamagedFileIsRefusedAtTheDrop)
{
  TimelineTest::MediaFixture f;
  const TestSupport::TempDir dir("tavrin2-drop");
  const std::filesystem::path broken = dir / "broken.avi", unknown = dir / "notes.dat";
  TestSupport::writeFile(broken, "RIFF....AVI damaged");
  TestSupport::writeFile(unknown, "not media");
  const auto sound = MediaTest::ffmpegFiles("-f lavfi -i sine=frequency=440:sample_rate=22050",
                                            {{"drop-tone.wav", "-t 0.2 -c:a pcm_s16le"}});
  f.refresh();
  Dialog::AnswerSeam answers;
  TestSupport::LogCapture log;
  // Every move of a drag asks again: a known extension is taken, an unknown one is not, and
  // nothing is opened for either.
  Window::DropRecord over;
  for (const auto& [file, taken] : {std::pair{broken, true}, std::pair{unknown, false}}) {
    over.files = {MediaTest::wide(file)};
    for (int move = 0; move < 5; ++move)
      EXPECT_EQ(f.area->procDragOver(f.timeline->xOf(10 + move), f.rowY(0), over), taken) << file;
    f.area->procDragLeave();
  }
  EXPECT_TRUE(log.at("ERROR").empty()) << log.at("ERROR").front().text;

  // At the drop the damaged file gets the box with its name and the reader's reason.
  EXPECT_FALSE(WindowTest::drop(f.win(), f.wx(f.timeline->xOf(0)), f.wy(f.rowY(0)), {MediaTest::wide(broken)}));
  EXPECT_TRUE(f.scene().getLayerEntry(0).objects.empty());
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return !answers.calls().empty(); }, 2000));
  EXPECT_EQ(answers.calls()[0].text, L"このファイルには対応していません\n\n" + MediaTest::wide(broken) +
                                         L"\ncan not open file.\nhdrl chunk not found.");

  // A sound file is placed without an error on the way.
  const auto before = log.at("ERROR").size();
  ASSERT_TRUE(WindowTest::drop(f.win(), f.wx(f.timeline->xOf(0)), f.wy(f.rowY(1)), {MediaTest::wide(sound[0])}));
  ASSERT_EQ(f.scene().getLayerEntry(1).objects.size(), 1u);
  EXPECT_EQ(f.scene().getLayerEntry(1).objects[0]->chain[0]->displayName, std::wstring(L"音声ファイル"));
  const auto errors = log.at("ERROR");
  EXPECT_EQ(errors.size(), before) << errors.back().text;
}

TEST(Timeline, ADroppedMovieHasItsOwnSoundSeparatedWhileAnotherIsSelected)
{
  TimelineTest::MediaFixture f;
  const auto made = MediaTest::ffmpegFiles(
      "-f lavfi -i color=c=red:size=48x32:rate=25 -f lavfi -i sine=frequency=440:sample_rate=22050",
      {{"drop-sound.avi", "-frames:v 3 -t 0.12 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le"}});
  const std::wstring movie = MediaTest::wide(made[0]);
  f.refresh();
  const auto outputsOn = [&](int layer) {
    std::string out;
    for (const auto& o : f.scene().getLayerEntry(layer).objects)
      out += QString::fromStdWString(o->chain.back()->displayName).toStdString() + ";";
    return out;
  };
  const auto dropAt = [&](int layer) {
    return WindowTest::drop(f.win(), f.wx(f.timeline->xOf(0)), f.wy(f.rowY(layer)), {movie});
  };
  ASSERT_TRUE(dropAt(0)); // a movie kept whole, then selected
  ASSERT_EQ(outputsOn(0), "映像再生;");
  f.edit->selectObject(f.scene().getLayerEntry(0).objects[0], true);
  f.timeline->setting.SeparateVideoAudio = 1;
  ASSERT_TRUE(dropAt(3));
  EXPECT_EQ(outputsOn(0), "映像再生;"); // the selected movie keeps its sound
  EXPECT_EQ(outputsOn(1), "");
  EXPECT_EQ(outputsOn(3), "標準描画;");
  EXPECT_EQ(outputsOn(4), "音声再生;");
}

TEST(Timeline, AtDisplayScaleOneAndAHalfSizesAndTheRulerScaleButHitReachDoesNot)
{
  struct Case {
    int dpi;
    int layerHeight, gaugeHeight, headerWidth, minorStep;
  };
  // the shipped style: layer height 24, ruler 32, headers 96
  const Case cases[] = {{96, 24, 32, 96, 10}, {144, 36, 48, 144, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    Fixture f;
    if (c.dpi != 96) {
      Setting::SettingService::Get()->applyDpiScaling(c.dpi);
      f.rebuild();
    }
    EXPECT_EQ(f.timeline->layerHeight, c.layerHeight);
    EXPECT_EQ(f.timeline->timeGaugeHeight, c.gaugeHeight);
    EXPECT_EQ(f.timeline->layerHeaderWidth, c.headerWidth);
    EXPECT_EQ(f.area->full.x - f.timeline->clientRect.x, c.headerWidth);
    Component::TimeGaugeControl& ruler = *f.timeline->timeGauge;
    EXPECT_EQ(ruler.minorStep(), c.minorStep);
    f.timeline->procPaint();
    // a tick at every minor step: frame 40 at scale 1, 45 at 1.5
    auto tick = [&](int frame) {
      return f.s.pixel(ruler.full.x + f.timeline->xOf(frame), ruler.full.y + ruler.full.height - 1) ==
             f.colour(Brushes::Border);
    };
    EXPECT_EQ(tick(40), c.minorStep == 10);
    EXPECT_EQ(tick(45), c.minorStep == 15);
    // the hit reach and the snap distance stay 8 pixels
    auto o = f.add(0, 100, 111);
    auto moving = f.add(1, 0, 99);
    f.refresh();
    EXPECT_EQ(f.area->hitTest(119, f.rowY(0)), o);
    EXPECT_EQ(f.area->hitTest(121, f.rowY(0)), nullptr);
    f.edit->LayerObjectMoveSnap = 1;
    for (const int gap : {8, 9}) {
      const int from = moving->startFrame + 50, to = 112 + gap + 50;
      f.drag(f.timeline->xOf(from), f.rowY(1), f.timeline->xOf(to), f.rowY(1));
      EXPECT_EQ(moving->startFrame, gap == 8 ? 112 : 112 + gap) << gap;
    }
  }
}

TEST(Timeline, MovesSnapToTempoLinesWhileTheGridIsShown)
{
  struct Case {
    const char* what;
    int zoom;
    float bpm, offset;
    bool grid;
    int dropStart, expected;
  };
  // 30 frames a second: 120 BPM gives a beat every 15 frames, 100 BPM every 18
  const Case cases[] = {
      {"beat line", 10000, 120, 0, true, 47, 45},
      {"grid hidden", 10000, 120, 0, false, 47, 47},
      {"beats offset by 0.1 s", 10000, 100, 0.1f, true, 40, 39},
      {"beats under 6 px: bars of 4 beats", 2000, 120, 0, true, 75, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.scene().videoRate = 30;
    f.scene().videoScale = 1;
    f.scene().tempoBeatPerMinute = c.bpm;
    f.scene().tempoBeatTime = 4;
    f.scene().tempoOffsetTime = c.offset;
    f.scene().zoom = c.zoom;
    f.timeline->setting.TempoGrid = c.grid;
    f.edit->LayerObjectMoveSnap = 1;
    auto moving = f.add(0, 0, c.zoom == 10000 ? 39 : 199);
    f.add(5, 1000, 1100); // room to the right
    f.refresh();
    const int grab = (moving->endFrame + 1) / 2;
    f.drag(f.timeline->xOf(grab), f.rowY(0), f.timeline->xOf(grab + c.dropStart), f.rowY(0));
    EXPECT_EQ(moving->startFrame, c.expected);
  }
}

TEST(Timeline, ContextMenusActOnTheObjectOrTheEmptyPlace)
{
  Fixture f;
  auto o = f.add(1, 100, 199);
  auto other = f.add(3, 0, 49);
  f.refresh();
  {
    // on a body: the object is selected for the object menu, a mid-point added at the frame
    TimelineTest::Chooser chooser(QString::fromUtf8("中間点を追加"));
    f.rightClick(f.timeline->xOf(150), f.rowY(1));
    EXPECT_TRUE(chooser.entries.contains(QString::fromUtf8("切り取り")));
    ASSERT_TRUE(chooser.enabled);
    EXPECT_EQ(o->sections, std::vector<int>{50});
  }
  {
    // on the mid-point: it can be deleted
    TimelineTest::Chooser chooser(QString::fromUtf8("中間点を削除"));
    f.rightClick(f.timeline->xOf(150), f.rowY(1));
    ASSERT_TRUE(chooser.enabled);
    EXPECT_TRUE(o->sections.empty());
  }
  {
    TimelineTest::Chooser chooser(QString::fromUtf8("削除"));
    f.rightClick(f.timeline->xOf(120), f.rowY(1));
    ASSERT_TRUE(chooser.enabled);
    EXPECT_TRUE(f.scene().getLayerEntry(1).objects.empty());
    Undo::UndoService::Get()->undo();
    EXPECT_EQ(f.scene().getLayerEntry(1).objects.size(), 1u);
  }
  f.edit->clearSelection(true);
  {
    // on an empty place: the cursor goes to its layer; selecting needs Ctrl
    TimelineTest::Chooser chooser(QString::fromUtf8("全てのオブジェクトを選択"));
    f.rightClick(f.timeline->xOf(600), f.rowY(2));
    EXPECT_EQ(f.scene().cursorLayer, 2);
    EXPECT_TRUE(chooser.found);
    EXPECT_FALSE(chooser.enabled);
    EXPECT_TRUE(chooser.entries.contains(QString::fromUtf8("オブジェクトを追加")));
    f.rightClick(f.timeline->xOf(600), f.rowY(2), Qt::ControlModifier);
    ASSERT_TRUE(chooser.enabled);
    EXPECT_EQ(f.scene().selection.objects.size(), 2u);
    EXPECT_TRUE(other->selected);
  }
}

TEST(Timeline, EveryRowShownTakesTheCursorAndAnObjectFromTheMenu)
{
  // an empty scene: only Layer1 was ever used, yet every row shown is a layer
  TimelineTest::MediaFixture f;
  ASSERT_GT(f.timeline->visibleLayers, 6);
  EXPECT_GE(f.scene().getLayerCount(), f.timeline->visibleLayers);
  TimelineTest::Chooser chooser(QString::fromUtf8("動画ファイル"));
  f.rightClick(f.timeline->xOf(100), f.rowY(4));
  ASSERT_TRUE(chooser.enabled);
  EXPECT_EQ(f.scene().cursorLayer, 4);
  ASSERT_EQ(f.scene().getLayerEntry(4).objects.size(), 1u);
  EXPECT_EQ(f.scene().getLayerEntry(4).objects[0]->startFrame, 100);
  EXPECT_TRUE(f.scene().getLayerEntry(0).objects.empty());
}

TEST(Timeline, TrimmingAMovieObjectKeepsItsPicturesInPlace)
{
  TimelineTest::MediaFixture f;
  // three seconds at 30 frames a second
  const auto movie = MediaTest::ffmpegFiles("-f lavfi -i color=c=red:size=32x16:rate=30",
                                            {{"trim-edge.avi", "-frames:v 90 -c:v rawvideo -pix_fmt bgr24"}});
  f.scene().videoRate = 30;
  f.scene().videoScale = 1;
  f.edit->AdjustSceneByDropFile = 0;
  f.edit->LayerObjectMoveSnap = 0;
  f.refresh();
  ASSERT_TRUE(WindowTest::drop(f.win(), f.wx(f.timeline->xOf(0)), f.wy(f.rowY(0)), {MediaTest::wide(movie[0])}));
  ASSERT_EQ(f.scene().getLayerEntry(0).objects.size(), 1u);
  const auto o = f.scene().getLayerEntry(0).objects[0];
  ASSERT_EQ(o->endFrame, 89);
  auto& input = dynamic_cast<Effect::MovieLoad&>(*o->chain.at(0));
  f.edit->clearSelection(true);
  // the start 30 frames later: the media starts one second later
  f.drag(f.timeline->xOf(0), f.rowY(0), f.timeline->xOf(30), f.rowY(0));
  ASSERT_EQ(o->startFrame, 30);
  EXPECT_NEAR(input.playPosition.valueAt(0), 1.0, 1e-6);
  EXPECT_NEAR(input.playPosition.valueAt(1), 3.0, 1e-6);
  // the end 30 frames earlier: the range ends a second earlier
  f.drag(f.timeline->xOf(89), f.rowY(0), f.timeline->xOf(59), f.rowY(0));
  ASSERT_EQ(o->endFrame, 59);
  EXPECT_NEAR(input.playPosition.valueAt(0), 1.0, 1e-6);
  EXPECT_NEAR(input.playPosition.valueAt(1), 2.0, 1e-6);
  // each drag is one undo step: the edge and the play range go back together
  Undo::UndoService& undo = *Undo::UndoService::Get();
  undo.undo();
  EXPECT_EQ(o->startFrame, 30);
  EXPECT_EQ(o->endFrame, 89);
  EXPECT_NEAR(input.playPosition.valueAt(1), 3.0, 1e-6);
  undo.undo();
  EXPECT_EQ(o->startFrame, 0);
  EXPECT_NEAR(input.playPosition.valueAt(0), 0.0, 1e-6);
  undo.redo();
  EXPECT_EQ(o->startFrame, 30);
  EXPECT_NEAR(input.playPosition.valueAt(0), 1.0, 1e-6);
}
