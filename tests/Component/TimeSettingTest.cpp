// The time-curve window and its editor: the curve of each list form, the lists the editor
// writes (into the item's curve list, one undo step per edit), dragging anchors and handles,
// scrubbing the cursor, the window's target and presets.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "Component/TimeSetting/EffectTimeSettingComponent.h"
#include "Component/TimeSetting/EffectTimeSettingControl.h"
#include "Dialog/AnswerSeam.h"
#include "Dialog/DialogSeam.h"
#include "DialogTestSupport.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Effect/Movement/MovementParamsManager.h"
#include "SettingTestSupport.h"
#include "System/FileName.h"
#include "System/Text.h"
#include "TestSupport.h"
#include "Window/StyleBrushList.h"

using namespace SettingTest;
using CurveAnchor = Component::EffectTimeSettingControl::ControlAnchor;
using List = std::vector<double>;

namespace {

struct TimeFixture : Fixture {
  TimeFixture()
  {
    panel = &Component::EffectTimeSettingComponent::createInstance();
    panel->procShow(true);
    s.layout();
    object = add(L"図形", 0, 0, 100);
    x = number(L"X");
    x->setMovement(Effect::EffectService::Get()->findMovement(L"直線移動(時間制御)").movement.get());
    x->setPointCount(2);
    x->setValue(0, 0);
    x->setValue(1000, 1);
  }
  ~TimeFixture() { Component::EffectTimeSettingComponent::destroyInstance(); }
  Effect::EffectItemNumber* number(const wchar_t* name)
  {
    return dynamic_cast<Effect::EffectItemNumber*>(object->chain.at(1)->findItem(name));
  }
  Component::EffectTimeSettingControl& editor() { return *panel->editor; }
  void target()
  {
    edit->setFocusObject(object);
    panel->setTargetItem(object, *x);
  }
  // Window pixels of a curve point.
  int px(double v) { return editor().visible.x + int(std::lround(editor().plotWidth * v)) + 10; }
  int py(double v) { return editor().visible.y + int(std::lround((1 - v) * editor().plotHeight)) + 10; }

  Component::EffectTimeSettingComponent* panel;
  std::shared_ptr<Edit::Object> object;
  Effect::EffectItemNumber* x;
};

} // namespace

TEST(TimeCurve, EachListFormGivesItsCurveAndIsWrittenBack)
{
  TimeFixture f;
  f.target();
  struct Case {
    const char* what;
    List list;
    List written;
    std::vector<std::pair<double, double>> values; // (time, progress)
  };
  const Case cases[] = {
      {"straight", {}, {}, {{0.3, 0.3}, {0.8, 0.8}}},
      {"five numbers load the straight curve", {1, 2, 3, 4, 5}, {}, {{0.3, 0.3}}},
      {"two ends with diagonal handles are straight", {0, 0, 0.3, 0.3, 1, 1, 0.1, 0.1}, {}, {{0.4, 0.4}}},
      {"ease in and out", {0.42, 0, 0.42, 0}, {0.42, 0, 0.42, 0}, {{0.5, 0.5}, {0, 0}, {1, 1}}},
      {"three anchors",
       {0, 0, 0.1, 0, 0.5, 1, 0.1, 0, 1, 0, 0.1, 0},
       {0, 0, 0.1, 0, 0.5, 1, 0.1, 0, 1, 0, 0.1, 0},
       {{0.25, 0.5}, {0.5, 1}, {0.75, 0.5}, {1, 0}}},
  };
  for (const Case& c : cases) {
    f.editor().loadControlAnchors(c.list);
    f.x->curve = c.list;
    EXPECT_EQ(f.editor().getControlPoints(), c.written) << c.what;
    for (const auto& [time, progress] : c.values)
      EXPECT_NEAR(f.editor().getValue(time), progress, 1e-5) << c.what << " at " << time;
    // the editor draws what the movement renders
    for (double e = 0; e <= 1; e += 0.05)
      EXPECT_NEAR(f.editor().getValue(e), f.x->evaluateCurve(e), 1e-6) << c.what << " at " << e;
  }
}

