// The handles a script places with obj.setanchor: points, groups and guide lines while the preview
// collects the focused object's handles, nothing otherwise, and a drag in the preview written back
// into the track items or the table value parameter the points stand for (one undo step).
#include <gtest/gtest.h>

#include <algorithm>

#include "Anchor/AnchorFlags.h"
#include "Anchor/AnchorList.h"
#include "Anchor/AnchorView.h"
#include "Dialog/AnswerSeam.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemString.h"
#include "Effect/Output/OutputEffects.h"
#include "Effect/Script/ScriptEffects.h"
#include "Event/EventService.h"
#include "Plugin/Script/ScriptService.h"
#include "Render/ObjectContext.h"
#include "Setting/SettingService.h"
#include "System/Text.h"
#include "TestSupport.h"
#include "Undo/UndoService.h"

namespace {

using Anchor::AnchorList;
namespace Flags = Anchor::AnchorFlags;

const char* const kHeader = "--track0:X,-1000,1000,0\n--track1:Y,-1000,1000,0\n"
                            "--dialog:Points,pos={0,0,50,50};\n";

class ScriptAnchors : public ::testing::Test {
protected:
  void SetUp() override
  {
    Plugin::ScriptService::acquire();
    Setting::SettingService::acquire();
    Event::EventService::acquire();
    undo = &Undo::UndoService::acquire();
    edit = &Edit::EditService::acquire();
    // Without a frame buffer a view of one pixel around 0 makes a mouse pixel one frame pixel.
    view = std::make_unique<Anchor::AnchorView>(edit, undo);
    view->view = {-0.5f, -0.5f, 0.5f, 0.5f};
    prototype = std::make_shared<Effect::ScriptFilter>(L"anchors");
    prototype->loadScript({L"anchors", kHeader}, L"/tmp", nullptr, nullptr);
    effect = std::dynamic_pointer_cast<Effect::ScriptFilter>(prototype->create());
    object = edit->getCurrentScene()->addObject(1, 0, 99);
    auto out = std::make_shared<Effect::VideoOutput>();
    object->chain = {out, out, effect};
    edit->getCurrentScene()->updateLayers();
    edit->setFocusObject(object);
  }
  void TearDown() override
  {
    view.reset();
    effect.reset();
    prototype.reset();
    object.reset();
    Edit::EditService::release();
    Undo::UndoService::release();
    Event::EventService::release();
    Setting::SettingService::release();
    Plugin::ScriptService::release();
  }

  // Runs the script at frame 0 (collecting handles when asked); what it leaves in obj.ox.
  double run(const std::string& text, bool collecting = true)
  {
    list.clear();
    Render::ObjectContext c;
    c.scene = edit->getCurrentScene().get();
    c.focusObject = c.scene->readFocus();
    c.anchors = collecting ? &list : nullptr;
    c.setCurrent(object);
    effect->runScript(text, {}, c);
    return c.view.x;
  }
  std::vector<const Anchor::AnchorItem*> ofKind(int kind) const
  {
    std::vector<const Anchor::AnchorItem*> found;
    for (const auto& item : list.items)
      if (item.kind == kind)
        found.push_back(&item);
    return found;
  }
  // Guide lines, with a colour or in the style's.
  std::vector<const Anchor::AnchorItem*> lines() const
  {
    auto found = ofKind(AnchorList::ColorStrip);
    for (const auto* item : ofKind(AnchorList::Strip))
      found.push_back(item);
    return found;
  }
  // Drags point k of the collected handles by a pixel offset in the preview.
  void drag(int k, int dx, int dy)
  {
    view->takeItems(list.items);
    Anchor::AnchorItem* item = nullptr;
    for (Anchor::AnchorItem* i : view->interactive)
      if (i->kind == AnchorList::PointHandle && i->id == k)
        item = i;
    ASSERT_NE(item, nullptr);
    view->setHoverAnchor(item);
    view->pressLeft(int(item->center.first), int(item->center.second), {});
    view->dragAnchors(dx, dy, false);
    view->releasePress();
  }
  std::wstring points() const { return static_cast<Effect::EffectItemString*>(effect->findScriptItem("pos"))->text; }

