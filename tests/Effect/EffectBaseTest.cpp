// The effect base: ids, the item list, change notification, value copies, and the simple items.
#include <gtest/gtest.h>

#include "Effect/EffectBase.h"
#include "Effect/Item/EffectEvent.h"
#include "Effect/Item/EffectItemButton.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemGroupLabel.h"
#include "Effect/Item/EffectItemInteger.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemString.h"
#include "EffectTestSupport.h"

namespace {

// A small video filter that exists without the registry. It has three items of different kinds and
// records each event it receives, so a test can see what reached itemEvent.
class TestFilter : public Effect::EffectBase {
public:
  TestFilter(const wchar_t* name = L"テスト") : EffectBase(name, Effect::EffectType::Filter, Effect::MediaType::Video)
  {
    category = L"基本効果";
  }
  std::shared_ptr<EffectBase> create() override { return std::make_shared<TestFilter>(); }
  bool itemEvent(Effect::EffectEvent& event) override
  {
    // Keeps the code and the item's address, which lets a test check which member sent the event.
    events.push_back({event.code, event.item()});
    return true;
  }

  // Each item enters itself in the list it is given, so the declaration order is the index order
  // that the tests use.
  Effect::EffectItemCheck check{&items, L"チェック", false};
  Effect::EffectItemNumber number{&items, L"数値", 1, 0, 10, 0.1};
  Effect::EffectItemInteger integer{&items, L"整数", 3, 0, 1000};
  std::vector<std::pair<int, Effect::EffectItem*>> events;
};

class EffectBaseTest : public ::testing::Test {
protected:
  // A fixture member lives for the whole test body, so it outlasts the effects made there,
  // including the number that is given a movement by name.
  EffectTest::MovementTable movements;
};

} // namespace

TEST_F(EffectBaseTest, InstancesTakeConsecutiveIdsAndListItemsInDeclarationOrder)
{
  TestFilter a;
  auto b = a.create();
  // Holds only because no other effect is constructed between the two.
  EXPECT_EQ(b->instanceId, a.instanceId + 1);
  ASSERT_EQ(a.items.size(), 3u);
  EXPECT_EQ(a.items[0], &a.check);
  EXPECT_EQ(a.items[1], &a.number);
  EXPECT_EQ(a.items[2], &a.integer);
  EXPECT_EQ(a.getDisplayName(), L"テスト");
  // TestFilter does not set the attribute, the 1 comes from the base constructor.
  EXPECT_EQ(a.attribute, 1);
  EXPECT_EQ(a.findItem(L"整数"), &a.integer);
  EXPECT_EQ(a.findItem(L"なし"), nullptr);
}

TEST_F(EffectBaseTest, OperationsAClassDoesNotProvideThrowNotImplement)
{
  TestFilter a;
  Render::ObjectContext context;
  // Returns an empty text when nothing is thrown, so a call that unexpectedly succeeds fails the
  // comparison too.
  const auto message = [&](const std::function<void()>& f) -> std::string {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(message([&] { a.inputVideo(context); }), "not implement.\n\n[Place]\nEffect::EffectBase::inputVideo()");
  EXPECT_EQ(message([&] { a.filterVideo({}, context); }),
            "not implement.\n\n[Place]\nEffect::EffectBase::filterVideo()");
  EXPECT_EQ(message([&] { a.getLayerRange(); }), "not implement.\n\n[Place]\nEffect::EffectBase::getLayerRange()");
  // These three have a neutral answer in the base instead of an exception, so a class may leave
  // them out.
  EXPECT_EQ(a.queryMedia(0), 0);
  EXPECT_FALSE(a.acceptsDroppedFile(L"a.png"));
  EXPECT_EQ(a.getDefaultInput(), nullptr);
}

TEST_F(EffectBaseTest, OnlyNotifyingItemsReachItemEvent)
{
  auto effect = std::make_shared<TestFilter>();
  // The check has notify at 0, so the call ends without an event.
  Effect::EffectBase::notifyItemChange(nullptr, nullptr, effect, effect->check);
  EXPECT_TRUE(effect->events.empty());
  effect->number.notify = 1;
  Effect::EffectBase::notifyItemChange(nullptr, nullptr, effect, effect->number);
  ASSERT_EQ(effect->events.size(), 1u);
  EXPECT_EQ(effect->events[0].first, Effect::kItemChanged);
  EXPECT_EQ(effect->events[0].second, &effect->number);
}

TEST_F(EffectBaseTest, SetItemDataCopiesValuesAndHiddenFlagsButNotEffectFlags)
{
  TestFilter a, b;
  a.check.value = 1;
  // A text with a movement, so the copy must carry more than a single number.
  a.number.fromString("2.0,3.0,直線移動,0");
  a.integer.hidden = 1;
  a.disabled = 1;
  b.setItemData(a);
  EXPECT_EQ(b.check.value, 1);
  EXPECT_TRUE(b.number.equals(a.number));
  EXPECT_EQ(b.integer.hidden, 1);
  // The disable flag belongs to the effect, not to its items, and stays as it was in the target.
  EXPECT_EQ(b.disabled, 0);

  // Same class and same items under another name: the name alone is enough to refuse the copy.
  TestFilter other(L"別物");
  try {
    other.setItemData(a);
    FAIL();
  } catch (const std::exception& e) {
    // A search from position 0 only asks whether the message starts with this text, since more may
    // follow.
    EXPECT_EQ(std::string(e.what()).rfind("different effect.", 0), 0u);
  }
  // Keeps the name but has a fourth item, so it passes the name check and reaches the one for the
  // number of items.
  struct Longer : TestFilter {
    Effect::EffectItemCheck extra{&items, L"追加", false};
  } longer;
  try {
    longer.setItemData(a);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("different number of items.", 0), 0u);
  }
}

