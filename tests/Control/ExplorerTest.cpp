// The folder view: first start on the desktop with the default view, stored columns and their
// fall-back, hiding and showing, navigation by double click, the settings written back.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTreeView>

#include "Control/ExplorerControl.h"
#include "Control/ExplorerModel.h"
#include "ControlTestSupport.h"
#include "EventLoop.h"
#include "LogCapture.h"
#include "TestSupport.h"

using namespace ControlTest;
using Control::ExplorerControl;

namespace {

// Drives a real folder view through its settings, its Qt widgets and its own calls, and reads the
// result back from those same places. Stored keys are put into the shared main settings before
// make() builds the control, since construction is where they take effect; the written-back keys
// are read only after the control is destroyed. Rows arrive asynchronously from the model, so a
// test that needs them pumps the event loop through loaded() first, while the folder path can be
// checked as soon as the call returns.
const std::vector<std::wstring> kDefaults = {ExplorerControl::kName, ExplorerControl::kSize,
                                             ExplorerControl::kDateModified};

struct ExplorerFixture : Fixture {
  // The caller owns the result and must let it go before the fixture, because the control hangs on
  // host.controls. A local declared after the fixture does this by itself.
  std::unique_ptr<ExplorerControl> make()
  {
    auto e = std::make_unique<ExplorerControl>(&host.controls, 28, "Window.explorer", kDefaults);
    host.controls.layout();
    return e;
  }
  void setKey(const char* key, const std::string& value)
  {
    Setting::SettingService::getMainSettings()->getOrCreateValue("Window.explorer", key).text = value;
  }
  std::string key(const char* k)
  {
    return Setting::SettingService::getMainSettings()->getOrCreateValue("Window.explorer", k).text;
  }
  // waits until the model has listed the folder shown
  bool loaded(ExplorerControl& e)
  {
    QTreeView* v = e.details();
    return TestSupport::pumpUntil([&] { return e.model()->rowCount(v->rootIndex()) > 0; }, 5000);
  }
  // Logical column numbers in the order shown: the walk goes over visual positions and maps each
  // one back. With size moved before name the result is {1, 0}, not {0, 1}.
  std::vector<int> visibleColumns(ExplorerControl& e)
  {
    std::vector<int> out;
    QHeaderView* h = e.details()->header();
    for (int v = 0; v < h->count(); ++v)
      if (!h->isSectionHidden(h->logicalIndex(v)))
        out.push_back(h->logicalIndex(v));
    return out;
  }
  TestSupport::TempDir dir{"tavrin2-explorer"};
};

} // namespace

TEST(Explorer, FirstStartShowsTheDesktopInDetailsWithTheDefaultColumns)
{
  ExplorerFixture f;
  auto e = f.make();
  ASSERT_TRUE(e->initialized);
  EXPECT_EQ(e->FolderPath, ExplorerControl::desktopFolder());
  EXPECT_EQ(e->host()->currentWidget(), e->details());
  EXPECT_EQ(e->FolderViewMode, 4);
  EXPECT_EQ(e->FolderIconSize, 48);
  EXPECT_TRUE(e->SortColumn.empty());
  // Logical column 2 stays hidden, as kDefaults names only three of the model's four columns.
  EXPECT_EQ(f.visibleColumns(*e), (std::vector<int>{0, 1, 3}));
  // the view lies over the control's rectangle, below the window's menu bar
  EXPECT_EQ(e->host()->geometry(),
            QRect(e->visible.x, e->visible.y + f.s.main()->clientTop(), e->visible.width, e->visible.height));
}

TEST(Explorer, StoredColumnsAndTheirFallBack)
{
  // Widths belong to the list entry at the same place: in the first case 120 goes to System.Size,
  // logical column 1, though it is shown first. One unknown key discards the whole list, so the
  // third case gets column 3 back as well. A width of 0 discards nothing: the fourth case keeps
  // its two columns.
  struct Case {
    const char *num, *list, *width;
    std::vector<int> columns;
    int sizeWidth; // 0: the view's own width
  } cases[] = {
      {"2", "System.Size,System.ItemNameDisplay", "120,300", {1, 0}, 120},
      {"3", "System.ItemNameDisplay,System.Size,System.DateModified", "200,80", {0, 1, 3}, 0}, // two widths
      {"2", "System.ItemNameDisplay,System.Bogus", "200,80", {0, 1, 3}, 0},                    // unknown key
      {"2", "System.ItemNameDisplay,System.Size", "200,0", {0, 1}, 0}, // 0: the width the view chooses
  };
  for (const Case& c : cases) {
    ExplorerFixture f;
    f.setKey("ColumnNum", c.num);
    f.setKey("ColumnList", c.list);
    f.setKey("ColumnWidth", c.width);
    auto e = f.make();
    EXPECT_EQ(f.visibleColumns(*e), c.columns) << c.list << " " << c.width;
    if (c.sizeWidth)
      EXPECT_EQ(e->details()->header()->sectionSize(1), c.sizeWidth) << c.list;
    else
      EXPECT_GT(e->details()->header()->sectionSize(1), 0) << c.list;
  }
}