TEST(TimeCurve, EditsGoIntoTheCurveListAndAreOneUndoStepEach)
{
  TimeFixture f;
  auto* y = f.number(L"Y");
  ASSERT_NE(f.x->group, nullptr);
  f.x->group->linked = 1;
  y->setMovement(f.x->movement);
  // the row's icon opens the window on its item
  ASSERT_TRUE(Component::EffectItemNumberControl::openTimeSetting);
  Component::EffectItemNumberControl::openTimeSetting(f.object, *f.x);
  ASSERT_EQ(f.editor().item, f.x);
  EXPECT_EQ(f.panel->title->text->text, L"図形 [X,Y,Z] 直線移動(時間制御)");

  const size_t steps = f.undoSteps();
  const List ease{0.42, 0, 0.42, 0};
  f.editor().setControlPoints(ease);
  EXPECT_EQ(f.x->curve, ease);
  EXPECT_EQ(y->curve, ease); // the linked group moves together
  EXPECT_TRUE(f.x->parameters.empty());
  // the saved text reads back as the same curve
  Effect::ItemList list;
  Effect::EffectItemNumber copy(&list, L"X", 0, -100000, 100000, 0.01);
  copy.fromString(f.x->toString());
  EXPECT_EQ(copy.curve, ease);

  // an anchor added where one is already moves on by the least gap
  f.editor().addControlAnchor(0.5, 0.7);
  f.editor().addControlAnchor(0.5, 0.2);
  ASSERT_EQ(f.editor().anchors.size(), 4u);
  EXPECT_EQ(f.editor().anchors[1], (CurveAnchor{0.5, 0.7, 1.0 / 5, 0}));
  EXPECT_EQ(f.editor().anchors[2], (CurveAnchor{0.5 + 1e-7, 0.2, 1.0 / 6, 0}));
  EXPECT_EQ(f.x->curve.size(), 16u);
  // only middle anchors go
  f.editor().deleteControlAnchor(0);
  f.editor().deleteControlAnchor(3);
  f.editor().deleteControlAnchor(2);
  EXPECT_EQ(f.editor().anchors.size(), 3u);
  EXPECT_EQ(f.undoSteps(), steps + 4);

  // copy and paste onto another item
  Component::EffectTimeSettingControl::copiedList = {};
  const List three = f.x->curve;
  f.editor().copiedList = f.editor().getControlPoints();
  auto* zoom = f.number(L"拡大率");
  zoom->setMovement(f.x->movement);
  f.panel->setTargetItem(f.object, *zoom);
  f.editor().setControlPoints(f.editor().copiedList);
  EXPECT_EQ(zoom->curve, three);

  // undo goes back one edit at a time, and the editor follows
  Undo::UndoService::Get()->undo();
  EXPECT_TRUE(zoom->curve.empty());
  EXPECT_EQ(f.editor().anchors.size(), 2u);
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(f.x->curve.size(), 16u);
  for (int i = 0; i < 2; ++i)
    Undo::UndoService::Get()->undo();
  EXPECT_EQ(f.x->curve, ease);
  Undo::UndoService::Get()->undo();
  EXPECT_TRUE(f.x->curve.empty());
  EXPECT_TRUE(y->curve.empty());
}

TEST(TimeCurve, DraggingAnchorsAndHandlesIsOneStepPerDrag)
{
  TimeFixture f;
  f.target();
  f.editor().setControlPoints({0, 0, 0.1, 0, 0.5, 0.5, 0.1, 0, 1, 1, 0.1, 0});
  QWidget* win = f.win();
  const size_t steps = f.undoSteps();

  // the middle anchor stops just before its neighbour, and the list follows every move
  WindowTest::move(win, f.px(0.5), f.py(0.5));
  ASSERT_EQ(f.editor().hoverPart, Component::EffectTimeSettingControl::kMiddleAnchor);
  WindowTest::press(win, f.px(0.5), f.py(0.5));
  WindowTest::move(win, f.px(0.7), f.py(0.6), Qt::LeftButton);
  EXPECT_EQ(f.x->curve.size(), 12u);
  EXPECT_NEAR(f.x->curve[4], 0.7, 0.01);
  WindowTest::move(win, f.px(1.5), f.py(0.6), Qt::LeftButton);
  WindowTest::release(win, f.px(1.5), f.py(0.6));
  EXPECT_EQ(f.editor().anchors[1].x, 1 - 1e-7);
  EXPECT_EQ(f.x->curve[4], 1 - 1e-7);
  EXPECT_EQ(f.undoSteps(), steps + 1);
  // drawn where they are
  const QColor dot = f.editor().brushes->get(Window::StyleBrushList::Anchor).color;
  EXPECT_EQ(f.s.pixel(f.px(1), f.py(1)), dot);
  EXPECT_EQ(f.s.pixel(f.px(1), f.py(f.editor().anchors[1].y)), dot);

  // an end anchor moves only up and down, and snaps to the top
  WindowTest::drag(win, f.px(0), f.py(0), f.px(0.3), f.py(1) + 3);
  EXPECT_EQ(f.editor().anchors[0].x, 0);
  EXPECT_EQ(f.editor().anchors[0].y, 1);
  EXPECT_EQ(f.undoSteps(), steps + 2);

  // a handle of the last anchor: its backward point stays inside the square vertically
  f.editor().setControlPoints({0.25, 0.25, 0.25, 0.25});
  WindowTest::move(win, f.px(0.75), f.py(0.75));
  ASSERT_EQ(f.editor().hoverPart, Component::EffectTimeSettingControl::kBackHandle);
  WindowTest::drag(win, f.px(0.75), f.py(0.75), f.px(0.5), f.py(-0.5));
  const CurveAnchor end = f.editor().anchors[1];
  EXPECT_NEAR(end.handleX, 0.5, 0.01);
  EXPECT_EQ(end.handleY, 1);
  EXPECT_EQ(f.x->curve.size(), 4u);
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(f.x->curve, (List{0.25, 0.25, 0.25, 0.25}));
  EXPECT_FALSE(Undo::UndoService::Get()->isStepOpen());
}

