/*
 * Checks that edits to an object and its effects can be undone and redone exactly. A test opens an
 * update section, pushes the matching undo records before it changes anything, and lets the
 * section end; it then walks the history and compares text snapshots of the object. Other tests
 * open the records themselves to see which items were kept. The push has to come first because a
 * record takes its before state when it is made.
 */
#include <gtest/gtest.h>

#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "EditTestSupport.h"
#include "Effect/EffectUndoUpdate.h"
#include "Effect/Movement/Movements.h"
#include "Undo/UndoItemTemplate.h"
#include "Undo/UndoService.h"

using namespace Edit;

namespace {

// Members are built in the order declared, and the order matters: the service takes the address of
// undo, and the scene comes from the service.
struct EffectUndo : ::testing::Test {
  EditTest::MovementTable movements;
  Undo::UndoService undo;
  EditService service{&undo, nullptr};
  std::shared_ptr<Scene> scene = service.getCurrentScene();
  std::shared_ptr<EditTest::TestEffect> in = EditTest::input();
  std::shared_ptr<EditTest::TestEffect> out = EditTest::output();
  std::shared_ptr<Object> object;

  void SetUp() override
  {
    object = scene->addObject(0, 0, 99);
    object->chain = {in, out};
    in->number.setMovement(&Effect::Movements::find(L"直線移動"));
    in->number.setPointCount(2);
    in->number.setValue(10, 0);
    in->number.setValue(90, 1);
    scene->updateLayers();
  }

  // Runs one change as one undo step. The section lives until the function returns, so the step is
  // closed before the caller undoes it.
  template <class Change>
  void step(Change change)
  {
    UpdateSection section(service);
    section.beginUndoStep();
    change(section);
  }

  // Writes what the undo records must restore into one string: section count, then instance id,
  // number, text, layer count and flags per effect. The id exposes a restored chain that holds a
  // different effect. Each effect in the chain must be a TestEffect, and texts must be ASCII, as
  // they are narrowed character by character.
  std::string state() const
  {
    std::string s = std::to_string(object->sections.size()) + ":";
    for (auto& e : object->chain) {
      auto* t = static_cast<EditTest::TestEffect*>(e.get());
      s += std::to_string(t->instanceId) + "[" + t->number.toString() + "|" +
           std::string(t->text.text.begin(), t->text.text.end()) + "|" + std::to_string(t->layers.value) + "|" +
           std::to_string(t->disabled) + std::to_string(t->locked) + "]";
    }
    return s;
  }
};

} // namespace

// The second step uses three records together, for the items, the chain and the layer range.
// Undoing twice, redoing twice and undoing twice again also shows that a redo leaves the before
// states usable.
TEST_F(EffectUndo, SectionsChainValuesAndLayerRangeRestoreExactly)
{
  const std::string start = state();
  step([&](UpdateSection&) {
    undo.pushObjectSection(object);
    auto values = object->captureSectionValues(scene.get(), object, 50, false);
    object->insertSection(50, &values);
  });
  const std::string sectioned = state();
  EXPECT_EQ(in->number.pointCount(), 3);
  step([&](UpdateSection&) {
    undo.pushEffectUpdate(in);
    undo.pushObjectEffect(object);
    undo.pushObjectLayerRange(object);
    in->text.text = L"abc";
    in->disabled = 1;
    in->locked = 1;
    in->layers.value = 7;
    object->chain.push_back(EditTest::filter());
  });
  const std::string edited = state();
  undo.undo();
  EXPECT_EQ(state(), sectioned);
  undo.undo();
  EXPECT_EQ(state(), start);
  EXPECT_EQ(in->number.pointCount(), 2);
  undo.redo();
  undo.redo();
  EXPECT_EQ(state(), edited);
  undo.undo();
  undo.undo();
  EXPECT_EQ(state(), start);
}

