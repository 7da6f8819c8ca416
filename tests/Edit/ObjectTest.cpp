/*
 * Checks the frame arithmetic of sections within one object, the length changes made by the layer
 * manager, and how a selection takes in objects. Sections are stored as offsets from the start
 * frame, while the calls that look up or insert a section take scene frames. The layer manager
 * tests call updateLayers after adding objects or editing sections, before they change lengths or
 * select.
 */
#include <gtest/gtest.h>

#include "Edit/LayerObjectManager.h"
#include "Edit/Object.h"
#include "Edit/Selection.h"

using namespace Edit;

TEST(Object, SectionArithmetic)
{
  Object o(0, 100, 199);
  // Offsets 20 and 50 put boundaries at frames 120 and 150, giving sections 100..119, 120..149 and
  // 150..199. The start, the boundaries and the end frame do not count as inner.
  o.sections = {20, 50};
  struct Case {
    int frame, index;
    bool inner;
  } cases[] = {{100, 0, false}, {119, 0, true}, {120, 1, false}, {121, 1, true},
               {150, 2, false}, {198, 2, true}, {199, 2, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(o.getSectionIndex(c.frame), c.index) << c.frame;
    EXPECT_EQ(o.isInnerSectionFrame(c.frame), c.inner) << c.frame;
  }
  EXPECT_EQ(o.getSectionLength(0), 20);
  EXPECT_EQ(o.getSectionLength(1), 30);
  // The last length runs up to the end frame without counting it: 199 - 150 = 49.
  EXPECT_EQ(o.getSectionLength(2), 49);
  EXPECT_EQ(o.getFrameList(), (std::vector<int>{100, 120, 150, 199}));

  EXPECT_EQ(o.insertSection(100), 0); // pushed to start + 1
  EXPECT_EQ(o.sections, (std::vector<int>{1, 20, 50}));
  // Frame 135 is offset 35, which is placed between 20 and 50 to keep the list sorted; the result
  // is its index there.
  EXPECT_EQ(o.insertSection(135), 2);
  EXPECT_EQ(o.sections, (std::vector<int>{1, 20, 35, 50}));
  EXPECT_TRUE(o.eraseSection(3));
  EXPECT_EQ(o.sections, (std::vector<int>{1, 20, 50}));
  // Section n begins at sections[n - 1], so section 0 has no boundary to erase and 4 lies past the
  // last section.
  EXPECT_FALSE(o.eraseSection(0));
  EXPECT_FALSE(o.eraseSection(4));

  Object tiny(0, 0, 2);
  tiny.sections = {1};
  EXPECT_FALSE(tiny.canCreateSection(0));
  // Frames 0..2 have one inner frame, already a boundary, so nothing can be inserted and the list
  // stays as it was.
  EXPECT_EQ(tiny.insertSection(0), -1);
  EXPECT_EQ(tiny.sections, std::vector<int>{1});
}

TEST(LayerObjectManager, ObjectLengths)
{
  LayerObjectManager layers;
  auto o = layers.addObject(0, 0, 100);
  o->sections = {10, 11};
  layers.updateLayers();
  // From 101 frames to 51, offsets 10 and 11 scale to about 5.05 and 5.55; they must end up as two
  // different boundaries.
  layers.changeObjectLength(*o, 51);
  EXPECT_EQ(o->endFrame, 50);
  EXPECT_EQ(o->sections, (std::vector<int>{5, 6}));

  auto grow = layers.addObject(1, 100, 199);
  layers.addObject(1, 300, 400);
  layers.updateLayers();
  // Growth stops at 299, one frame before the next object. With true the end stays put and the
  // start moves: 299 - 50 + 1 = 250, and later no lower than 0.
  layers.fitObjectLength(*grow, 1000, false);
  EXPECT_EQ(grow->endFrame, 299);
  layers.fitObjectLength(*grow, 50, true);
  EXPECT_EQ(grow->startFrame, 250);
  layers.fitObjectLength(*grow, 1000, true);
  EXPECT_EQ(grow->startFrame, 0);

  auto sectioned = layers.addObject(2, 0, 99);
  sectioned->sections = {20, 50};
  layers.updateLayers();
  layers.fitObjectLength(*sectioned, 10, false); // objects with sections stay
  EXPECT_EQ(sectioned->endFrame, 99);
  // The ten extra frames move the later boundary from 50 to 60 and the end from 99 to 109.
  layers.changeSectionLength(*sectioned, 1, 40); // section 1 from 30 to 40 frames
  EXPECT_EQ(sectioned->sections, (std::vector<int>{20, 60}));
  EXPECT_EQ(sectioned->endFrame, 109);
}

TEST(Selection, AddsObjectsAndGroups)
{
  LayerObjectManager layers;
  auto a = layers.addObject(0, 0, 9);
  auto b = layers.addObject(3, 0, 9);
  auto locked = layers.addObject(1, 0, 9);
  layers.ensureLayer(1).settings()->lock = true;
  layers.updateLayers();

  Selection selection;
  // An object on a locked layer is not taken.
  selection.addObject(locked, layers);
  EXPECT_TRUE(selection.empty());
  selection.addObject(b, layers);
  selection.addObject(a, layers);
  EXPECT_EQ(selection.objects, (std::vector<std::shared_ptr<Object>>{b, a}));
  EXPECT_EQ(selection.highestLayer, 3);
  EXPECT_EQ(selection.clickedSelectedObject, nullptr);
  // Adding a selected object again makes no duplicate; it is only noted as the one clicked.
  selection.addObject(b, layers);
  EXPECT_EQ(selection.clickedSelectedObject, b.get());
  EXPECT_EQ(selection.objects.size(), 2u);
  // The object belongs to no group, so there is nothing to add.
  EXPECT_FALSE(selection.addObjectGroup(a, layers));
  selection.clear();
  EXPECT_FALSE(a->selected);
}
