// The font choice item: its list of installed families and its text form.
#include <gtest/gtest.h>

#include "Effect/EffectItemFontSelect.h"
#include "Media/FontManager.h"
#include "System/Text.h"

namespace {

std::string errorOf(const std::function<void()>& f)
{
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

} // namespace

TEST(ChoiceItem, FontListIsInNameOrderWithTheDefaultFamily)
{
  // U+1F600 is a surrogate pair in UTF-16 (D83D ...) and so sorts before U+FF21.
  Media::FontManager fonts;
  fonts.registerFont({L"b", L"\uFF21", L"A", L"Yu Gothic UI", L"A", L"\U0001F600", L""});
  ASSERT_EQ(fonts.size(), 5u);
  std::vector<std::wstring> byOrder;
  for (const Media::FontDefine* f : fonts.getFontList())
    byOrder.push_back(f->name);
  EXPECT_EQ(byOrder, (std::vector<std::wstring>{L"b", L"\uFF21", L"A", L"Yu Gothic UI",
                                                L"\U0001F600"}));

  Effect::EffectItemSelect::SharedList list;
  EXPECT_EQ(Effect::EffectItemFontSelect::buildFontList(fonts, L"Yu Gothic UI", list), 1);
  std::vector<std::wstring> names;
  for (const auto& [value, name] : list.getItems())
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"A", L"Yu Gothic UI", L"b", L"\U0001F600",
                                              L"\uFF21"}));
  Effect::EffectItemSelect::SharedList other;
  EXPECT_EQ(Effect::EffectItemFontSelect::buildFontList(fonts, L"Missing", other), 0);
}

TEST(ChoiceItem, FontSelectSavesTheFamilyName)
{
  const auto& fonts = Effect::EffectItemFontSelect::getFontList();
  ASSERT_GT(fonts.size(), 0u) << "no font installed";
  const std::wstring last = fonts.getItems().rbegin()->second;
  Effect::ItemList list;
  Effect::EffectItemFontSelect font(&list, L"フォント");
  EXPECT_EQ(font.kind, Effect::EffectItemKind::FontSelect);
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
  EXPECT_EQ(errorOf([&] { Effect::EffectItemFontSelect bad(nullptr, L"f", L"No Such Font"); }),
            "invalid unordered_map<K, T> key");
  named.value = static_cast<int32_t>(fonts.size());
  EXPECT_EQ(errorOf([&] { named.toString(); }), "invalid map<K, T> key");
}
