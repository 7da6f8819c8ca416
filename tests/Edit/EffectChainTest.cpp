/*
 * Exercises the effect chain of an Object and what the layer manager and the scene read from it.
 * The tests build chains by hand from the small test effects, run an operation and compare the
 * resulting order, points or lookup. A bare Object on the stack is enough for operations on the
 * chain alone, while the range and frame lookups follow a call to updateLayers(). The fixture
 * holds the movement table, which must be in place before a number item looks up its movement by
 * name.
 */
#include <gtest/gtest.h>

#include "Edit/LayerObjectManager.h"
#include "Edit/Object.h"
#include "EditTestSupport.h"
#include "Effect/Movement/Movements.h"
#include "TestSupport.h"

using namespace Edit;
using EditTest::TestEffect;
using Effect::MediaType;

using TestSupport::exceptionText;

namespace {

struct EffectChain : ::testing::Test {
  EditTest::MovementTable movements;
};

} // namespace

// Neither rule is symmetric around zero: a first argument of 0 fits 1 and 4 but is not kept by
// them, while 1 against 0 is kept but does not fit. A shared bit is not enough to fit either: 3
// and 5 share bit 1, yet 3 fits on 3 and not on 5, although it is kept against both.
TEST(EffectChainRules, FitAndKeepRules)
{
  struct Case {
    int media, other;
    bool fits, keeps;
  } cases[] = {
      {1, 1, true, true},  {2, 1, false, false}, {3, 1, true, true},   {0, 1, true, false},
      {1, 0, false, true}, {1, 3, true, true},   {4, 3, false, false}, {3, 5, false, true},
      {4, 4, true, true},  {1, 4, false, false}, {0, 4, true, false},  {2, 3, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EffectManager::fits(c.media, c.other), c.fits) << c.media << " on " << c.other;
    EXPECT_EQ(EffectManager::keeps(c.media, c.other), c.keeps) << c.media << " against " << c.other;
  }
}

// The first effect decides the family and a media type the number within it. Behind an input, the
// output's media counts: the video input with an audio output gives 2, not 1. A leading filter
// uses its own media for 4 to 6, and a control gives 7.
TEST_F(EffectChain, ObjectTypes)
{
  Object o(0, 0, 9);
  EXPECT_NE(exceptionText([&] { o.getObjectType(); }).find("not exist effect."), std::string::npos);
  struct Case {
    std::vector<std::shared_ptr<Effect::EffectBase>> chain;
    int type;
  } cases[] = {
      {{EditTest::input(), EditTest::output(MediaType::Audio)}, 2},
      {{EditTest::input(), EditTest::output(MediaType::Video)}, 1},
      {{EditTest::input(), EditTest::output(MediaType::VideoAudio)}, 3},
      {{EditTest::filter(MediaType::Audio)}, 5},
      {{EditTest::filter(MediaType::Video)}, 4},
      {{EditTest::filter(MediaType::VideoAudio)}, 6},
      {{EditTest::control()}, 7},
  };
  for (auto& c : cases) {
    o.chain = c.chain;
    EXPECT_EQ(o.getObjectType(), c.type);
  }
  // An output may follow an input but cannot lead a chain, so this throws instead of returning a
  // number.
  o.chain = {EditTest::output()};
  EXPECT_NE(exceptionText([&] { o.getObjectType(); }).find("illegal top effect."), std::string::npos);
}