  Dialog::AnswerSeam boxes;
  Undo::UndoService* undo = nullptr;
  Edit::EditService* edit = nullptr;
  std::unique_ptr<Anchor::AnchorView> view;
  std::shared_ptr<Effect::ScriptFilter> prototype, effect;
  std::shared_ptr<Edit::Object> object;
  AnchorList list;
};

} // namespace

TEST_F(ScriptAnchors, PointsGroupsAndLines)
{
  const struct {
    const char* what;
    const char* script;
    double result;
    std::size_t points, lines;
    std::uint32_t flags; // of the first point
  } cases[] = {
      {"a parameter padded to its count", "obj.ox = obj.setanchor('pos', 3) * 100 + #pos", 306, 3, 0,
       Flags::kScriptPoint2D},
      {"a table draws lines only", "obj.ox = obj.setanchor({0, 0, 10, 10}, 2, 'line')", 2, 0, 1, 0},
      {"three components", "obj.ox = obj.setanchor('pos', 3, 'xyz') * 100 + #pos", 309, 3, 0, Flags::kScriptPoint3D},
      {"in and out groups, each closed", "obj.ox = obj.setanchor('pos', 4, 'inout', 'loop')", 4, 4, 4,
       Flags::kScriptPoint2D | Flags::kScriptIn},
      {"star: every point to the origin", "obj.ox = obj.setanchor('pos', 3, 'star')", 3, 3, 3, Flags::kScriptPoint2D},
      {"arm: a line, then to the origin", "obj.ox = obj.setanchor('pos', 3, 'arm')", 3, 3, 3, Flags::kScriptPoint2D},
      {"track counts the track points", "obj.ox = obj.setanchor('track', 0)", 1, 1, 0, Flags::kScriptPoint2D},
      {"whatever count it is given", "obj.ox = obj.setanchor('track', 100000000)", 1, 1, 0, Flags::kScriptPoint2D},
      {"unknown options are ignored", "obj.ox = obj.setanchor('pos', 2, 'curve', 7, 'line')", 2, 2, 1,
       Flags::kScriptPoint2D},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(c.script), c.result);
    const auto points = ofKind(AnchorList::PointHandle);
    ASSERT_EQ(points.size(), c.points);
    EXPECT_EQ(lines().size(), c.lines);
    if (!points.empty()) {
      EXPECT_EQ(points[0]->flags & ~Flags::kObjectHandle, c.flags);
    }
  }

  // Point 1 of "pos" stands at (50, 50) and carries the parameter's name and value count.
  run("obj.setanchor('pos', 2)");
  const auto points = ofKind(AnchorList::PointHandle);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1]->id, 1);
  EXPECT_EQ(points[1]->name, "pos");
  EXPECT_EQ(points[1]->value, 4);
  EXPECT_EQ(points[1]->pointA.x, 50);
  EXPECT_EQ(points[1]->pointB.y, 50);

  // The groups of "inout": the second half is "out"; the lines of a group of two go 0 -> 1 -> 0.
  run("obj.setanchor('pos', 4, 'inout', 'loop')");
  EXPECT_EQ(ofKind(AnchorList::PointHandle)[3]->flags & Flags::kScriptOut, Flags::kScriptOut);
  const auto drawn = lines();
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0]->points[0], drawn[1]->points[1]);
  EXPECT_EQ(drawn[0]->points[1], drawn[1]->points[0]);

  // "track" with three points on an object without boundaries: the start, then the last point.
  Effect::EffectItemNumber& x = *effect->getTrackItem(0);
  x.points = {1 * x.scale, 2 * x.scale, 3 * x.scale};
  EXPECT_EQ(run("obj.ox = obj.setanchor('track', 0)"), 3);
  const auto tracks = ofKind(AnchorList::PointHandle);
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0]->pointA.x, 1);
  EXPECT_EQ(tracks[1]->pointA.x, 3);
  EXPECT_EQ(tracks[2]->value, 6);
  x.points = {0};

  // The colour option, and one without its value.
  run("obj.setanchor({0, 0, 10, 10}, 2, 'line', 'color', 0xFF0000)");
  EXPECT_EQ(ofKind(AnchorList::ColorStrip)[0]->color, (AnchorList::Color{1, 0, 0, 1}));
  run("obj.setanchor({0, 0, 10, 10}, 2, 'line', 'color')");
  EXPECT_EQ(ofKind(AnchorList::ColorStrip)[0]->color, (AnchorList::Color{1, 1, 1, 1}));
}

