// The font choice and the camera's target-layer item: text forms, copies and target lookup.
#include "TestSupport.h"
#include <gtest/gtest.h>

#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Item/EffectItemFontSelect.h"
#include "Effect/Item/EffectItemLayerObject.h"
#include "EffectTestSupport.h"
#include "Media/Text/FontManager.h"
#include "Render/ObjectContext.h"
#include "System/Text.h"

// The list for the font item is built from a FontManager filled by hand, so the result does not
// depend on the fonts of the machine.
TEST(ChoiceItem, FontListIsInNameOrderWithTheDefaultFamily)
{
  // U+1F600 is a surrogate pair in UTF-16 (D83D ...) and so sorts before U+FF21.
  Media::FontManager fonts;
  // Seven names go in and five stay, because the second A and the empty name add nothing.
  // getFontList then keeps the order of first registration.
  fonts.registerFont({L"b", L"\uFF21", L"A", L"Yu Gothic UI", L"A", L"\U0001F600", L""});
  ASSERT_EQ(fonts.size(), 5u);
  std::vector<std::wstring> byOrder;
  for (const Media::FontDefine* f : fonts.getFontList())
    byOrder.push_back(f->name);
  EXPECT_EQ(byOrder, (std::vector<std::wstring>{L"b", L"\uFF21", L"A", L"Yu Gothic UI", L"\U0001F600"}));

  Effect::EffectItemSelect::SharedList list;
  // The 1 is the default family's place in name order, counted from 0; in registration order it
  // would be 3.
  EXPECT_EQ(Effect::EffectItemFontSelect::buildFontList(fonts, L"Yu Gothic UI", list), 1);
  std::vector<std::wstring> names;
  for (const auto& [value, name] : list.getItems())
    names.push_back(name);
  // Names compare by UTF-16 unit, so A (0x41) and Y (0x59) come before b (0x62). Comparing whole
  // code points would put U+1F600 after U+FF21.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"A", L"Yu Gothic UI", L"b", L"\U0001F600", L"\uFF21"}));
  Effect::EffectItemSelect::SharedList other;
  // A default family that is not in the list falls back to 0, the first entry.
  EXPECT_EQ(Effect::EffectItemFontSelect::buildFontList(fonts, L"Missing", other), 0);
}

TEST(ChoiceItem, FontSelectSavesTheFamilyName)
{
  const auto& fonts = Effect::EffectItemFontSelect::getFontList();
  ASSERT_GT(fonts.size(), 0u) << "no font installed";
  // The last entry of the real list gives a name that exists on whichever machine runs the test.
  const std::wstring last = fonts.getItems().rbegin()->second;
  Effect::ItemList list;
  Effect::EffectItemFontSelect font(&list, L"フォント");
  EXPECT_EQ(font.kind, Effect::EffectItemKind::FontSelect);
  // Without a name argument the item starts on the default font; the list passed in receives the
  // item itself.
  EXPECT_EQ(font.value, Effect::EffectItemFontSelect::getDefaultFontIndex());
  ASSERT_EQ(list.size(), 1u);

  font.fromString(System::wideToUtf8(last));
  EXPECT_EQ(font.value, fonts.getValue(last));
  EXPECT_EQ(font.toString(), System::wideToUtf8(last));
  font.fromString("No Such Font Family"); // a font that is not installed leaves the choice
  EXPECT_EQ(font.toString(), System::wideToUtf8(last));

  auto copy = font.clone();
  EXPECT_EQ(copy->kind, Effect::EffectItemKind::FontSelect);
  EXPECT_TRUE(copy->equals(font));
  EXPECT_EQ(copy->toString(), font.toString());

  Effect::EffectItemFontSelect named(nullptr, L"f", last.c_str());
  EXPECT_EQ(named.value, fonts.getValue(last));
  // An unknown name throws in the constructor, whereas fromString above ignores it and keeps the
  // current choice.
  EXPECT_EQ(TestSupport::exceptionText([&] { Effect::EffectItemFontSelect bad(nullptr, L"f", L"No Such Font"); }),
            "invalid unordered_map<K, T> key");
  // The list's size is a value no entry has, and toString throws for it instead of writing an
  // empty name.
  named.value = static_cast<int32_t>(fonts.size());
  EXPECT_EQ(TestSupport::exceptionText([&] { named.toString(); }), "invalid map<K, T> key");
}