TEST_F(EffectChain, FiltersMoveOnlyAmongFilters)
{
  Object o(0, 0, 9);
  auto in = EditTest::input(), out = EditTest::output(), a = EditTest::filter(), b = EditTest::filter(),
       c = EditTest::filter();
  o.chain = {in, out, a, b, c};
  // Returns a copy of the chain, so each comparison sees the order at that moment.
  auto order = [&] { return o.chain; };
  o.moveFilterEffectUp(a.get()); // the output above it stays
  EXPECT_EQ(order(), (std::vector<std::shared_ptr<Effect::EffectBase>>{in, out, a, b, c}));
  o.moveFilterEffectDown(a.get());
  EXPECT_EQ(order(), (std::vector<std::shared_ptr<Effect::EffectBase>>{in, out, b, a, c}));
  // c is already last, so moving it down changes nothing and the next move starts from b, a, c.
  o.moveFilterEffectDown(c.get());
  o.moveLastFilterEffectBefore(c.get(), b.get());
  EXPECT_EQ(order(), (std::vector<std::shared_ptr<Effect::EffectBase>>{in, out, c, b, a}));
  o.moveLastFilterEffectBefore(a.get(), in.get()); // stops below the first non-filter
  EXPECT_EQ(order(), (std::vector<std::shared_ptr<Effect::EffectBase>>{in, out, a, c, b}));

  o.removeEffect(in.get()); // the input of a media object stays
  EXPECT_EQ(o.chain.size(), 5u);
  o.removeEffect(c.get());
  EXPECT_EQ(order(), (std::vector<std::shared_ptr<Effect::EffectBase>>{in, out, a, b}));

  // Without an input and output pair there is no fixed head, so the leading filter may go as long
  // as another effect remains.
  Object filters(0, 0, 9);
  filters.chain = {a, b};
  filters.removeEffect(a.get()); // the second filter leads now
  EXPECT_EQ(filters.chain, (std::vector<std::shared_ptr<Effect::EffectBase>>{b}));
  filters.removeEffect(b.get()); // the only filter stays
  EXPECT_EQ(filters.chain.size(), 1u);
}

// A number with a movement has one point more than the object has sections: its start, each
// boundary and its end. Inserting or erasing a boundary therefore has to change the points in the
// same step.
TEST_F(EffectChain, SectionsGiveNumberItemsTheirPoints)
{
  Object o(0, 0, 100);
  auto in = EditTest::input();
  in->number.setMovement(&Effect::Movements::find(L"直線移動"));
  in->number.setPointCount(2);
  in->number.setValue(0, 0);
  in->number.setValue(100, 1);
  o.chain = {in, EditTest::output()};

  // The object lives on the stack, so the pointer gets a deleter that does nothing; a normal one
  // would delete a local variable.
  auto self = std::shared_ptr<Object>(&o, [](Object*) {});
  // Captured before the boundary exists: frame 25 of 0 to 100, between the values 0 and 100, gives
  // 25. Inserting with these values leaves the curve as it was, with the points 0, 25, 100.
  SectionValues values = o.captureSectionValues(nullptr, self, 25, false);
  EXPECT_NEAR(values.at(&in->number).value, 25.0, 1e-9);
  o.insertSection(25, &values);
  EXPECT_EQ(o.sections, std::vector<int>{25});
  EXPECT_EQ(in->number.pointCount(), 3);
  EXPECT_NEAR(in->number.valueAt(1), 25.0, 1e-9);
  // A number without movement keeps its single point.
  auto* out = static_cast<TestEffect*>(o.chain[1].get());
  EXPECT_EQ(out->number.pointCount(), 1);

  o.insertSection(60, nullptr); // the new point takes the default
  EXPECT_EQ(in->number.pointCount(), 4);
  EXPECT_NEAR(in->number.valueAt(2), 0.0, 1e-9);
  // Point 1 belongs to the boundary at 25, the first entry of sections. The points go from 0, 25,
  // 0, 100 to 0, 0, 100, and the boundary at 60 moves to index 0.
  o.eraseSectionPoints(1);
  EXPECT_EQ(o.sections, std::vector<int>{60});
  EXPECT_EQ(in->number.pointCount(), 3);
  EXPECT_NEAR(in->number.valueAt(1), 0.0, 1e-9);
  EXPECT_NEAR(in->number.valueAt(2), 100.0, 1e-9);
}

