// The effect-authoring kit: one shared resource per class built on the registered prototype, the
// built-in table's numbers, and the rule that effect code draws through the Media and Shader layers.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "Edit/Object.h"
#include "Effect/BuiltinEffectTable.h"
#include "Effect/EffectClass.h"
#include "RegistryFixture.h"
#include "System/Text.h"
#include "TestSupport.h"

using EffectTest::RegistryFixture;

namespace {

// Having a nested CommonResource is what gives this class a shared resource. KitPlain has none and
// covers the other case.
class KitFilter : public Effect::EffectClass<KitFilter> {
public:
  struct CommonResource {
    CommonResource()
    {
      // The failure is armed for one construction only: the flag is cleared before the throw. The
      // counter rises after this point, so a failed attempt is not counted.
      if (failNext) {
        failNext = false;
        throw std::runtime_error("no shader");
      }
      ++made;
    }
    int value = 42;
    static inline int made = 0;
    static inline bool failNext = false;
  };
  KitFilter() : EffectClass(L"キットテスト", Effect::EffectType::Filter, Effect::MediaType::Video) {}
};

class KitPlain : public Effect::EffectClass<KitPlain> {
public:
  KitPlain() : EffectClass(L"キット素", Effect::EffectType::Filter, Effect::MediaType::Video) {}
};

} // namespace

TEST_F(RegistryFixture, KitBuildsOneResourcePerClassAndEveryInstanceSharesIt)
{
  // The counter is static and outlives a test, so it starts from zero here.
  KitFilter::CommonResource::made = 0;
  ASSERT_NE(registry->registerEffect<KitFilter>(), nullptr);
  ASSERT_NE(registry->registerEffect<KitPlain>(), nullptr);
  // Registering builds the resource once. The count is still 1 at the end, after creating and
  // copying instances.
  EXPECT_EQ(KitFilter::CommonResource::made, 1);
  Effect::EffectDefine& define = registry->findEffect(L"キットテスト");
  auto a = std::dynamic_pointer_cast<KitFilter>(registry->createEffect(L"キットテスト"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->commonResource().value, 42);
  EXPECT_EQ(a->commonResourceIdentity(), define.getPrototype()->commonResourceIdentity());
  // A copied chain keeps sharing it.
  Edit::Object source(0, 0, 10), copy(0, 0, 10);
  // The copy gets an effect object of its own, but its resource is the one of the original.
  source.chain.push_back(a);
  source.copyEffectChain(copy);
  ASSERT_EQ(copy.chain.size(), 1u);
  EXPECT_NE(copy.chain[0], source.chain[0]);
  EXPECT_EQ(copy.chain[0]->commonResourceIdentity(), a->commonResourceIdentity());
  EXPECT_EQ(KitFilter::CommonResource::made, 1);
  EXPECT_FALSE(registry->createEffect(L"キット素")->hasCommonResource());

  // An instance without a resource says so instead of reading through null.
  KitFilter alone;
  // This instance was constructed directly, not through the registry, so nobody gave it a
  // resource.
  EXPECT_EQ(TestSupport::exceptionText([&] { alone.commonResource(); }),
            "common resource not created.\n\n[Note]\nキットテスト\n\n[Place]\n"
            "Effect::EffectClass::commonResource()");
  // A resource that cannot be built leaves the one the instance had.
  KitFilter::CommonResource::failNext = true;
  EXPECT_THROW(a->createCommonResource(), std::runtime_error);
  // The new resource must exist before the old one is let go, otherwise the failed build would
  // leave the instance with nothing.
  EXPECT_EQ(a->commonResourceIdentity(), define.getPrototype()->commonResourceIdentity());
}

TEST_F(RegistryFixture, BuiltinTableNumbersAreUniqueAndGiveTheMenuOrder)
{
  std::set<int> numbers;
  std::vector<std::wstring> tableNames;
  // One below the first number, so that the first entry may use exactly kFirstEffectOrder.
  int previous = Effect::kFirstEffectOrder - 1;
  for (const Effect::BuiltinEffectEntry& entry : Effect::builtinEffectTable()) {
    EXPECT_TRUE(numbers.insert(entry.order).second) << entry.order;
    // Strictly rising, so the table has to be written in menu order. Gaps are allowed.
    EXPECT_GT(entry.order, previous) << System::wideToUtf8(entry.displayName);
    previous = entry.order;
    EXPECT_EQ(registry->findEffect(entry.displayName).order, entry.order) << System::wideToUtf8(entry.displayName);
    tableNames.push_back(entry.displayName);
  }
  // Equal counts mean the registry holds no effect that the table lacks.
  EXPECT_EQ(registry->getEffects().size(), tableNames.size());
  std::vector<std::wstring> menu;
  for (const Effect::EffectMenuDefine* define : registry->getEffectMenuList(0, 0, 0))
    menu.push_back(define->getName());
  EXPECT_EQ(menu, tableNames);
}

TEST(EffectKit, EffectCodeDrawsOnlyThroughTheMediaAndShaderLayers)
{
  // Three steps up from a fixture file lead to the folder that contains src.
  const std::filesystem::path effects =
      TestSupport::fixture("x").parent_path().parent_path().parent_path() / "src" / "Effect";
  ASSERT_TRUE(std::filesystem::is_directory(effects)) << effects;
  // Finds includes from epoxy, GL or EGL and calls such as glClear(, which need a capital after
  // gl. A word like glow( does not match, but a call named in a comment does.
  const std::regex raw(R"((#include\s*<(epoxy|GL|EGL)/)|\bgl[A-Z]\w*\s*\()");
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(effects)) {
    if (!entry.is_regular_file())
      continue;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
      EXPECT_FALSE(std::regex_search(line, raw)) << entry.path() << ":" << number << ": " << line;
    ++files;
  }
  // A folder with hardly any files would pass the loop without checking much, so a minimum is
  // required.
  EXPECT_GT(files, 10);
}