TEST_F(EffectBaseTest, SimpleItemTextForms)
{
  Effect::ItemList list;
  Effect::EffectItemCheck check(&list, L"c", false);
  // The text is read as a whole number and any value but zero becomes 1. Leading spaces and
  // trailing characters are accepted, so "1x" counts as 1.
  struct CheckCase {
    const char* text;
    int value;
  } checks[] = {{"2", 1}, {"-1", 1}, {"0", 0}, {" 1", 1}, {"1x", 1}};
  for (const auto& c : checks) {
    check.fromString(c.text);
    EXPECT_EQ(check.value, c.value) << c.text;
    EXPECT_EQ(check.toString(), c.value ? "1" : "0");
  }
  check.value = 1;
  // Text without a number throws before the value is touched.
  EXPECT_THROW(check.fromString("x"), std::invalid_argument);
  EXPECT_EQ(check.value, 1);

  Effect::EffectItemInteger integer(&list, L"i", 0, 0, 1000);
  integer.fromString("5000"); // the range only limits the control
  EXPECT_EQ(integer.value, 5000);
  EXPECT_EQ(integer.toString(), "5000");
  integer.fromString("-12abc");
  EXPECT_EQ(integer.value, -12);
  EXPECT_THROW(integer.fromString("abc"), std::invalid_argument);
  // Too large for an int: a different exception from the one for no number, and again the old -12
  // stays.
  EXPECT_THROW(integer.fromString("99999999999"), std::out_of_range);
  EXPECT_EQ(integer.value, -12);

  Effect::EffectItemString text(&list, L"s", L"");
  // The literal holds a backslash and the letter n, not a line break. The item neither unescapes
  // nor escapes it.
  text.fromString("a\\nb=日本");
  EXPECT_EQ(text.text, L"a\\nb=日本");
  EXPECT_EQ(text.toString(), "a\\nb=日本");

  Effect::EffectItemButton button(
      &list, L"b", [] {}, 0.8f, 1.0f);
  Effect::EffectItemGroupLabel label(&list, L"描画");
  Effect::EffectItemGroupLabel otherLabel(nullptr, L"音声");
  EXPECT_EQ(button.toString(), "");
  EXPECT_EQ(label.toString(), "");
  // A label has no value: it ignores text, writes none and equals a label with another caption.
  label.fromString("anything");
  EXPECT_TRUE(label.equals(otherLabel));
  // Check, integer, string, button and one label. The label built with a null list joined none.
  EXPECT_EQ(list.size(), 5u);

  // A clone has the same kind and value but is not entered in the list.
  auto clone = integer.clone();
  EXPECT_EQ(clone->kind, Effect::EffectItemKind::Integer);
  EXPECT_TRUE(clone->equals(integer));
  EXPECT_EQ(list.size(), 5u);
  // For an item without a file, setting a path throws while asking for one gives null.
  EXPECT_THROW(integer.setFilePath(L"/a"), std::runtime_error);
  EXPECT_EQ(integer.getFilePath(), nullptr);
}