// Items are matched by position: 0 is the number, 1 the text, 2 the layer range. Commit replaces
// unchanged ones with null but keeps the list length, so the positions still line up. A record in
// which nothing changed returns false.
TEST_F(EffectUndo, UnchangedItemsAreDroppedAtCommit)
{
  using Record = Undo::UndoItemTemplate<Effect::EffectBase, Effect::EffectUndoUpdate>;
  Record record(in);
  in->text.text = L"x";
  ASSERT_TRUE(record.commit());
  ASSERT_EQ(record.before().items.size(), in->items.size());
  EXPECT_EQ(record.before().items[0], nullptr);
  EXPECT_NE(record.before().items[1], nullptr);
  EXPECT_EQ(record.after().items[2], nullptr);

  Record same(in);
  EXPECT_FALSE(same.commit());
}

// A text undo applies only when the newest step changed nothing but that text item. The second
// step also sets the number, so it is refused and left whole.
TEST_F(EffectUndo, TextOnlyStepsUndoThroughTheTextKeys)
{
  step([&](UpdateSection&) {
    undo.pushEffectUpdate(in);
    in->text.text = L"hello";
  });
  EXPECT_FALSE(undo.undoText(&in->number));
  EXPECT_FALSE(undo.redoText(&in->text)); // nothing undone yet
  EXPECT_TRUE(undo.undoText(&in->text));
  EXPECT_EQ(in->text.text, L"");
  EXPECT_TRUE(undo.redoText(&in->text));
  EXPECT_EQ(in->text.text, L"hello");

  step([&](UpdateSection&) {
    undo.pushEffectUpdate(in);
    in->text.text = L"bye";
    in->number.setValue(1, 0);
  });
  EXPECT_FALSE(undo.undoText(&in->text));
  EXPECT_EQ(in->text.text, L"bye");
  // Two steps are recorded and none is undone, so the position counts back from the newest step.
  EXPECT_EQ(undo.getCurrentHistory()->position, 0u);
}

TEST_F(EffectUndo, AChangedItemListIsReportedAndReleasesTheLock)
{
  step([&](UpdateSection&) {
    undo.pushEffectUpdate(in);
    in->text.text = L"x";
  });
  // Two items now stand against the three in the record, so they can no longer be matched by
  // position.
  in->items.pop_back(); // a script effect that declared its parameters again
  try {
    undo.undo();
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("different number of items."), std::string::npos);
  }
  // The exception must not leave the project locked. The lock taken by this check is released
  // again at once.
  EXPECT_TRUE(service.getProjectLock().try_lock());
  service.getProjectLock().unlock();
  // The list holds plain pointers to members, so the popped item still exists and can be put back.
  in->items.push_back(&in->layers);
}

#include "Effect/Item/EffectItemText.h"

namespace {

// Carries an EffectItemText, whose undo record is shortened; TestEffect has an EffectItemString
// instead.
class TextEffect : public Effect::EffectBase {
public:
  TextEffect() : EffectBase(L"テキスト", Effect::EffectType::Input, Effect::MediaType::Video) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<TextEffect>(); }
  Effect::EffectItemText text{&items, L"テキスト", L"The quick brown fox"};
};

} // namespace

TEST_F(EffectUndo, TextEditsKeepOnlyTheChangedMiddle)
{
  auto effect = std::make_shared<TextEffect>();
  auto o = scene->addObject(3, 0, 9);
  o->chain = {effect};
  step([&](UpdateSection&) {
    undo.pushEffectUpdate(effect);
    effect->text.text = L"The slow brown fox";
  });
  using Record = Undo::UndoItemTemplate<Effect::EffectBase, Effect::EffectUndoUpdate>;
  // The newest step is at the front, and its first record is the one pushed above.
  auto* record = dynamic_cast<Record*>(undo.getCurrentHistory()->steps.front().front().get());
  ASSERT_NE(record, nullptr);
  // "The " and " brown fox" are common to both texts, so only the differing middle is stored on
  // each side. Undo and redo have to rebuild the full text around it.
  EXPECT_EQ(static_cast<Effect::EffectItemText&>(*record->before().items[0]).text, L"quick");
  EXPECT_EQ(static_cast<Effect::EffectItemText&>(*record->after().items[0]).text, L"slow");
  undo.undo();
  EXPECT_EQ(effect->text.text, L"The quick brown fox");
  undo.redo();
  EXPECT_EQ(effect->text.text, L"The slow brown fox");
}