// A control governs layers below its own, never its own layer. The effect's layer count sets how
// many, and a count of 0 is stored as kAllLayers. The ranges are checked after updateLayers(),
// once chains and control flags are set.
TEST_F(EffectChain, ControlObjectsGovernLayerRanges)
{
  LayerObjectManager layers;
  auto all = layers.addObject(2, 0, 99);
  auto allControl = EditTest::control();
  allControl->layers.value = 0;
  all->chain = {allControl};
  all->controlFlag = true;
  auto one = layers.addObject(1, 50, 60);
  auto oneControl = EditTest::control();
  oneControl->layers.value = 1;
  one->chain = {oneControl};
  one->controlFlag = true;
  layers.updateLayers();
  ASSERT_EQ(layers.getLayerEntry(2).layerRanges.size(), 1u);
  EXPECT_EQ(layers.getLayerEntry(2).layerRanges[0].layerCount, LayerObjectManager::kAllLayers);

  // Collects the reported start frame, end frame and last-layer flag as tuples, so a whole answer
  // is compared at once.
  auto seen = [&](int layer, int first, int last) {
    std::vector<std::tuple<int, int, bool>> list;
    layers.forEachLayerRangeObject(layer, first, last,
                                   [&](int s, int e, bool lastLayer) { list.emplace_back(s, e, lastLayer); });
    return list;
  };
  using T = std::vector<std::tuple<int, int, bool>>;
  // The control on layer 1 covers one layer, so layer 2 is both its first and its last. The
  // control on layer 2 is missing here because it starts at layer 3.
  EXPECT_EQ(seen(2, 0, 100), (T{{50, 60, true}}));
  // A control over all layers has no last one, so the flag stays false, even on layer 500, which
  // was never created.
  EXPECT_EQ(seen(3, 0, 100), (T{{0, 99, false}}));
  EXPECT_EQ(seen(500, 0, 10), (T{{0, 99, false}}));
  // The object spans 50 to 60 inclusive: a query starting at 61 or ending at 49 misses it by one
  // frame.
  EXPECT_EQ(seen(2, 61, 100), T{});
  EXPECT_EQ(seen(2, 0, 49), T{});
}

// The arguments are layer, frame and a media mask. An object matches when its media shares a bit
// with the mask, so the video object answers to 1 and 3 but not to 2, and a mask of 0 finds the
// sound object too.
TEST_F(EffectChain, MediaObjectAtFrame)
{
  LayerObjectManager layers;
  auto video = layers.addObject(0, 0, 9);
  video->chain = {EditTest::input(MediaType::Video), EditTest::output()};
  auto sound = layers.addObject(1, 0, 9);
  sound->chain = {EditTest::input(MediaType::Audio), EditTest::output(MediaType::Audio)};
  auto filters = layers.addObject(2, 0, 9);
  filters->chain = {EditTest::filter(), EditTest::filter()};
  layers.updateLayers();
  EXPECT_EQ(layers.getMediaObjectAtFrame(0, 5, 1), video);
  EXPECT_EQ(layers.getMediaObjectAtFrame(0, 5, 3), video);
  EXPECT_EQ(layers.getMediaObjectAtFrame(0, 5, 2), nullptr);
  EXPECT_EQ(layers.getMediaObjectAtFrame(1, 5, 0), sound);
  EXPECT_EQ(layers.getMediaObjectAtFrame(0, 10, 1), nullptr);
  // A chain of filters is found while one of them is enabled; only disabling both hides it.
  filters->chain[0]->disabled = 1;
  EXPECT_EQ(layers.getMediaObjectAtFrame(2, 5, 1), filters);
  filters->chain[1]->disabled = 1;
  EXPECT_EQ(layers.getMediaObjectAtFrame(2, 5, 1), nullptr);
  // With an input at the head, disabling that input alone is enough, although the output is still
  // enabled.
  video->chain[0]->disabled = 1;
  EXPECT_EQ(layers.getMediaObjectAtFrame(0, 5, 1), nullptr);
  // Enabled again first, so that the next null result can only come from the hidden layer.
  video->chain[0]->disabled = 0;
  layers.ensureLayer(0).settings()->hide = true;
  EXPECT_EQ(layers.getMediaObjectAtFrame(0, 5, 1), nullptr);
}

TEST_F(EffectChain, CopiedChainsHoldNewInstancesWithTheSameValues)
{
  Object o(0, 0, 9);
  auto in = EditTest::input();
  in->number.setValue(12.5, 0);
  in->text.text = L"copy me";
  in->locked = 1;
  o.chain = {in, EditTest::output()};
  o.controlFlag = true;
  Object copy(0, 0, 9);
  o.copyEffectChain(copy);
  ASSERT_EQ(copy.chain.size(), 2u);
  EXPECT_NE(copy.chain[0], in);
  auto* c = static_cast<TestEffect*>(copy.chain[0].get());
  EXPECT_EQ(c->number.valueAt(0), 12.5);
  EXPECT_EQ(c->text.text, L"copy me");
  EXPECT_EQ(c->locked, 1);
  EXPECT_TRUE(copy.controlFlag);
}