TEST(TimeCurve, APressOnThePlotScrubsTheCursorAcrossTheObject)
{
  TimeFixture f;
  f.object->startFrame = 20;
  f.object->endFrame = 60;
  f.target();
  QWidget* win = f.win();
  WindowTest::move(win, f.px(0.5), f.py(0.9));
  WindowTest::press(win, f.px(0.5), f.py(0.9));
  EXPECT_EQ(f.scene().cursorFrame, 40);
  WindowTest::move(win, f.px(2), f.py(0.9), Qt::LeftButton);
  EXPECT_EQ(f.scene().cursorFrame, 60);
  EXPECT_EQ(f.editor().cursorFraction, 1.0f);
  WindowTest::move(win, 0, f.py(0.9), Qt::LeftButton);
  WindowTest::release(win, 0, f.py(0.9));
  EXPECT_EQ(f.scene().cursorFrame, 20);
  EXPECT_EQ(f.editor().cursorFraction, 0.0f);
}

TEST(TimeCurve, WindowFollowsTheFocusAndTheMovementMenu)
{
  TimeFixture f;
  // an input's time item is found in its output
  f.edit->setFocusObject(f.object);
  EXPECT_EQ(f.editor().item, f.x);
  EXPECT_EQ(f.editor().effect, f.object->chain.at(1));
  auto plain = f.add(L"図形", 1, 0, 100);
  f.edit->setFocusObject(plain);
  EXPECT_FALSE(f.editor().hasTarget());
  EXPECT_EQ(f.panel->title->text->text, L"時間制御");

  // giving a row's item a time-control movement targets it, when the option is on
  f.focus(plain);
  auto* row = f.row<Component::EffectItemNumberControl>(L"Y");
  ASSERT_NE(row, nullptr);
  auto* y = row->item;
  {
    PopupChoice choice(L"補間移動(時間制御)");
    row->label->onClick(row->label.get());
  }
  EXPECT_EQ(f.editor().item, y);
  EXPECT_EQ(f.editor().object, plain);
  // with the option off the window keeps its target
  f.panel->ShowWindowTargetMovement = 0;
  f.s.layout();
  row = f.row<Component::EffectItemNumberControl>(L"Z");
  ASSERT_NE(row, nullptr);
  auto* z = row->item;
  {
    PopupChoice choice(L"直線移動(時間制御)");
    row->label->onClick(row->label.get());
  }
  EXPECT_TRUE(z->movement->offersCurve);
  EXPECT_EQ(f.editor().item, y);
}

