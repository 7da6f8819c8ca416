/*
 * Checks how the translation service lists, loads, installs and swaps language files. The loaded
 * tables belong to the process, not to a service object: a TranslateService is set up with a
 * Language and loadLanguage() is called, and the static translate calls then answer from whatever
 * was loaded last. Tests put files into the real language folder, so that folder and the active
 * language are the shared state that has to be put back between tests. A text without a
 * translation comes back as it went in, which is why many expectations compare a text with itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "Dialog/AnswerSeam.h"
#include "Dialog/MessageBox.h"
#include "FifoFile.h"
#include "LogCapture.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Text.h"
#include "TestSupport.h"
#include "Translate/TranslateService.h"

using Translate::TableType;
using Translate::TranslateService;
namespace fs = std::filesystem;

namespace {
// Works on the folder that %Language% names and empties it before and after each test, so that
// variable must lead to a folder whose content may be lost.
class TranslateFixture : public ::testing::Test {
protected:
  void SetUp() override
  {
    language = fs::path(System::wideToUtf8(System::FileName::getVariable(L"%Language%")));
    // fs::remove takes a file, a link itself (not its target) or an empty folder; a folder with
    // content would make it throw.
    for (const auto& e : fs::directory_iterator(language)) {
      fs::remove(e.path());
    }
    // Answering no makes the automatic choice take a language file; a yes would leave the texts
    // untranslated, as AutomaticChoiceHappensOnce shows.
    TranslateService::setJapaneseUserQuery([] { return false; });
  }
  void TearDown() override
  {
    for (const auto& e : fs::directory_iterator(language)) {
      fs::remove(e.path());
    }
    TranslateService::setJapaneseUserQuery(nullptr);
    // Leave the process without an active language.
    TranslateService t;
    // A new service starts with "*", the automatic choice, so the name has to be emptied before
    // the load to end with no active language.
    t.Language.clear();
    t.loadLanguage();
  }
  fs::path language;
};
} // namespace

TEST_F(TranslateFixture, FiveTablesFromALanguageFile)
{
  // The file name without its extension is the language name: "English.tvl2" is loaded by the
  // Language "English".
  fs::copy_file(TestSupport::fixture("lang/English.tvl2"), language / "English.tvl2");
  TranslateService t;
  t.Language = L"English";
  t.loadLanguage();
  ASSERT_TRUE(TranslateService::isActive());
  struct Case {
    TableType table;
    std::wstring in, out;
  } cases[] = {
      {TableType::Effect, L"\u52D5\u753B\u30D5\u30A1\u30A4\u30EB", L"Video file"},
      {TableType::Message, L"\u4FDD\u5B58\u3057\u307E\u3059\u304B\uFF1F", L"Save?"},
      {TableType::Message, L"\u4E8C\u884C\n\u76EE", L"Two\nlines"},
      {TableType::Message, L"\u7A7A", L"\u7A7A"}, // an empty value translates to the key
      {TableType::Menu, L"\u30D5\u30A1\u30A4\u30EB", L"File"},
      {TableType::Dialog, L"\u540D\u524D", L"Name"},
      {TableType::Name, L"\u30EB\u30FC\u30C8", L"Root"},
      {TableType::Effect, L"\u30D5\u30A1\u30A4\u30EB", L"\u30D5\u30A1\u30A4\u30EB"}, // tables are separate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TranslateService::translate(c.table, c.in), c.out);
  }
  // Tables can also be named by text; an unknown table name is no error and gives the text back.
  EXPECT_EQ(TranslateService::translate("Menu", L"\u30D5\u30A1\u30A4\u30EB"), L"File");
  EXPECT_EQ(TranslateService::translate("Unknown", L"\u30D5\u30A1\u30A4\u30EB"), L"\u30D5\u30A1\u30A4\u30EB");
  // A null text gives the empty text, by table name as by table.
  EXPECT_EQ(TranslateService::translate("Menu", static_cast<const wchar_t*>(nullptr)), L"");
  EXPECT_EQ(TranslateService::translate(TableType::Menu, static_cast<const wchar_t*>(nullptr)), L"");
  EXPECT_EQ(TranslateService::translateMenu(L"\u30D5\u30A1\u30A4\u30EB"), L"File");
  // Loading with an empty name drops the tables that the same object loaded before.
  t.Language.clear();
  t.loadLanguage();
  EXPECT_FALSE(TranslateService::isActive());
  EXPECT_EQ(TranslateService::translateMenu(L"\u30D5\u30A1\u30A4\u30EB"), L"\u30D5\u30A1\u30A4\u30EB");
}

TEST_F(TranslateFixture, AutomaticChoiceHappensOnce)
{
  // B is written before A, so a list or a choice that followed the order of writing would fail
  // here.
  TestSupport::writeFile(language / "B.tvl2", "[Menu]\nx=y\n");
  TestSupport::writeFile(language / "A.tvl2", "[Menu]\nx=z\n");
  {
    TranslateService t;
    EXPECT_EQ(t.Language, L"*");
    EXPECT_EQ(t.getLanguageList(), (std::vector<std::wstring>{L"Default", L"A", L"B"}));
    t.loadLanguage();
    // The load writes its choice back: "*" has become "A", so another load of this object would
    // start from a fixed name.
    EXPECT_EQ(t.Language, L"A");
    EXPECT_EQ(TranslateService::translate(TableType::Menu, L"x"), L"z");
  }
  TranslateService::setJapaneseUserQuery([] { return true; });
  // The new object begins with "*" again. Both files are still there, but the yes leads to the
  // empty name and also switches off the tables loaded from A.
  TranslateService ja;
  ja.loadLanguage();
  EXPECT_EQ(ja.Language, L"");
  EXPECT_FALSE(TranslateService::isActive());
}

TEST_F(TranslateFixture, MissingFileLoadsEmptyAndActive)
{
  // Being active tells only that a language is set, not that its tables hold anything.
  TranslateService t;
  t.Language = L"Nowhere";
  t.loadLanguage();
  EXPECT_TRUE(TranslateService::isActive());
  EXPECT_EQ(TranslateService::translate(TableType::Menu, L"x"), L"x");
}

TEST_F(TranslateFixture, DroppedFileIsInstalledAndActivated)
{
  TestSupport::TempDir drop;
  TestSupport::writeFile(language / "English.tvl2", "[Menu]\nx=old\n");
  fs::copy_file(TestSupport::fixture("lang/English.tvl2"), drop / "English.tvl2");
  // A link planted where the copy's temporary once went is neither followed nor installed.
  TestSupport::writeFile(drop / "victim", "mine");
  fs::create_symlink(drop / "victim", language / "English.tvl2.tmp");
  Dialog::AnswerSeam seam;
  static int applied = 0; // the listener stays registered for the whole run
  // The static initializer adds the listener once per process, so a repeated run of this test does
  // not count each event twice. The counter is static too, as the listener outlives the test body.
  static const bool registered = [] {
    TranslateService::addApplyListener([] { ++applied; });
    return true;
  }();
  (void)registered;
  // Calls that reached the listener before this point, for example in an earlier repeat, must not
  // count.
  applied = 0;
  TranslateService t;
  t.registerLanguageFile(System::utf8ToWide((drop / "English.tvl2").string()));
  EXPECT_EQ(t.Language, L"English");
  EXPECT_EQ(TranslateService::translateMenu(L"\u30D5\u30A1\u30A4\u30EB"), L"File");
  EXPECT_EQ(TranslateService::translate(TableType::Menu, L"x"), L"x"); // the old file was replaced
  // symlink_status looks at the entry itself, where status would follow a link and report its
  // target. Together with the unchanged "victim" this shows that the copy neither wrote through
  // the link nor moved it into place.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(language / "English.tvl2")));
  EXPECT_EQ(TestSupport::readFile(drop / "victim"), "mine");
  EXPECT_EQ(applied, 1);
  const auto calls = seam.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, Dialog::AnswerSeam::Information);
  EXPECT_EQ(calls[0].text, L"\u8A00\u8A9E\u30D5\u30A1\u30A4\u30EB\u3092\u8A2D\u5B9A\u3057\u307E\u3057\u305F");
}

// A dropped file that cannot be copied (removed since the drop, a folder, a FIFO) fails as the
// system's copy does, names the reason, waits for no writer, and leaves the language as it was.
TEST_F(TranslateFixture, ADroppedFileThatCannotBeCopiedFailsAsACopy)
{
  TestSupport::TempDir drop;
  fs::create_directories(drop / "Folder.tvl2");
  // Opening a FIFO for reading waits until a writer comes, so a copy that opened the file before
  // looking at its kind would hang here.
  TestSupport::FifoFile fifo(drop / "Pipe.tvl2");
  struct Case {
    const char* name;
    const char* note; // HRESULT and the system's text
  };
  // The low 16 bits of each HRESULT hold the system's error number: 2 is ENOENT, 0x15 is 21
  // (EISDIR) and 0x5F is 95 (EOPNOTSUPP). These are Linux's numbers and texts.
  const Case cases[] = {
      {"Removed.tvl2", "HRESULT: 0x80070002\nNo such file or directory"},
      {"Folder.tvl2", "HRESULT: 0x80070015\nIs a directory"},
      {"Pipe.tvl2", "HRESULT: 0x8007005F\nOperation not supported"},
  };
  Dialog::AnswerSeam seam;
  TranslateService t;
  // Starting from the empty name makes a failed call that had already stored the new name visible
  // below.
  t.Language = L"";
  for (const Case& c : cases) {
    const std::string text =
        TestSupport::exceptionText([&] { t.registerLanguageFile(System::utf8ToWide((drop / c.name).string())); });
    EXPECT_EQ(text, std::string("CopyFile() failed.\n\n[Note]\n") + c.note +
                        "\n\n[Place]\nTranslate::TranslateService::registerLanguageFile()")
        << c.name;
    EXPECT_FALSE(fs::exists(language / c.name)) << c.name;
  }
  EXPECT_FALSE(fifo.readerBlocked());
  EXPECT_EQ(t.Language, L"");
  EXPECT_FALSE(TranslateService::isActive());
  EXPECT_TRUE(seam.calls().empty());
  // Counts every entry of the folder, so a temporary left under another name would show as well.
  EXPECT_EQ(std::distance(fs::directory_iterator(language), {}), 0);
}

// A translation is cut at kMaxTextLength characters, between characters, with a warning naming
// its line; a key longer than that can be no built-in text and its line is left out.
TEST_F(TranslateFixture, LongTextsAreCutWhenTheFileIsRead)
{
  const size_t max = TranslateService::kMaxTextLength;
  // 4097 characters in 12291 bytes: the limit counts characters of the decoded text, not bytes of
  // the file.
  std::string aa; // "あ" (three bytes) as often as fits the limit and one more
  for (size_t i = 0; i <= max; ++i)
    aa += "\xE3\x81\x82";
  // The limit applies after "\n" has become one character. 4097 pairs take 8194 characters in the
  // file and are cut to 4096 line breaks; one pair fewer still takes 8192 but fits without a
  // warning.
  std::string pairs; // every character a "\n" pair
  for (size_t i = 0; i <= max; ++i)
    pairs += "\\n";
  struct Case {
    const char* key;
    std::string value;
    std::wstring shown;
    bool warned;
  };
  const Case cases[] = {
      {"fits", std::string(max, 'x'), std::wstring(max, L'x'), false},
      {"one over", std::string(max + 1, 'x'), std::wstring(max, L'x'), true},
      {"huge", std::string(8 << 20, 'y'), std::wstring(max, L'y'), true},
      {"wide", aa, std::wstring(max, L'\u3042'), true},
      {"pairs", pairs, std::wstring(max, L'\n'), true},
      {"pairs that fit", pairs.substr(2), std::wstring(max, L'\n'), false},
  };
  std::string file = "[Menu]\n";
  for (const Case& c : cases)
    file += std::string(c.key) + "=" + c.value + "\n";
  file += std::string(max + 1, 'k') + "=long key\n";
  TestSupport::writeFile(language / "Long.tvl2", file);
  // Has to exist before the load, which is when the warnings are written.
  TestSupport::LogCapture log;
  TranslateService t;
  t.Language = L"Long";
  t.loadLanguage();
  ASSERT_TRUE(TranslateService::isActive());
  std::vector<std::string> warnings;
  for (const auto& l : log.at("WARN"))
    warnings.push_back(l.text);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Comparing inside EXPECT_TRUE keeps a failure from printing texts of thousands of characters.
    EXPECT_TRUE(TranslateService::translate(TableType::Menu, System::utf8ToWide(c.key)) == c.shown) << c.key;
    const std::string line = "Long.tvl2(line " + std::to_string(i + 2) + ")";
    const bool warned = std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) {
      return w.find("cut to 4096 characters") != std::string::npos && w.find(line) != std::string::npos;
    });
    EXPECT_EQ(warned, c.warned) << c.key;
  }
  const std::wstring longKey(max + 1, L'k');
  EXPECT_EQ(TranslateService::translate(TableType::Menu, longKey), longKey);
  const std::string keyLine = "Long.tvl2(line " + std::to_string(std::size(cases) + 2) + ")";
  EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) {
    return w.find("key too long") != std::string::npos && w.find(keyLine) != std::string::npos;
  }));
  // Four cut values (one over, huge, wide, pairs) and the one long key.
  EXPECT_EQ(warnings.size(), 5u);
  for (const std::string& w : warnings)
    EXPECT_LT(w.size(), 1000u); // the line is named, not quoted
}

TEST_F(TranslateFixture, SwappingTablesWhileOtherThreadsRead)
{
  TestSupport::writeFile(language / "L1.tvl2", "[Effect]\nk=one\n");
  TestSupport::writeFile(language / "L2.tvl2", "[Effect]\nk=two\n");
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (!stop) {
        const std::wstring v = TranslateService::translate(TableType::Effect, L"k");
        // "k" itself is allowed because the readers start before the first load, when there is no
        // translation yet. Anything else would be a torn or freed text.
        if (v != L"one" && v != L"two" && v != L"k") {
          ++bad;
        }
      }
    });
  }
  TranslateService t;
  for (int i = 0; i < 200; ++i) {
    // Even rounds load L2 and odd ones L1, so each load replaces the other file's table while the
    // readers use it.
    t.Language = (i % 2) ? L"L1" : L"L2";
    t.loadLanguage();
  }
  // Must be set before the joins, as the readers loop until they see it; bad is final only after
  // them.
  stop = true;
  for (auto& r : readers) {
    r.join();
  }
  EXPECT_EQ(bad, 0);
}