// Section boundaries count from the object's start: 20 and 50 mean the frames 120 and 150. The
// four points 0, 100, 200 and 300 sit at the start, the two boundaries and the end.
TEST_F(EffectChain, SplittingKeepsTheValuesOnBothSidesOfTheCut)
{
  auto o = std::make_shared<Object>(0, 100, 199);
  o->sections = {20, 50};
  auto in = EditTest::input();
  in->number.setMovement(&Effect::Movements::find(L"直線移動"));
  in->number.setPointCount(4);
  for (int i = 0; i < 4; ++i)
    in->number.setValue(i * 100, i);
  o->chain = {in, EditTest::output()};

  Object first(0, 0, 0), second(0, 0, 0);
  // The cut is the first frame of the second half, so cutting at the start frame would leave the
  // first half empty, and 200 lies past the last frame.
  EXPECT_FALSE(o->splitAt(o, 100, first, second, nullptr));
  EXPECT_FALSE(o->splitAt(o, 200, first, second, nullptr));
  ASSERT_TRUE(o->splitAt(o, 130, first, second, nullptr));
  EXPECT_EQ(first.startFrame, 100);
  EXPECT_EQ(first.endFrame, 129);
  EXPECT_EQ(first.sections, std::vector<int>{20});
  EXPECT_EQ(second.startFrame, 130);
  EXPECT_EQ(second.endFrame, 199);
  // The cut is 30 frames in, so the boundary at 50 becomes 50 - 30 = 20 in the second half.
  EXPECT_EQ(second.sections, std::vector<int>{20});
  auto& a = static_cast<TestEffect&>(*first.chain[0]).number;
  auto& b = static_cast<TestEffect&>(*second.chain[0]).number;
  // Points are stored in steps of 0.1. The first half ends on frame 29, where the value is 100 +
  // 100 * 9 / 30 = 130, stored as 1300. The second half begins on frame 30 with 133.3, stored as
  // 1333.
  EXPECT_EQ(a.points, (std::vector<int32_t>{0, 1000, 1300}));
  EXPECT_EQ(b.points, (std::vector<int32_t>{1333, 2000, 3000}));
  EXPECT_EQ(in->number.pointCount(), 4); // the original is untouched

  Object one(0, 0, 0), rest(0, 0, 0);
  // The smallest first half is a single frame, 100 to 100, with no room for a boundary.
  ASSERT_TRUE(o->splitAt(o, 101, one, rest, nullptr));
  EXPECT_EQ(one.endFrame, 100);
  EXPECT_TRUE(one.sections.empty());
}

#include "Edit/Scene.h"

TEST_F(EffectChain, SameEffectsOfTheOtherSelectedObjects)
{
  Scene scene(0, 0);
  auto a = scene.addObject(0, 0, 9);
  auto b = scene.addObject(1, 0, 9);
  auto c = scene.addObject(2, 0, 9);
  a->chain = {EditTest::input(), EditTest::output(), EditTest::filter()};
  b->chain = {EditTest::input(), EditTest::output(), EditTest::filter()};
  c->chain = {EditTest::filter()};
  scene.updateLayers();
  // Nothing is selected yet, so there are no other objects to search.
  EXPECT_TRUE(scene.getSameEffects(a.get(), a->chain[2].get()).empty());
  for (auto& o : {a, b, c})
    scene.selection.addObject(o, scene);
  auto same = scene.getSameEffects(a.get(), a->chain[2].get());
  // Neither a itself nor c is in the result; the only filter of c leads its chain instead of
  // following an output.
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0], b->chain[2]);
  // This filter is not in the chain of a, so there is nothing to match against.
  EXPECT_TRUE(scene.getSameEffects(a.get(), EditTest::filter().get()).empty());
  auto inputs = scene.getSameInputObjects(a.get());
  ASSERT_EQ(inputs.size(), 2u); // every test effect is of one class
  EXPECT_EQ(inputs[0].first, b);
}