// Showing the window takes no target of its own: the clock of a row opens the window on that row's
// item even while it is hidden and another item of the object comes first.
TEST(TimeCurve, TheClockOfARowOpensTheHiddenWindowOnThatItem)
{
  TimeFixture f;
  Effect::EffectItemNumber* zoom = f.number(L"拡大率");
  ASSERT_NE(zoom, nullptr);
  zoom->setMovement(Effect::EffectService::Get()->findMovement(L"直線移動(時間制御)").movement.get());
  f.panel->procShow(false);
  f.edit->setFocusObject(nullptr); // a hidden window drops its target
  ASSERT_FALSE(f.editor().hasTarget());
  f.focus(f.object);
  Component::EffectItemNumberControl* row = nullptr;
  for (size_t block = 0; block < f.window->blocks.size() && !row; ++block)
    row = f.row<Component::EffectItemNumberControl>(L"拡大率", block);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->label->onIconClick);
  row->label->onIconClick(row->label.get());
  EXPECT_FALSE(f.panel->isHidden());
  EXPECT_EQ(f.editor().item, zoom);

  // hidden with no target and shown again: still no target until the focus changes
  f.panel->procShow(false);
  f.edit->setFocusObject(nullptr);
  f.panel->procShow(true);
  EXPECT_FALSE(f.editor().hasTarget());
  f.edit->setFocusObject(f.object);
  EXPECT_EQ(f.editor().item, f.x);
}

TEST(TimeCurve, PresetsAreChosenAndSavedUnderFreeNames)
{
  TimeFixture f;
  const auto folder = std::filesystem::path(System::wideToUtf8(System::FileName::toExpandedPath(L"%Default%")));
  std::filesystem::create_directories(folder);
  auto& params = Effect::EffectService::Get()->getMovementParamsManager();
  TestSupport::writeFile(folder / "mine.params", "params=0.1,0.2,0.3,0.4\r\n");
  params.reloadMovementParams();
  f.target();
  {
    PopupChoice choice(L"mine");
    f.panel->showPresetMenu();
  }
  EXPECT_EQ(f.x->curve, (List{0.1, 0.2, 0.3, 0.4}));

  // saved with a label; an existing file is asked about; a name the installation gives is refused
  Dialog::AnswerSeam boxes;
  Dialog::DialogSeam seam;
  // set as a whole: typed key by key only ASCII arrives
  const auto setText = [](Dialog::DialogItem& row, const wchar_t* text) {
    QWidget* field = row.control;
    if (auto* box = qobject_cast<QComboBox*>(field))
      field = box->lineEdit();
    if (auto* edit = qobject_cast<QLineEdit*>(field))
      edit->setText(QString::fromWCharArray(text));
  };
  auto answer = [&](const wchar_t* name) {
    seam.push([name, setText](Dialog::DialogTemplate& d) {
      setText(*d.items[0], name);
      setText(*d.items[1], L"自作");
      DialogTest::pressOk(d);
    });
  };
  f.editor().setControlPoints({});
  answer(L"mine");
  boxes.push(Dialog::AnswerSeam::Cancel); // not overwritten: the dialog again
  answer(L"straight");
  f.panel->createPreset();
  ASSERT_EQ(seam.calls.size(), 2u);
  EXPECT_EQ(seam.calls[0].title, L"プリセットを作成 - 時間制御");
  EXPECT_EQ(TestSupport::readFile(folder / "mine.params"), "params=0.1,0.2,0.3,0.4\r\n");
  EXPECT_EQ(TestSupport::readFile(folder / "straight.params"), "params=\r\n");
  ASSERT_NE(params.find(L"straight"), nullptr);
  EXPECT_EQ(params.find(L"straight")->label, L"自作");
  EXPECT_TRUE(params.find(L"straight")->values.empty());
  ASSERT_NE(params.find(L"イーズイン"), nullptr); // from the installation
  answer(L"イーズイン");
  f.panel->createPreset();
  EXPECT_FALSE(std::filesystem::exists(folder / "イーズイン.params"));
  std::vector<std::wstring> texts;
  for (const auto& call : boxes.calls())
    texts.push_back(call.text);
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"同名のプリセットが存在しています\n上書きしますか？",
                                              L"同名のプリセットが存在しています"}));
  std::filesystem::remove(folder / "mine.params");
  std::filesystem::remove(folder / "straight.params");
}