TEST(Explorer, HidingHidesTheViewAndShowingRestoresTheSameOne)
{
  ExplorerFixture f;
  auto e = f.make();
  QStackedWidget* first = e->host();
  e->hitTestable = false;
  // The flag alone does not touch the widget; procMove() carries it over.
  e->procMove();
  EXPECT_FALSE(first->isVisible());
  e->hitTestable = true;
  e->procMove();
  // The same pointer shows that the widget was kept and not built anew.
  EXPECT_EQ(e->host(), first);
  EXPECT_TRUE(first->isVisible());
}

TEST(Explorer, DoubleClickOpensAFolderAndTheSettingsAreWrittenBack)
{
  ExplorerFixture f;
  std::filesystem::create_directories(f.dir / "media");
  TestSupport::writeFile(f.dir / "media" / "clip.wav", "x");
  TestSupport::writeFile(f.dir / "a.txt", "x");
  f.setKey("FolderPath", f.dir.path().string());
  f.setKey("SortColumn", "System.Size");
  f.setKey("SortDirection", "-1");
  {
    auto e = f.make();
    int navigations = 0;
    TestSupport::LogCapture log;
    // Set after make(), so opening the stored folder is not counted and the double click is
    // navigation number one.
    e->onNavigate = [&](ExplorerControl*) {
      if (++navigations == 1)
        throw std::runtime_error("the panel failed"); // contained, logged, the view goes on
    };
    // Without rows the index looked up below would be invalid.
    ASSERT_TRUE(f.loaded(*e));
    QTreeView* v = e->details();
    EXPECT_EQ(v->header()->sortIndicatorSection(), 1);
    const QModelIndex media = e->model()->index(QString::fromStdString((f.dir / "media").string()));
    ASSERT_TRUE(media.isValid());
    // The click point comes from visualRect(), which must lie inside the viewport to be hit.
    v->scrollTo(media);
    const QPoint p = v->visualRect(media).center();
    // A double click as Qt delivers it: the second press is replaced by the DblClick event. On a
    // release the pressed buttons no longer include the left one, hence NoButton there.
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseButtonRelease}) {
      QMouseEvent m(t, QPointF(p), v->viewport()->mapToGlobal(QPointF(p)), Qt::LeftButton,
                    t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      // Item views take their mouse events through the viewport. sendEvent() runs the handlers
      // before it returns, so the new path can be checked at once.
      QCoreApplication::sendEvent(v->viewport(), &m);
    }
    EXPECT_EQ(e->FolderPath, (f.dir / "media").wstring());
    EXPECT_EQ(navigations, 1);
    EXPECT_FALSE(log.at("WARN").empty());
    // The path is already new, but the rows of the new folder still have to be listed.
    ASSERT_TRUE(f.loaded(*e));
    // Only clip.wav; the folder left behind had two entries.
    EXPECT_EQ(e->model()->rowCount(v->rootIndex()), 1);
    v->header()->resizeSection(0, 333);
  }
  // The control went with the block above, so these are the values it left in the settings.
  EXPECT_EQ(f.key("FolderPath"), (f.dir / "media").string());
  EXPECT_EQ(f.key("SortColumn"), "System.Size");
  EXPECT_EQ(f.key("SortDirection"), "-1");
  EXPECT_EQ(f.key("ColumnNum"), "3");
  // The comma is part of the comparison, so 3330 would not pass. The other widths are the view's
  // choice and are not compared.
  EXPECT_EQ(f.key("ColumnWidth").substr(0, 4), "333,");
}

TEST(Explorer, AMissingFolderShowsTheDesktop)
{
  ExplorerFixture f;
  f.setKey("FolderPath", (f.dir / "gone").string());
  auto e = f.make();
  EXPECT_EQ(e->FolderPath, ExplorerControl::desktopFolder());
  // The fall-back leaves a working view that can still go to a folder that exists.
  EXPECT_TRUE(e->browseTo(f.dir.path().wstring()));
  EXPECT_EQ(e->FolderPath, f.dir.path().wstring());
}