TEST_F(ScriptAnchors, OnlyWhileThePreviewCollectsTheFocusedObject)
{
  EXPECT_EQ(run("obj.ox = obj.setanchor('pos', 3) * 100 + #pos", false), 304);
  EXPECT_EQ(points(), L"0,0,50,50");
  edit->setFocusObject(nullptr);
  EXPECT_EQ(run("obj.ox = obj.setanchor('pos', 3) * 100 + #pos"), 304);
  EXPECT_TRUE(list.items.empty());
  edit->setFocusObject(object);
  effect->locked = true;
  EXPECT_EQ(run("obj.ox = obj.setanchor('pos', 3)"), 3);
  EXPECT_TRUE(list.items.empty());
  effect->locked = false;

  // A document script's own global table sees the padded list too.
  auto document = std::make_shared<Effect::ScriptEdit>();
  document->createCommonResource();
  object->chain.push_back(document);
  Render::ObjectContext c;
  c.scene = edit->getCurrentScene().get();
  c.focusObject = object.get();
  c.anchors = &list;
  c.setCurrent(object);
  list.clear();
  document->runScript("pos = {7} obj.ox = obj.setanchor('pos', 2, 'line') * 100 + #pos + pos[1]", {}, c);
  EXPECT_EQ(c.view.x, 200 + 4 + 0);
  EXPECT_EQ(lines().size(), 1u);
  object->chain.pop_back();

  // Counts are checked; an effect that is not on the object places nothing and answers nothing.
  EXPECT_NE(TestSupport::exceptionText([&] { run("obj.setanchor('pos', 100000000)"); }).find("invalid anchor count"),
            std::string::npos);
  EXPECT_EQ(run("obj.ox = obj.setanchor('pos', -2)"), -2);
  object->chain.pop_back();
  EXPECT_EQ(run("obj.ox = select('#', obj.setanchor('pos', 3))"), 0);
}

TEST_F(ScriptAnchors, DraggingAPointMovesItsParameter)
{
  // The second point of the table value: 50, 50 becomes 60, 50, every value with two decimals.
  run("obj.setanchor('pos', 2)");
  drag(1, 10, 0);
  EXPECT_EQ(points(), L"0.00,0.00,60.00,50.00");
  ASSERT_TRUE(undo->canUndo());
  undo->undo();
  EXPECT_EQ(points(), L"0,0,50,50");

  // A track point: track0 follows x, track1 the screen's y (up is negative on screen).
  Effect::EffectItemNumber& x = *effect->getTrackItem(0);
  Effect::EffectItemNumber& y = *effect->getTrackItem(1);
  x.setValue(5, 0);
  run("obj.setanchor('track', 1)");
  drag(0, 10, 0);
  EXPECT_EQ(x.valueAt(0), 15);
  EXPECT_EQ(y.valueAt(0), 0);
  run("obj.setanchor('track', 1)");
  drag(0, 0, 4);
  EXPECT_EQ(x.valueAt(0), 15);
  EXPECT_EQ(std::abs(y.valueAt(0)), 4);
}
