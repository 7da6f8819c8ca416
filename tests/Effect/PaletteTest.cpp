// Palettes of "%Default%" and the preset colours made of their named slots.
#include <gtest/gtest.h>

#include <filesystem>

#include "Effect/Preset/PaletteDefine.h"
#include "Effect/Preset/PaletteManager.h"
#include "LogCapture.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Text.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The palette folder, emptied of palettes for each test.
class Palettes : public ::testing::Test {
protected:
  void SetUp() override
  {
    folder = System::File::nativePath(System::FileName::toExpandedPath(L"%Default%"));
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".palette")
        fs::remove(entry.path());
  }
  void TearDown() override
  {
    fs::create_directories(folder);
    SetUp();
  }
  std::vector<std::string> presetNames() const
  {
    std::vector<std::string> names;
    for (const Effect::PresetColorDefine* d : manager.getPresetColorList())
      names.push_back(System::wideToUtf8(d->name));
    return names;
  }
  fs::path folder;
  Effect::PaletteManager manager;
};

} // namespace

TEST_F(Palettes, EmptyFolderGivesTheDefaultPaletteAndItsFileReadsBack)
{
  fs::remove_all(folder); // also when the folder has gone
  manager.reloadPalette();
  ASSERT_EQ(manager.paletteCount(), 1u);
  const auto palette = manager.findPalette(L"default");
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->colors.size(), 64u);
  EXPECT_EQ(presetNames(),
            (std::vector<std::string>{"white", "red", "yellow", "green", "aqua", "blue", "magenta", "black"}));
  // each row runs down from the named colour in eighths
  const Media::ColorF redSecond = palette->colors[9].color;
  EXPECT_FLOAT_EQ(redSecond.r, 0.875f);
  EXPECT_FLOAT_EQ(redSecond.g, 0.0f);
  EXPECT_TRUE(palette->colors[9].name.empty());
  EXPECT_FLOAT_EQ(palette->colors[15].color.r, 0.125f);

  const std::string file = TestSupport::readFile(folder / "default.palette");
  EXPECT_EQ(file.substr(0, 26), "0=ffffff|white\r\n1=dfdfdf\r\n");
  auto read = Effect::PaletteDefine::loadPaletteFile(System::FileName::toExpandedPath(L"%Default%/default.palette"));
  ASSERT_TRUE(read);
  for (size_t i = 0; i < 64; ++i) {
    EXPECT_EQ(Media::colorToRGB8(read->at(i).color).toString(),
              Media::colorToRGB8(palette->colors[i].color).toString());
    EXPECT_EQ(read->at(i).name, palette->colors[i].name);
  }
}

