// The timeline and the general plug-ins: the layer and object entries under "プラグイン" of its
// context menus (through the C plug-in tests/fixtures/plugins/test_common.c, whose entries place a
// figure on layer 1 at 10..29) and the timeline points of the plug-ins' edit section.
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "Plugin/Host/CommonPluginService.h"
#include "TestSupport.h"
#include "TimelineSupport.h"

using Plugin::CommonPluginService;
using TimelineTest::Fixture;

namespace {

std::filesystem::path commonPlugin()
{
  static TestSupport::TempDir dir("tavrin2-timeline-plugin");
  const std::filesystem::path out = dir.path() / "common.tvx2";
  if (!std::filesystem::exists(out)) {
    const std::filesystem::path root = TestSupport::fixture("").parent_path().parent_path().parent_path();
    MediaTest::run("cc -std=gnu11 -shared -fPIC -fvisibility=hidden -Wall -Werror -I" + (root / "src").string() + " " +
                   TestSupport::fixture("plugins/test_common.c").string() + " -o " + out.string());
  }
  return out;
}

} // namespace

TEST(TimelinePlugins, ContextMenusOfferThePluginEntriesUnderPlugin)
{
  TimelineTest::Media media;
  Fixture f;
  TestSupport::LogCapture log;
  const QString plugins = QString::fromUtf8("プラグイン");
  {
    // no general plug-in: no such sub-menu
    TimelineTest::Chooser chooser(QString::fromUtf8("貼り付け"));
    f.rightClick(f.timeline->xOf(300), f.rowY(2));
    EXPECT_TRUE(chooser.found);
    EXPECT_FALSE(chooser.entries.contains(plugins));
  }
  CommonPluginService common(false);
  common.registerPlugin(commonPlugin().wstring());
  common.closeRegistration();
  {
    // over empty layer space: the layer entries
    TimelineTest::Chooser chooser(QString::fromUtf8("Layer Test"));
    f.rightClick(f.timeline->xOf(300), f.rowY(2));
    EXPECT_TRUE(chooser.entries.contains(plugins));
    EXPECT_FALSE(chooser.entries.contains(QString::fromUtf8("Object Test")));
    ASSERT_TRUE(chooser.enabled);
  }
  ASSERT_GE(f.scene().getLayerCount(), 2);
  ASSERT_EQ(f.scene().getLayerEntry(1).objects.size(), 1u);
  const auto& placed = *f.scene().getLayerEntry(1).objects[0];
  EXPECT_EQ(std::vector<int>({placed.startFrame, placed.endFrame}), std::vector<int>({10, 29}));
  f.refresh();
  {
    // over an object: the object entries (the callback's figure overlaps the first and is refused)
    TimelineTest::Chooser chooser(QString::fromUtf8("Object Test"));
    f.rightClick(f.timeline->xOf(20), f.rowY(1));
    EXPECT_TRUE(chooser.entries.contains(plugins));
    EXPECT_FALSE(chooser.entries.contains(QString::fromUtf8("Layer Test")));
    ASSERT_TRUE(chooser.enabled);
  }
  int overlaps = 0;
  for (const auto& line : log.at("WARN"))
    overlaps += line.text.find("create object failed (object overlap)") != std::string::npos;
  EXPECT_EQ(overlaps, 3); // once in the first call, twice in the second
}

TEST(TimelinePlugins, PointsBecomeLayersAndFramesOfTheObjectArea)
{
  Fixture f;
  const CommonPluginService::TimelinePointHook& point = CommonPluginService::timelinePointHook();
  ASSERT_TRUE(point);
  f.scene().zoom = Edit::FrameZoom(20000); // two pixels a frame
  f.add(6, 0, 5000);                       // frames to scroll over
  f.scene().displayFrame = 5;
  f.refresh();
  int layer = -1, frame = -1;
  // the last place the mouse was seen over the object area
  f.moveTo(201, f.rowY(3, 5));
  EXPECT_TRUE(point(true, 0, 0, layer, frame));
  EXPECT_EQ(std::vector<int>({layer, frame}), std::vector<int>({3, 105}));
  // a point of the screen: over the object area, then over the layer headers left of it
  const QPoint screen = f.s.main()->screenFromClient(QPoint(f.wx(40), f.wy(f.rowY(0))));
  EXPECT_TRUE(point(false, screen.x(), screen.y(), layer, frame));
  EXPECT_EQ(std::vector<int>({layer, frame}), std::vector<int>({0, 25}));
  const QPoint header = f.s.main()->screenFromClient(QPoint(f.area->full.x - 20, f.wy(f.rowY(1))));
  EXPECT_FALSE(point(false, header.x(), header.y(), layer, frame));
  EXPECT_EQ(std::vector<int>({layer, frame}), std::vector<int>({1, 0})); // 5 - 10 clamped to 0
}
