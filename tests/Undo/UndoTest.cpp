/*
 * Checks that undo and redo bring layers, objects and groups back to exact states, and that a
 * history keeps its rules on length, position and unchanged steps. Edits run inside an
 * UpdateSection with an undo step begun: a record is pushed first, while the old state is still
 * there, then the edit is made, and the step is complete once the section has ended. Several tests
 * compare text dumps of the scene taken around the steps. The history belongs to the scene, and
 * the undo service works on that of the current scene.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Edit/EditService.h"
#include "Edit/Group.h"
#include "Edit/Layer.h"
#include "Edit/Object.h"
#include "Edit/Record/LayerUndoCreateDelete.h"
#include "Edit/Record/LayerUndoMove.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Undo/UndoItemTemplate.h"
#include "Undo/UndoService.h"

using namespace Edit;

namespace {

// The members are built in this order and destroyed in reverse: the edit service gets the address
// of undo, which must outlive it, and the scene comes from the service. The null argument means
// that no event service takes part.
struct Fixture : ::testing::Test {
  Undo::UndoService undo;
  EditService service{&undo, nullptr};
  std::shared_ptr<Scene> scene = service.getCurrentScene();

  // A snapshot of everything the records restore.
  std::string dump() const
  {
    // One line per layer: its settings, then its objects. An object on layer 3 at frames 5 to 120
    // with clipping on, camera off, boundaries 7 and 30 and one member in its group reads
    // "(3,5-120,c10,s7.30.,g1)". A group shows only by its size, so tests that care which group it
    // is must compare the pointers.
    std::string text;
    // Entries beyond the highest used layer are empty default layers that exist on demand.
    for (int l = 0; l <= scene->getHighestLayer(); ++l) {
      const LayerEntry& entry = scene->getLayerEntry(l);
      // The name is narrowed character by character below, which keeps ASCII names whole; other
      // names could lose their difference.
      auto s = entry.settings();
      text += "L" + std::to_string(l) + "[" + std::to_string(s->layer) + "," + std::to_string(s->x) + "," +
              std::to_string(s->y) + "," + std::to_string(s->volume) + "," + std::to_string(s->balance) + "," +
              std::to_string(s->hide) + std::to_string(s->lock) + "," + std::string(s->name.begin(), s->name.end()) +
              "]:";
      for (auto& o : entry.objects) {
        text += "(" + std::to_string(o->layerIndex) + "," + std::to_string(o->startFrame) + "-" +
                std::to_string(o->endFrame) + ",c" + std::to_string(o->clipping) + std::to_string(o->camera) + ",s";
        for (int b : o->sections)
          text += std::to_string(b) + ".";
        text += ",g" + std::to_string(o->group ? o->group->members.size() : 0) + ")";
      }
      text += "\n";
    }
    return text;
  }

  // The section lives until this function returns, so callers read the history and the scene only
  // after the step is closed. Records must be pushed inside the change, ahead of the edit they
  // cover.
  template <class Change>
  void step(Change change)
  {
    UpdateSection section(service);
    section.beginUndoStep();
    change(section);
  }
};

} // namespace

TEST_F(Fixture, EveryRecordTypeRestoresTheExactState)
{
  auto a = scene->addObject(0, 0, 99);
  auto b = scene->addObject(1, 10, 50);
  auto group = std::make_shared<Group>();
  b->joinGroup(group);
  scene->updateLayers();
  const std::string start = dump();

  step([&](UpdateSection& s) {
    // All records are pushed before the first edit, as each has to see the state it will restore.
    // Both a and b need a group record because one joins the group while the other leaves it.
    undo.pushObjectUpdate(a);
    undo.pushObjectSection(a);
    undo.pushObjectFlag(a);
    undo.pushObjectGroup(a);
    undo.pushObjectGroup(b);
    undo.pushObjectDelete(b);
    undo.pushLayerUpdate(scene->ensureLayer(0).settings());
    a->startFrame = 5;
    a->endFrame = 120;
    scene->markObjectChanged(*a);
    scene->setObjectLayer(a, 3);
    a->sections = {7, 30};
    a->clipping = true;
    a->camera = false;
    a->joinGroup(group);
    b->leaveGroup();
    // Deletes b by hand: its layer is told that an object has left, the index -1 stands for "on no
    // layer", and updateLayers asks for the layers to be brought in line.
    scene->findLayerEntry(1)->objectsMovedOut = true;
    b->layerIndex = -1;
    auto layer = scene->ensureLayer(0).settings();
    layer->volume = 50;
    layer->name = L"x";
    layer->hide = true;
    s.updateLayers = true;
  });
  auto created = scene->addObject(2, 0, 5);
  scene->getLayerEntry(2); // created inside the step below
  // addObject was only a way to get an object. Taking it off its layer again makes the next step
  // start from a state where it is not in the scene, while the local pointer keeps it alive.
  scene->findLayerEntry(2)->objects.clear();
  created->layerIndex = -1;
  step([&](UpdateSection& s) {
    undo.pushObjectCreate(created);
    scene->setObjectLayer(created, 2);
    s.updateLayers = true;
  });
  const std::string edited = dump();
  ASSERT_NE(edited, start);
  ASSERT_EQ(undo.getCurrentHistory()->steps.size(), 2u);

  undo.undo();
  undo.undo();
  EXPECT_EQ(dump(), start);
  // The dump gives only the size of a group, so its identity is checked here.
  EXPECT_EQ(b->group, group);
  EXPECT_EQ(a->group, nullptr);
  EXPECT_EQ(group->members.size(), 1u);
  // A second round shows that replaying does not wear out the states the records hold.
  undo.redo();
  undo.redo();
  EXPECT_EQ(dump(), edited);
  undo.undo();
  undo.undo();
  EXPECT_EQ(dump(), start);
}

TEST_F(Fixture, LayerMoveAndCreateDeleteRecords)
{
  auto a = scene->addObject(0, 0, 9);
  auto b = scene->addObject(1, 0, 9);
  scene->ensureLayer(0).settings()->name = L"A";
  scene->ensureLayer(1).settings()->name = L"B";
  scene->updateLayers();
  const std::string start = dump();

  using Move = Undo::UndoItemTemplate<Layer, LayerUndoMove>;
  step([&](UpdateSection& s) {
    auto layer = scene->getLayerEntry(1).settings();
    // Reading the entry gives settings that are const; the cast lets the record share ownership of
    // the same Layer rather than of a copy.
    undo.pushItem(std::make_unique<Move>(std::const_pointer_cast<Layer>(layer)));
    scene->moveLayer(1, 0);
    s.updateLayers = true;
  });
  const std::string moved = dump();
  undo.undo();
  EXPECT_EQ(dump(), start);
  undo.redo();
  EXPECT_EQ(dump(), moved);
  undo.undo();

  // Deleting layer 0 with its object, then inserting a new layer at 1.
  using CreateDelete = Undo::UndoItemTemplate<Layer, LayerUndoCreateDelete>;
  step([&](UpdateSection& s) {
    // Undo replays records backwards, so the object's record goes first: layer 0 is then back
    // before a is put on it again.
    undo.pushObjectDelete(a);
    undo.pushItem(std::make_unique<CreateDelete>(scene->ensureLayer(0).settings(), LayerUndoCreateDelete(scene.get())));
    scene->deleteLayer(0);
    s.updateLayers = true;
  });
  EXPECT_EQ(a->layerIndex, -1);
  // Deleting layer 0 moves the layers below up by one, and b with them from 1 to 0.
  EXPECT_EQ(b->layerIndex, 0);
  const std::string deleted = dump();
  step([&](UpdateSection& s) {
    auto layer = scene->insertLayer(0, nullptr);
    // The one record here that is pushed after its edit, as the layer exists only once it is
    // inserted. Its before-state, index -1 for no layer, is therefore handed in.
    undo.pushItem(
        std::make_unique<CreateDelete>(layer, LayerUndoCreateDelete(scene.get(), -1), CreateDelete::GivenBefore{}));
    layer->name = L"new";
    s.updateLayers = true;
  });
  const std::string inserted = dump();
  undo.undo();
  EXPECT_EQ(dump(), deleted);
  undo.undo();
  EXPECT_EQ(dump(), start);
  EXPECT_EQ(a->layerIndex, 0);
  undo.redo();
  EXPECT_EQ(dump(), deleted);
  undo.redo();
  EXPECT_EQ(dump(), inserted);
}

TEST_F(Fixture, HistoryRules)
{
  auto o = scene->addObject(0, 0, 9);
  scene->updateLayers();
  // Keeps the length of ten frames and moves only the place, so startFrame tells which step the
  // object is at.
  auto move = [&](int to) {
    step([&](UpdateSection& s) {
      undo.pushObjectUpdate(o);
      o->startFrame = to;
      o->endFrame = to + 9;
      s.updateLayers = true;
    });
  };
  // A step that changes nothing is no step and keeps the redo steps.
  move(0);
  EXPECT_FALSE(undo.canUndo());
  EXPECT_FALSE(undo.isModified());

  for (int i = 1; i <= 5; ++i)
    move(i * 100);
  auto& history = *undo.getCurrentHistory();
  EXPECT_EQ(history.steps.size(), 5u);
  EXPECT_TRUE(undo.isModified());
  undo.undo();
  undo.undo();
  EXPECT_EQ(o->startFrame, 300);
  // position counts the undone steps from the newest one; 0 means that there is nothing to redo.
  EXPECT_EQ(history.position, 2u);
  move(300); // unchanged: the redo steps stay
  EXPECT_EQ(history.position, 2u);
  move(700);
  // The new step drops the two undone ones: 5 - 2 + 1 = 4.
  EXPECT_EQ(history.steps.size(), 4u);
  EXPECT_EQ(history.position, 0u);
  EXPECT_FALSE(undo.canRedo());

  undo.setUndoMax(3);
  move(800);
  // Of the starts 0, 100, 200, 300, 700, 800 the last three steps remain, so three undos lead back
  // to 200 and no further.
  EXPECT_EQ(history.steps.size(), 3u);
  undo.undo();
  undo.undo();
  undo.undo();
  EXPECT_EQ(o->startFrame, 200);
  undo.undo(); // the oldest step was cut
  EXPECT_EQ(o->startFrame, 200);

  undo.setUndoMax(0);
  // Cleared first, so that the flag below can only come from the next edit: with a maximum of 0 no
  // step is kept, yet the project still counts as modified.
  undo.setModified(false);
  move(900);
  EXPECT_TRUE(history.steps.empty());
  EXPECT_TRUE(undo.isModified());
}

TEST_F(Fixture, RecordsReplayBackwardsOnUndoAndForwardsOnRedo)
{
  auto o = scene->addObject(0, 0, 9);
  scene->updateLayers();
  step([&](UpdateSection&) {
    // The first record holds clipping off, the second, taken in mid-step, clipping on. Undoing
    // them in the order of pushing would end with clipping on.
    undo.pushObjectFlag(o);
    o->clipping = true;
    undo.pushObjectFlag(o);
    o->camera = false;
  });
  // Undo writes the second record's before-state, then the first's: the oldest wins.
  undo.undo();
  EXPECT_FALSE(o->clipping);
  EXPECT_TRUE(o->camera);
  undo.redo();
  EXPECT_TRUE(o->clipping);
  EXPECT_FALSE(o->camera);

  // Boundaries that change in number with start and end kept are not an object-update change.
  step([&](UpdateSection&) {
    undo.pushObjectUpdate(o);
    o->sections = {3};
  });
  // The one step is that from above; the last one was dropped as unchanged.
  EXPECT_EQ(undo.getCurrentHistory()->steps.size(), 1u);
}

TEST_F(Fixture, LayerSettingsNaNCountsAsAChange)
{
  auto layer = scene->ensureLayer(0).settings();
  // NaN is not equal to itself, so before and after differ although the step below edits nothing.
  layer->volume = std::nanf("");
  step([&](UpdateSection&) { undo.pushLayerUpdate(layer); });
  EXPECT_TRUE(undo.canUndo());
}

TEST_F(Fixture, EachSceneKeepsItsOwnHistory)
{
  auto other = service.getProject().getOrCreateScene(1);
  auto o = scene->addObject(0, 0, 9);
  auto p = other->addObject(0, 0, 9);
  step([&](UpdateSection&) {
    undo.pushObjectFlag(o);
    o->clipping = true;
  });
  {
    // The scene is switched in a section without an undo step, so the switch itself adds nothing
    // to either history.
    UpdateSection section(service);
    service.setCurrentScene(other);
  }
  step([&](UpdateSection&) {
    undo.pushObjectFlag(p);
    p->clipping = true;
  });
  undo.undo();
  EXPECT_FALSE(p->clipping);
  EXPECT_TRUE(o->clipping);
  // The first scene still has its step, but only the current scene's history is asked.
  EXPECT_FALSE(undo.canUndo());
}

TEST_F(Fixture, ADeletedGroupMemberWhoseHistoryIsDroppedLeavesNoTraceInItsGroup)
{
  auto keep = scene->addObject(0, 0, 9);
  auto gone = scene->addObject(1, 0, 9);
  auto group = std::make_shared<Group>();
  keep->joinGroup(group);
  gone->joinGroup(group);
  scene->updateLayers();
  step([&](UpdateSection& s) {
    undo.pushObjectDelete(gone);
    scene->findLayerEntry(1)->objectsMovedOut = true;
    gone->layerIndex = -1;
    s.updateLayers = true;
  });
  std::weak_ptr<Object> watch = gone;
  gone.reset();
  EXPECT_FALSE(watch.expired()); // the undo record still holds it
  // The record holds the last reference, so this destroys the object. The group lists its members
  // by plain pointer, and one left behind would dangle.
  undo.getCurrentHistory()->steps.clear();
  EXPECT_TRUE(watch.expired());
  ASSERT_EQ(group->members.size(), 1u);
  EXPECT_EQ(*group->members.begin(), keep.get());
  EXPECT_EQ(scene->getGroupObjectList(*group), std::vector<std::shared_ptr<Object>>{keep});
}

TEST_F(Fixture, LayerNames)
{
  EXPECT_EQ(service.getLayerName(0), L"Layer1");
  // Unnamed layers are shown by their index plus one.
  EXPECT_EQ(service.getLayerName(41), L"Layer42");
  scene->ensureLayer(2).settings()->name = L"BGM";
  EXPECT_EQ(service.getLayerName(2), L"BGM");
}

#include "Event/EventService.h"

TEST(Services, TheEditServiceTakesTheUndoAndEventServices)
{
  auto& events = Event::EventService::acquire();
  auto& undo = Undo::UndoService::acquire();
  auto& edit = EditService::acquire();
  EXPECT_EQ(EditService::Get(), &edit);
  EXPECT_EQ(edit.getUndoService(), &undo);
  EXPECT_EQ(edit.getEventService(), &events);
  EXPECT_EQ(undo.getCurrentHistory(), &edit.getCurrentScene()->undoHistory);
  // Released in the reverse order of acquiring. The undo service outlives the edit service here
  // and must not keep pointing at the history of a scene that is gone.
  EditService::release();
  EXPECT_EQ(EditService::Get(), nullptr);
  EXPECT_EQ(undo.getCurrentHistory(), nullptr);
  Undo::UndoService::release();
  Event::EventService::release();
}