TEST(TimeCurve, DraggedAnchorsSnapToSectionsCursorAndPointPositions)
{
  TimeFixture f;
  f.object->sections = {50};
  f.x->setPointCount(3);
  f.x->setValue(0, 0);
  f.x->setValue(500, 1); // halfway along the path: the point's position is 0.5
  f.x->setValue(1000, 2);
  f.target();
  f.edit->setCursorFrame(20);
  auto& e = f.editor();
  const List list{0, 0, 0.1, 0, 0.4, 0.3, 0.1, 0, 1, 1, 0.1, 0};
  const double w = e.plotWidth, h = e.plotHeight;
  struct Case {
    const char* what;
    double x, y; // aimed at, a few pixels off what it may snap to
    bool times, positions;
    double snappedX, snappedY; // NAN: where it was aimed
  };
  const Case cases[] = {
      {"section boundary", 0.5 + 3 / w, 0.3, true, true, 0.5, NAN},
      {"no boundary while hidden", 0.5 + 3 / w, 0.3, false, true, NAN, NAN},
      {"the cursor", 0.2 - 5 / w, 0.3, false, false, 0.2, NAN},
      {"point position", 0.3, 0.5 + 4 / h, true, true, NAN, 0.5},
      {"no position while hidden", 0.3, 0.5 + 4 / h, true, false, NAN, NAN},
      {"the bottom", 0.3, 6 / h, true, true, NAN, 0},
  };
  for (const Case& c : cases) {
    f.panel->DisplaySectionTime = c.times;
    f.panel->DisplaySectionPosition = c.positions;
    e.loadControlAnchors(list);
    e.dragPart = Component::EffectTimeSettingControl::kMiddleAnchor;
    e.dragIndex = 1;
    e.savedAnchor = e.anchors[1];
    const int dx = int(std::lround((c.x - 0.4) * w)), dy = -int(std::lround((c.y - 0.3) * h));
    e.moveControlAnchor(dx, dy);
    e.dragPart = Component::EffectTimeSettingControl::kNone;
    const CurveAnchor a = e.anchors[1];
    EXPECT_NEAR(a.x, std::isnan(c.snappedX) ? 0.4 + dx / w : c.snappedX, 1e-7) << c.what;
    EXPECT_NEAR(a.y, std::isnan(c.snappedY) ? 0.3 - dy / h : c.snappedY, 1e-9) << c.what;
    EXPECT_EQ(f.x->curve[4], a.x) << c.what;
  }
}

TEST(TimeCurve, ContextMenuAddsAnywhereAndDeletesOnlyAHoveredMiddleAnchor)
{
  TimeFixture f;
  f.target();
  auto& e = f.editor();
  e.setControlPoints({0, 0, 0.1, 0, 0.5, 0.5, 0.1, 0, 1, 1, 0.1, 0});
  std::map<std::wstring, bool> enabled;
  std::wstring pick;
  Window::PopupMenu::chooser = [&](QMenu& menu) {
    int id = 0;
    for (QAction* a : menu.actions()) {
      enabled[a->text().toStdWString()] = a->isEnabled();
      if (a->text().toStdWString() == pick && a->isEnabled())
        id = a->data().toInt();
    }
    return id;
  };
  const auto local = [&](double x, double y) {
    return std::pair{int(std::lround(e.plotWidth * x)) + 10, int(std::lround((1 - y) * e.plotHeight)) + 10};
  };
  auto [ex, ey] = local(1, 1);
  pick = L"制御点を削除";
  WindowTest::move(f.win(), e.visible.x + ex, e.visible.y + ey);
  e.procContextMenu(ex, ey);
  EXPECT_FALSE(enabled[L"制御点を削除"]);
  EXPECT_EQ(e.anchors.size(), 3u);
  auto [mx, my] = local(0.5, 0.5);
  WindowTest::move(f.win(), e.visible.x + mx, e.visible.y + my);
  e.procContextMenu(mx, my);
  EXPECT_TRUE(enabled[L"制御点を削除"]);
  EXPECT_EQ(e.anchors.size(), 2u);
  pick = L"制御点を追加";
  auto [ax, ay] = local(0.25, 0.75);
  e.procContextMenu(ax, ay);
  ASSERT_EQ(e.anchors.size(), 3u);
  EXPECT_NEAR(e.anchors[1].x, 0.25, 1.0 / e.plotWidth);
  EXPECT_NEAR(e.anchors[1].y, 0.75, 1.0 / e.plotHeight);
  // without a target every entry of the editor is off
  e.clearTarget();
  e.procContextMenu(ax, ay);
  for (const wchar_t* entry : {L"制御点を追加", L"制御点を削除", L"コピー", L"貼り付け"})
    EXPECT_FALSE(enabled[entry]) << System::wideToUtf8(entry);
  Window::PopupMenu::chooser = nullptr;
}