TEST_F(Palettes, LinesThatDoNotReadAreSkippedAndAPresetNameIsRegisteredOnce)
{
  TestSupport::writeFile(folder / "a.palette", "\xEF\xBB\xBF"
                                               "3=ff0000|red\r\n"
                                               "; 4=00ff00|comment\r\n"
                                               "64=00ff00|past the end\r\n"
                                               "5=0000ff=1|two points\r\n"
                                               "no point\r\n"
                                               "6=zzzzzz|not a colour\r\n"
                                               " 7 = 00ff80 |mint|ignored\n");
  TestSupport::writeFile(folder / "group.b.palette", "0=123456|red\r\n1=654321|\xe8\x8c\xb6\r\n");
  manager.reloadPalette();
  ASSERT_EQ(manager.paletteCount(), 2u);
  const auto a = manager.findPalette(L"a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Media::colorToRGB8(a->colors[3].color).toString(), "ff0000");
  EXPECT_EQ(a->colors[3].name, L"red");
  EXPECT_EQ(Media::colorToRGB8(a->colors[7].color).toString(), "00ff80");
  EXPECT_EQ(a->colors[7].name, L"mint");
  for (int i : {0, 4, 5, 6, 63}) {
    EXPECT_EQ(Media::colorToRGB8(a->colors[size_t(i)].color).toString(), "000000") << i;
    EXPECT_TRUE(a->colors[size_t(i)].name.empty()) << i;
  }
  // "red" of the second palette adds no second preset colour
  EXPECT_EQ(presetNames(), (std::vector<std::string>{"red", "mint", "茶"}));
  EXPECT_EQ(Media::colorToRGB8(manager.findPresetColor(L"red")->color).toString(), "ff0000");
  // no default palette is made beside existing ones
  EXPECT_FALSE(fs::exists(folder / "default.palette"));
}

TEST_F(Palettes, SlotNamesReadBackAsWrittenOrAreRefused)
{
  // The name bytes of slot 0, and what the slot holds after the read: a name that is not UTF-8
  // (a stray byte, a cut sequence, an overlong form, an encoded surrogate) is refused, the colour
  // stays; line breaks, which would end the saved line, are dropped.
  struct Case {
    const char* what;
    std::string bytes;
    std::wstring name;
  };
  const std::vector<Case> cases = {
      {"ascii", "red", L"red"},
      {"kanji", "\xe8\x8c\xb6", L"茶"},
      {"four-byte", "\xf0\x9f\x8e\xa8", L"\U0001F3A8"},
      {"stray byte",
       "re\xff"
       "d",
       L""},
      {"cut sequence", "\xe8\x8c", L""},
      {"overlong", "\xc0\xaf", L""},
      {"surrogate", "\xed\xa0\x80", L""},
      {"carriage returns", "a\rb\r", L"ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSupport::LogCapture log;
    const std::string text = "0=ff8000|" + c.bytes + "\r\n";
    TestSupport::writeFile(folder / "n.palette", text);
    const std::wstring path = System::FileName::toExpandedPath(L"%Default%/n.palette");
    const auto read = Effect::PaletteDefine::loadPaletteFile(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(Media::colorToRGB8(read->at(0).color).toString(), "ff8000");
    EXPECT_EQ(read->at(0).name, c.name);
    EXPECT_EQ(log.at("WARN").size(), c.name.empty() ? 1u : 0u);
    const bool asRead = System::utf8ToWide(c.bytes) == c.name;

    // Saved and read again: the same slots; a file of valid names is written as it was.
    Effect::PaletteDefine::savePaletteFile(path, *read);
    const std::string saved = TestSupport::readFile(folder / "n.palette");
    if (asRead)
      EXPECT_EQ(saved.substr(0, text.size()), text);
    const auto again = Effect::PaletteDefine::loadPaletteFile(path);
    ASSERT_TRUE(again);
    for (size_t i = 0; i < 64; ++i) {
      EXPECT_EQ(again->at(i).name, read->at(i).name) << i;
      EXPECT_EQ(Media::colorToRGB8(again->at(i).color).toString(), Media::colorToRGB8(read->at(i).color).toString())
          << i;
    }
  }
}

TEST(PaletteNames, SplitIntoNameAndGroup)
{
  const std::pair<const wchar_t*, std::pair<std::wstring, std::wstring>> cases[] = {
      {L"work.skin", {L"skin", L"work"}}, {L"plain", {L"plain", L""}}, {L"a.b.c", {L"a.b.c", L""}},
      {L".hidden", {L".hidden", L""}},    {L"tail.", {L"tail.", L""}}, {L"色.赤系", {L"赤系", L"色"}},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(Effect::PaletteManager::splitPaletteName(name), expected) << System::wideToUtf8(name);
}

TEST_F(Palettes, ListsAreInUtf16OrderAndGroupsAreDistinct)
{
  // U+1F3A8 is a surrogate pair in UTF-16 (0xD83C...), which sorts before U+FF21; by code point
  // it would come after.
  for (const char* name : {"b.two", "\xef\xbc\xa1", "\xf0\x9f\x8e\xa8", "a.one", "b.one", "zeta"})
    TestSupport::writeFile(folder / (std::string(name) + ".palette"), "0=ffffff\r\n");
  manager.reloadPalette();
  std::vector<std::string> order;
  for (const auto& entry : manager.getPaletteList())
    order.push_back(System::wideToUtf8(entry.group) + "|" + System::wideToUtf8(entry.name));
  EXPECT_EQ(order,
            (std::vector<std::string>{"a|one", "b|one", "b|two", "|zeta", "|\xf0\x9f\x8e\xa8", "|\xef\xbc\xa1"}));
  EXPECT_EQ(manager.getPaletteGroupList(), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST_F(Palettes, NamingASlotMovesTheNameAndSavesBothPalettes)
{
  TestSupport::writeFile(folder / "a.palette", "0=ff0000|red\r\n");
  TestSupport::writeFile(folder / "b.palette", "5=00ff00\r\n");
  manager.reloadPalette();
  const auto b = manager.findPalette(L"b");
  ASSERT_TRUE(manager.setColorName(*b, 5, std::wstring(L"red")));
  EXPECT_TRUE(manager.findPalette(L"a")->colors[0].name.empty());
  EXPECT_EQ(TestSupport::readFile(folder / "a.palette").substr(0, 10), "0=ff0000\r\n");
  EXPECT_NE(TestSupport::readFile(folder / "b.palette").find("5=00ff00|red\r\n"), std::string::npos);
  // the preset colour now has the new slot's colour, and exists once
  EXPECT_EQ(presetNames(), (std::vector<std::string>{"red"}));
  EXPECT_EQ(Media::colorToRGB8(manager.findPresetColor(L"red")->color).toString(), "00ff00");
  // unnaming
  ASSERT_TRUE(manager.setColorName(*b, 5, std::nullopt));
  EXPECT_TRUE(presetNames().empty());
  EXPECT_EQ(TestSupport::readFile(folder / "b.palette").find("|red"), std::string::npos);
  // labels offered when naming: the distinct labels in the preset order
  manager.setColorName(*b, 1, std::wstring(L"x"));
  manager.setColorName(*b, 2, std::wstring(L"y"));
  manager.setColorName(*b, 3, std::wstring(L"z"));
  manager.findPresetColor(L"x")->label = L"warm";
  manager.findPresetColor(L"y")->label = L"cold";
  manager.findPresetColor(L"z")->label = L"warm";
  EXPECT_EQ(manager.getPresetColorSelection(), (std::vector<std::wstring>{L"warm", L"cold"}));
}

TEST_F(Palettes, RenameMovesTheFileOverAnotherPaletteOfTheNewName)
{
  using Conflict = Effect::PaletteManager::RenameConflict;
  TestSupport::writeFile(folder / "Work.palette", "0=111111\r\n");
  TestSupport::writeFile(folder / "work.palette", "0=222222\r\n");
  TestSupport::writeFile(folder / "other.palette", "0=333333\r\n");
  manager.reloadPalette();
  // a file whose name differs only in case is another palette, as any other file of the name
  EXPECT_EQ(Effect::PaletteManager::renameConflict(L"Work", L"work"), Conflict::Overwrite);
  EXPECT_EQ(Effect::PaletteManager::renameConflict(L"Work", L"other"), Conflict::Overwrite);
  EXPECT_EQ(Effect::PaletteManager::renameConflict(L"Work", L"new"), Conflict::None);
  EXPECT_EQ(Effect::PaletteManager::renameConflict(L"Work", L"Work"), Conflict::None);
  manager.renamePalette(*manager.findPalette(L"Work"), L"work");
  EXPECT_FALSE(fs::exists(folder / "Work.palette"));
  EXPECT_EQ(TestSupport::readFile(folder / "work.palette"), "0=111111\r\n");

  // a rename moves the file and the palettes are read again
  manager.renamePalette(*manager.findPalette(L"work"), L"g.renamed");
  EXPECT_FALSE(fs::exists(folder / "work.palette"));
  EXPECT_EQ(TestSupport::readFile(folder / "g.renamed.palette"), "0=111111\r\n");
  ASSERT_NE(manager.findPalette(L"g.renamed"), nullptr);
  EXPECT_EQ(manager.findPalette(L"work"), nullptr);
  // only a case change with no other file: a plain rename, no question
  EXPECT_EQ(Effect::PaletteManager::renameConflict(L"other", L"Other"), Conflict::None);
  manager.renamePalette(*manager.findPalette(L"other"), L"Other");
  EXPECT_NE(manager.findPalette(L"Other"), nullptr);
}
