// The timeline's layer headers: clicks, reorder drags and the context menu, through synthesized
// Qt input and the popup chooser.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "Component/LayerSetting/LayerSettingComponent.h"
#include "Component/Timeline/EditLayerHeaderControl.h"
#include "Dialog/DialogSeam.h"
#include "DialogTestSupport.h"
#include "TimelineSupport.h"

using TimelineTest::Fixture;

namespace {

// Window points on the header column.
struct Header {
  explicit Header(Fixture& f) : f(f), control(*f.timeline->layerHeader) {}
  int x() const { return control.full.x + 20; }
  int y(int layer) const { return control.full.y + f.rowY(layer); }
  void click(int layer, Qt::KeyboardModifiers m = Qt::NoModifier)
  {
    f.later();
    WindowTest::move(f.win(), x(), y(layer), Qt::NoButton, m);
    WindowTest::press(f.win(), x(), y(layer), Qt::LeftButton, m);
    WindowTest::release(f.win(), x(), y(layer), Qt::LeftButton, m);
  }
  // A right click on the layer's header opens its menu.
  void menu(int layer)
  {
    f.later();
    WindowTest::move(f.win(), x() - 1, y(layer));
    WindowTest::move(f.win(), x(), y(layer));
    WindowTest::press(f.win(), x(), y(layer), Qt::RightButton);
    WindowTest::release(f.win(), x(), y(layer), Qt::RightButton);
  }
  // The entry of the layer's menu chosen; false when it was missing or greyed.
  bool choose(int layer, const char* entry)
  {
    TimelineTest::Chooser chooser(QString::fromUtf8(entry));
    menu(layer);
    EXPECT_EQ(chooser.shown, 1) << entry;
    return chooser.enabled;
  }
  Fixture& f;
  Component::EditLayerHeaderControl& control;
};

size_t steps(Fixture& f) { return f.scene().undoHistory.steps.size(); }

} // namespace

TEST(LayerHeader, AClickHidesALayerAndADragMovesItAsOneUndoStep)
{
  Fixture f;
  auto two = f.add(2, 0, 49);
  auto five = f.add(5, 0, 49);
  f.refresh();
  Header h(f);
  h.click(1);
  EXPECT_EQ(f.scene().cursorLayer, 1);
  EXPECT_TRUE(f.scene().getLayerEntry(1).settings()->hide);
  // Ctrl+click selects the layer's objects instead
  h.click(5, Qt::ControlModifier);
  EXPECT_TRUE(five->selected);
  EXPECT_FALSE(f.scene().getLayerEntry(5).settings()->hide);
  f.edit->clearSelection(true);

  // layer 2 dragged to 5 in one sweep: the layers between move up, nothing is hidden
  const size_t before = steps(f);
  f.later();
  WindowTest::drag(f.win(), h.x(), h.y(2), h.x(), h.y(5), Qt::NoModifier, 6);
  EXPECT_EQ(two->layerIndex, 5);
  EXPECT_EQ(five->layerIndex, 4);
  EXPECT_FALSE(f.scene().getLayerEntry(5).settings()->hide);
  EXPECT_EQ(steps(f), before + 1);
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(two->layerIndex, 2);
  EXPECT_EQ(five->layerIndex, 5);
}

TEST(LayerHeader, AClickOrTheMenuOnAnEmptyLayerActsOnThatLayer)
{
  Fixture f; // an empty scene
  Header h(f);
  h.click(4);
  EXPECT_EQ(f.scene().cursorLayer, 4);
  EXPECT_TRUE(f.scene().getLayerEntry(4).settings()->hide);
  EXPECT_FALSE(f.scene().getLayerEntry(0).settings()->hide);
  ASSERT_TRUE(h.choose(6, "レイヤーのロック"));
  EXPECT_EQ(f.scene().cursorLayer, 6);
  EXPECT_TRUE(f.scene().getLayerEntry(6).settings()->lock);
  EXPECT_FALSE(f.scene().getLayerEntry(0).settings()->lock);
}

TEST(LayerHeader, MenuRenamesDeletesAndTogglesTheOtherLayers)
{
  Fixture f;
  auto a = f.add(3, 0, 49);
  auto b = f.add(4, 10, 59);
  f.refresh();
  Header h(f);
  Dialog::DialogSeam dialogs;
  for (const std::wstring& name : {std::wstring(L"BG"), std::wstring()})
    dialogs.push([name](Dialog::DialogTemplate& d) {
      DialogTest::type(d.window()->findChild<QLineEdit*>(), name);
      DialogTest::submit(d);
    });
  ASSERT_TRUE(h.choose(3, "レイヤー名を変更"));
  EXPECT_EQ(f.edit->getLayerName(3), L"BG");
  // an empty name gives the numbered name back
  ASSERT_TRUE(h.choose(3, "レイヤー名を変更"));
  EXPECT_EQ(f.edit->getLayerName(3), L"Layer4");

  // deleting layer 3 takes its object; the next layer moves up; one undo brings both back
  const size_t before = steps(f);
  ASSERT_TRUE(h.choose(3, "レイヤーを削除"));
  EXPECT_EQ(a->layerIndex, -1);
  EXPECT_EQ(b->layerIndex, 3);
  EXPECT_EQ(steps(f), before + 1);
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(a->layerIndex, 3);
  EXPECT_EQ(b->layerIndex, 4);
  ASSERT_EQ(f.scene().getLayerEntry(3).objects.size(), 1u);

  // the others: hidden when none is, then all shown, the chosen layer included
  ASSERT_TRUE(h.choose(3, "他のレイヤーを表示/非表示"));
  for (int layer = 0; layer < f.scene().getLayerCount(); ++layer)
    EXPECT_EQ(f.scene().getLayerEntry(layer).settings()->hide, layer != 3) << layer;
  f.refresh();
  ASSERT_TRUE(h.choose(1, "他のレイヤーを表示/非表示"));
  for (int layer = 0; layer < f.scene().getLayerCount(); ++layer)
    EXPECT_FALSE(f.scene().getLayerEntry(layer).settings()->hide) << layer;
}

TEST(LayerHeader, MenuShowsTheLayerSettingWindowOnTheLayer)
{
  Fixture f;
  f.add(6, 0, 49);
  f.refresh();
  Header h(f);
  // greyed while the window does not exist
  EXPECT_FALSE(h.choose(2, "レイヤーを設定"));
  auto& panel = Component::LayerSettingComponent::createInstance();
  panel.procShow(false);
  f.s.layout();
  // a hidden window is shown on the layer of the menu
  ASSERT_TRUE(h.choose(2, "レイヤーを設定"));
  EXPECT_FALSE(panel.isHidden());
  EXPECT_EQ(panel.targetNumber, 2);
  // a shown one is taken to it, though it does not follow clicks on its own
  ASSERT_EQ(panel.ClickLayerChangeTarget, 0);
  h.click(6);
  EXPECT_EQ(panel.targetNumber, 2);
  ASSERT_TRUE(h.choose(6, "レイヤーを設定"));
  EXPECT_EQ(panel.targetNumber, 6);
  EXPECT_FALSE(panel.isHidden());
  Component::LayerSettingComponent::destroyInstance();
}