TEST(ChoiceItem, LayerObjectReadsAndWritesAsANumber)
{
  EffectTest::MovementTable movements;
  Effect::ItemList list;
  Effect::EffectItemLayerObject target(&list, 0, 0, 1000, 1);
  ASSERT_EQ(list.size(), 1u); // X, Y, Z and their group stay in the item's own list
  EXPECT_EQ(target.name, L"目標レイヤー");
  EXPECT_EQ(target.kind, Effect::EffectItemKind::Number);
  ASSERT_EQ(target.targetItems.size(), 4u);
  EXPECT_EQ(target.x.group, &target.xyz);
  EXPECT_EQ(target.z.scale, 100);

  // A plain number item with the same name and range is the reference. Both items read the same
  // texts in the same order without a reset, so each text starts from the state the one before it
  // left.
  Effect::EffectItemNumber plain(nullptr, L"目標レイヤー", 0, 0, 1000, 1);
  for (const char* text : {"3", "12.7", "1,4,7,直線移動,1", "1000"}) {
    plain.fromString(text);
    target.fromString(text);
    EXPECT_EQ(target.toString(), plain.toString()) << text;
    EXPECT_EQ(target.points, plain.points) << text;
  }
  // For these texts the error must match the plain item's, and so must the value the item holds
  // afterwards.
  for (const char* text : {"", "abc", "2,0", "1,2,謎の移動,0", "99999999999999999999"}) {
    const std::string plainError = TestSupport::exceptionText([&] { plain.fromString(text); });
    EXPECT_EQ(TestSupport::exceptionText([&] { target.fromString(text); }), plainError) << text;
    EXPECT_EQ(target.toString(), plain.toString()) << text;
  }

  target.fromString("5");
  auto copy = target.clone();
  // The clone must keep the derived type, since the static_cast below relies on it.
  ASSERT_NE(dynamic_cast<Effect::EffectItemLayerObject*>(copy.get()), nullptr);
  EXPECT_TRUE(copy->equals(target));
  EXPECT_EQ(copy->toString(), "5");
  auto& other = static_cast<Effect::EffectItemLayerObject&>(*copy);
  EXPECT_EQ(other.x.group, &other.xyz); // its own X, Y, Z, not the original's
  other.fromString("6");
  EXPECT_FALSE(other.equals(target));
  // Only the copy went from 5 to 6, so the target reads 6 only if copyValue carried the value
  // over.
  target.copyValue(other);
  EXPECT_EQ(target.toString(), "6");
}

TEST(ChoiceItem, LayerObjectAimsAtShownVideoInputs)
{
  // acquire is paired with the release at the end. The checks between them are EXPECT because a
  // failing ASSERT would return before the release.
  Edit::EditService& edit = Edit::EditService::acquire();
  auto scene = edit.getProject().getOrCreateScene(7);
  // Puts an object with the given input on a layer counted from 0, covering frames 10 to 20.
  auto add = [&](int layer, std::shared_ptr<Effect::EffectBase> input) {
    auto object = scene->addObject(layer, 10, 20);
    object->chain.push_back(std::move(input));
    return object;
  };
  auto image = add(0, std::make_shared<Effect::ImageLoad>());
  auto movie = add(1, std::make_shared<Effect::MovieLoad>());
  add(2, std::make_shared<Effect::AudioLoad>());
  add(3, std::make_shared<Effect::ImageLoad>())->chain.front()->disabled = 1;
  add(4, std::make_shared<Effect::ImageLoad>());
  scene->ensureLayer(4).settings()->hide = true;
  scene->addObject(5, 10, 20); // no effects
  scene->updateLayers();

  Render::ObjectContext context;
  context.scene = scene.get();
  context.frame = 15;
  // The item counts layers from 1 and addObject from 0, so 1 finds the image on layer 0 and 2 the
  // movie on layer 1. Then 3 is audio only, 4 has its input disabled, 5 is on a hidden layer and 6
  // has no effects. 0 and -1 name no layer, and 7 and 1000 have no object.
  struct Case {
    int layer;
    std::shared_ptr<Edit::Object> target;
  } cases[] = {{1, image},   {2, movie},   {3, nullptr},  {4, nullptr}, {5, nullptr},
               {6, nullptr}, {0, nullptr}, {-1, nullptr}, {7, nullptr}, {1000, nullptr}};
  for (const Case& c : cases)
    EXPECT_EQ(Effect::EffectItemLayerObject::findTarget(context, c.layer), c.target) << c.layer;
  context.frame = 21; // after the objects
  EXPECT_EQ(Effect::EffectItemLayerObject::findTarget(context, 1), nullptr);
  context.scene = nullptr;
  EXPECT_EQ(Effect::EffectItemLayerObject::findTarget(context, 1), nullptr);
  Edit::EditService::release();
}

TEST(ChoiceItem, TargetPositionsFollowTheLayerItemsPoints)
{
  EffectTest::MovementTable movements;
  Effect::EffectItemLayerObject target(nullptr, 0, 0, 1000, 1);
  target.fromString("1,4,7,直線移動,1");
  // The text holds three values, so each position item must end up with three points and share the
  // layer item's movement, flags and curve.
  target.followPoints();
  for (const Effect::EffectItemNumber* item : {&target.x, &target.y, &target.z}) {
    EXPECT_EQ(item->pointCount(), 3);
    EXPECT_EQ(item->movement, target.movement);
    EXPECT_EQ(item->flags, target.flags);
    EXPECT_EQ(item->curve, target.curve);
  }
}

TEST(ChoiceItem, FontSavedUnderAnotherLanguagesNameIsFound)
{
  const auto& fonts = Effect::EffectItemFontSelect::getFontList();
  const Media::FontDefine* ipa = Media::FontManager::Get().findFont(L"IPAGothic");
  if (!ipa)
    GTEST_SKIP() << "IPAGothic is not installed";
  Effect::EffectItemFontSelect font(nullptr, L"フォント");
  // a project written under a Japanese locale names the family in Japanese, and the other way round
  for (const char* saved : {"IPAゴシック", "IPAGothic"}) {
    // fromString leaves the value alone when a name is unknown, so without this reset the second
    // spelling could pass on the result of the first.
    font.value = -1;
    font.fromString(saved);
    EXPECT_EQ(font.value, fonts.getValue(ipa->name)) << saved;
  }
}
