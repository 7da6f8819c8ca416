#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "LogCapture.h"
#include "Platform/CodePage.h"
#include "System/IniFile.h"
#include "System/Text.h"
#include "TestSupport.h"

using System::IniFile;
using TestSupport::LogCapture;
namespace fs = std::filesystem;

namespace {
using TestSupport::widePath;
std::string U(const std::wstring& w) { return System::wideToUtf8(w); }

std::string what(const std::function<void()>& f)
{
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no exception)";
}
} // namespace

TEST(IniFile, Grammar)
{
  TestSupport::TempDir dir;
  const fs::path file = dir / "g.ini";
  TestSupport::writeFile(file,
                         "\xEF\xBB\xBF[s]\r\n" // 1: a byte-order mark is skipped
                         "key = value\r\n"     // 2
                         "a=b=c\n"             // 3
                         "=x\n"                // 4: empty key
                         "; comment\n"         // 5
                         "#x=1\n"              // 6: '#' is no comment
                         "\r\n"                // 7
                         "[a] \n"              // 8: malformed (trailing space)
                         "[t]\n"               // 9
                         "k=1\n"               // 10
                         "[s]\n"               // 11: continues s
                         "a=again\n"           // 12: duplicate, first stays
                         "[]\n"                // 13
                         "z=1\n");             // 14: malformed after "[]"
  LogCapture log;
  IniFile ini;
  ini.loadFile(widePath(file));
  const auto s = ini.findSection("s");
  EXPECT_EQ(s.findValue("key ").text, " value");
  EXPECT_EQ(s.findValue("a").text, "b=c");
  EXPECT_EQ(s.findValue("a").line, 3);
  EXPECT_EQ(s.findValue("").text, "x");
  EXPECT_EQ(s.findValue("#x").text, "1");
  EXPECT_EQ(ini.findSection("t").findValue("k").line, 10);
  EXPECT_TRUE(ini.findSection("").exists());
  EXPECT_FALSE(ini.findSection("a] ").exists());
  EXPECT_EQ(ini.getPath(), widePath(file));

  const auto warns = log.at("WARN");
  ASSERT_EQ(warns.size(), 3u);
  EXPECT_EQ(warns[0].text, "ini file line illegal format. file=" + file.string() + "(line 8)");
  EXPECT_EQ(warns[1].text, "ini file parameter duplicate key? file=" + file.string() + "(line 12) section=s key=a");
  EXPECT_EQ(warns[2].text, "ini file line illegal format. file=" + file.string() + "(line 14)");
  const auto verbose = log.at("VERBOSE");
  ASSERT_EQ(verbose.size(), 1u);
  EXPECT_EQ(verbose[0].text, "load ini file : " + file.string() + " (section=3)");
}

TEST(IniFile, MemoryTextAndKeyBeforeSection)
{
  LogCapture log;
  IniFile ini;
  ini.loadMemory("k=before\n[x]\nk=1\nk=2\nbad\n");
  EXPECT_EQ(ini.findSection("x").findValue("k").text, "1");
  const auto warns = log.at("WARN");
  ASSERT_EQ(warns.size(), 3u);
  EXPECT_EQ(warns[0].text, "illegal format. line=1");
  EXPECT_EQ(warns[1].text, "parameter duplicate key? line=4");
  EXPECT_EQ(warns[2].text, "illegal format. line=5");
}

TEST(IniFile, MergedUserOverInstallation)
{
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "user.conf", "[L]\nA=user\n");
  TestSupport::writeFile(dir / "shipped.conf", "[L]\nA=shipped\nB=shipped\n[M]\nC=1\nC=2\n");
  LogCapture log;
  IniFile ini;
  ini.loadFile(widePath(dir / "user.conf"));
  ini.loadFile(widePath(dir / "shipped.conf"), true);
  EXPECT_EQ(ini.findSection("L").findValue("A").text, "user");
  EXPECT_EQ(ini.findSection("L").findValue("B").text, "shipped");
  EXPECT_EQ(ini.findSection("M").findValue("C").text, "1");
  EXPECT_EQ(ini.getPath(), widePath(dir / "user.conf"));
  EXPECT_TRUE(log.at("WARN").empty()); // merge drops later values silently
  // A missing file reads nothing and says nothing; the model is cleared without merge.
  ini.loadFile(widePath(dir / "none.conf"));
  EXPECT_TRUE(ini.getSections().empty());
  EXPECT_FALSE(ini.hasLoadError());
}

TEST(IniFile, AnsiModeAndNonUtf8Warning)
{
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "legacy.svo", "[sorvel]\nname=\x82\xA0\n");
  LogCapture log;
  IniFile ansi;
  ansi.loadFile(widePath(dir / "legacy.svo"), false, true);
  EXPECT_EQ(ansi.findSection("sorvel").findValue("name").toString(), L"\u3042");
  EXPECT_TRUE(log.at("WARN").empty());

  IniFile utf8;
  utf8.loadFile(widePath(dir / "legacy.svo"));
  const auto warns = log.at("WARN");
  ASSERT_EQ(warns.size(), 1u);
  EXPECT_EQ(warns[0].text, "ini file is not UTF-8 text. file=" + (dir / "legacy.svo").string() + "(line 2)");
  EXPECT_EQ(what([&] { utf8.findSection("sorvel").findValue("name").toString(); }),
            "ini file parameter invalid format(UTF8) or undefined.\n\n[Note]\nfile=" + (dir / "legacy.svo").string() +
                "(line 2) section=sorvel key=name\n\n[Place]\nSystem::IniFile::VALUE::toString()");
}

TEST(IniFile, LegacyFileIsConvertedInOnePass)
{
  TestSupport::TempDir dir;
  std::string text = "[sorvel]\n";
  for (int i = 0; i < 50; ++i)
    text += "k" + std::to_string(i) + "=\x82\xA0\n";
  text += "last=\x83\x5D]\n[\x83\x5D]\nx=1\n"; // a trail byte that looks like "]"
  TestSupport::writeFile(dir / "legacy.svo", text);
  IniFile ini;
  const long before = Platform::cp932ConvertersOpened();
  ini.loadFile(widePath(dir / "legacy.svo"), false, true);
  EXPECT_EQ(Platform::cp932ConvertersOpened() - before, 1);
  EXPECT_EQ(ini.findSection("sorvel").findValue("k49").toString(), L"\u3042");
  EXPECT_EQ(ini.findSection("sorvel").findValue("last").toString(), L"\u30BE]");
  EXPECT_EQ(ini.findSection(U(L"\u30BE")).findValue("x").line, 54);
}

TEST(IniFile, UnreadableFileIsReported)
{
  TestSupport::TempDir dir;
  // A folder where the file should be: found, but it cannot be read.
  fs::create_directory(dir / "settings.ini");
  LogCapture log;
  IniFile ini;
  ini.loadFile(widePath(dir / "settings.ini"));
  EXPECT_TRUE(ini.hasLoadError());
  const auto warns = log.at("WARN");
  ASSERT_EQ(warns.size(), 1u);
  EXPECT_EQ(warns[0].text, "ini file cannot be read. file=" + (dir / "settings.ini").string());
  EXPECT_FALSE(log.at("ERROR").empty()); // the read failure itself
}

TEST(IniFile, StrictAndDefaultedConversions)
{
  LogCapture log;
  IniFile ini;
  ini.loadMemory("[v]\nnum=12abc\nneg= -7\nbad=abc\nhuge=99999999999\nf=1.5x\nd=2.25\ncolor= ff8000 \n"
                 "color8=ff8000ff\nshort=fff\nnothex=ff80zz\nhalfhex=1g0000\njp=\xE3\x81\x82\n");
  const auto v = ini.findSection("v");
  EXPECT_EQ(v.findValue("num").toInt(), 12);
  EXPECT_EQ(v.findValue("neg").toInt(0), -7);
  EXPECT_EQ(v.findValue("missing").toInt(42), 42);
  EXPECT_FLOAT_EQ(v.findValue("f").toFloat(), 1.5f);
  EXPECT_FLOAT_EQ(v.findValue("missing").toFloat(3.0f), 3.0f);
  EXPECT_DOUBLE_EQ(v.findValue("d").toDouble(), 2.25);
  EXPECT_EQ(v.findValue("jp").toString(), L"\u3042");
  EXPECT_EQ(v.findValue("missing").toString(L"def"), L"def");
  const IniFile::RGBA orange{1.0f, 128 / 255.0f, 0.0f, 1.0f};
  EXPECT_EQ(v.findValue("color").toRGBA(), orange);
  EXPECT_EQ(v.findValue("color8").toRGBA(), orange);
  EXPECT_EQ(v.findValue("missing").toRGBA(IniFile::RGBA{0, 0, 1, 1}), (IniFile::RGBA{0, 0, 1, 1}));

  struct Case {
    std::function<void()> call;
    std::string message;
    std::string place;
  } cases[] = {
      {[&] { v.findValue("bad").toInt(0); }, "ini file parameter invalid format(int).", "toInt"},
      {[&] { v.findValue("bad").toInt(); }, "ini file parameter invalid format(int) or undefined.", "toInt"},
      {[&] { v.findValue("huge").toInt(1); }, "ini file parameter invalid format(int).", "toInt"},
      {[&] { v.findValue("missing").toInt(); }, "ini file parameter invalid format(int) or undefined.", "toInt"},
      {[&] { v.findValue("bad").toFloat(1.0f); }, "ini file parameter invalid format(float).", "toFloat"},
      {[&] { v.findValue("missing").toFloat(); }, "ini file parameter invalid format(float) or undefined.", "toFloat"},
      {[&] { v.findValue("bad").toDouble(); }, "ini file parameter invalid format(double) or undefined.", "toDouble"},
      {[&] { v.findValue("missing").toString(); }, "ini file parameter invalid format(UTF8) or undefined.", "toString"},
      {[&] { v.findValue("short").toRGBA(); }, "ini file parameter invalid format(RGB) or undefined.", "toRGBA"},
      {[&] { v.findValue("nothex").toRGBA(IniFile::RGBA{}); }, "ini file parameter invalid format(RGB).", "toRGBA"},
      {[&] { v.findValue("halfhex").toRGBA(IniFile::RGBA{}); }, "ini file parameter invalid format(RGB).", "toRGBA"},
  };
  for (const Case& c : cases) {
    const std::string text = what(c.call);
    EXPECT_EQ(text.rfind(c.message + "\n\n", 0), 0u) << text;
    EXPECT_NE(text.find("[Place]\nSystem::IniFile::VALUE::" + c.place + "()"), std::string::npos) << text;
  }
}

TEST(IniFile, StrictErrorsNameFileLineSectionAndKey)
{
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "c.conf", "[Config]\nSize=big\nList=1,x\n");
  LogCapture log;
  IniFile ini;
  ini.loadFile(widePath(dir / "c.conf"));
  const std::string path = (dir / "c.conf").string();
  EXPECT_EQ(what([&] { ini.getOrCreateValue("Config", "Size").toInt(); }),
            "ini file parameter invalid format(int) or undefined.\n\n[Note]\nfile=" + path +
                "(line 2) section=Config key=Size\n\n[Place]\nSystem::IniFile::VALUE::toInt()");
  // A split piece keeps the file and line of its source and names the source's key.
  const auto parts = ini.findSection("Config").findValue("List").split(",");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].toInt(), 1);
  EXPECT_EQ(U(parts[1].getPlaceText()), "file=" + path + "(line 3) section=Config key=List");
  EXPECT_EQ(what([&] { ini.findSection("Config").getValue("Missing"); }),
            "ini file parameter undefined.\n\n[Note]\n section=Config key=Missing\n\n[Place]\n"
            "System::IniFile::SectionRef::getValue()");
  // The log line of the builder carries the same note.
  EXPECT_EQ(log.at("ERROR").back().text,
            "ini file parameter undefined. in System::IniFile::SectionRef::getValue() [ section=Config key=Missing]");
}

TEST(IniFile, IndexedSectionsAndCreatedValues)
{
  IniFile ini;
  ini.loadMemory("[scene.0]\na=1\n[scene.2]\na=1\n");
  int count = 0;
  while (ini.findIndexedSection("scene", count).exists()) {
    ++count;
  }
  EXPECT_EQ(count, 1);
  IniFile::VALUE& v = ini.getOrCreateValue("new", "key");
  EXPECT_EQ(v.text, "");
  EXPECT_EQ(v.line, 0);
  EXPECT_EQ(v.file, &ini);
  EXPECT_EQ(v.toInt(9), 9);
}

TEST(IniFile, WriterOutputAndRoundTrip)
{
  TestSupport::TempDir dir;
  {
    LogCapture log;
    IniFile::Save out(widePath(dir / "w.ini"));
    out.writeSection("s");
    out.writeValue("k", std::wstring(L"\u3042=1"));
    out.writeValue("u", "raw;text");
    out.writeValue("n", 5);
    EXPECT_EQ(log.at("VERBOSE").at(0).text, "saveFile : " + (dir / "w.ini").string());
  }
  EXPECT_EQ(TestSupport::readFile(dir / "w.ini"), "[s]\r\nk=\xE3\x81\x82=1\r\nu=raw;text\r\nn=5\r\n");

  IniFile a;
  a.loadMemory("[x]\nk= spaced \nj=\n[y]\nz=\xE3\x81\x82\n");
  a.save(widePath(dir / "rt.ini"));
  IniFile b;
  b.loadFile(widePath(dir / "rt.ini"));
  ASSERT_EQ(b.getSections().size(), a.getSections().size());
  for (const auto& [name, keys] : a.getSections()) {
    for (const auto& [key, value] : keys) {
      EXPECT_EQ(b.findSection(name).findValue(key).text, value.text) << name << "/" << key;
    }
    EXPECT_EQ(b.findSection(name).keys->size(), keys.size());
  }
  // No temporary file is left behind.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 2);
}

TEST(IniFile, FailedSaveKeepsTheOldFile)
{
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "keep.ini", "[old]\na=1\n");
  LogCapture log;
  // An exception while the writer is open leaves the old file untouched.
  try {
    IniFile::Save out(widePath(dir / "keep.ini"));
    out.writeSection("new");
    throw std::runtime_error("writer failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(TestSupport::readFile(dir / "keep.ini"), "[old]\na=1\n");
  // A folder that cannot be written into gives the file error and no file.
  IniFile ini;
  ini.loadMemory("[a]\nb=1\n");
  EXPECT_EQ(what([&] { ini.save(widePath(dir / "missing" / "x.ini")); }).rfind("failed to open file.", 0), 0u);
  EXPECT_FALSE(fs::exists(dir / "missing"));
  // Save-on-destroy writes the model to its own path.
  {
    IniFile own;
    own.loadFile(widePath(dir / "keep.ini"));
    own.getOrCreateValue("old", "b").text = "2";
    own.setSaveOnDestroy(true);
  }
  IniFile back;
  back.loadFile(widePath(dir / "keep.ini"));
  EXPECT_EQ(back.findSection("old").findValue("a").text, "1");
  EXPECT_EQ(back.findSection("old").findValue("b").text, "2");
}

TEST(IniFile, ReplacedFileKeepsItsAccessRights)
{
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "private.ini", "[a]\nb=1\n");
  fs::permissions(dir / "private.ini", fs::perms::owner_read | fs::perms::owner_write);
  IniFile ini;
  ini.loadFile(widePath(dir / "private.ini"));
  ini.save(widePath(dir / "private.ini"));
  EXPECT_EQ(fs::status(dir / "private.ini").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(IniFile, FailedSaveNamesTheFileBeingSaved)
{
  TestSupport::TempDir dir;
  // A folder where the temporary file would go: it cannot be created.
  fs::create_directory(dir / ("x.ini." + std::to_string(::getpid()) + ".tmp"));
  LogCapture log;
  IniFile ini;
  ini.loadMemory("[a]\nb=1\n");
  const std::string error = what([&] { ini.save(widePath(dir / "x.ini")); });
  EXPECT_EQ(error.rfind("failed to open file.\n\n[Note]\n" + (dir / "x.ini").string() + "\n", 0), 0u) << error;
  for (const auto& line : log.at("ERROR"))
    EXPECT_EQ(line.text.find(".tmp"), std::string::npos) << line.text;
  EXPECT_FALSE(fs::exists(dir / "x.ini"));
}

TEST(IniFile, SavingThroughASymbolicLinkWritesItsTarget)
{
  TestSupport::TempDir dir;
  fs::create_directory(dir / "real");
  TestSupport::writeFile(dir / "real" / "settings.ini", "[a]\nb=1\n");
  fs::create_symlink("real/settings.ini", dir / "middle.ini");
  fs::create_symlink(dir / "middle.ini", dir / "link.ini"); // a chain: absolute, then relative
  fs::create_symlink("real/new.ini", dir / "dangling.ini");
  IniFile ini;
  ini.loadMemory("[a]\nb=2\n");
  ini.save(widePath(dir / "link.ini"));
  ini.save(widePath(dir / "dangling.ini"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
  EXPECT_TRUE(fs::is_symlink(dir / "middle.ini"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.ini"));
  EXPECT_EQ(TestSupport::readFile(dir / "real" / "settings.ini"), "[a]\r\nb=2\r\n");
  EXPECT_EQ(TestSupport::readFile(dir / "real" / "new.ini"), "[a]\r\nb=2\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), {}), 2);
}

TEST(IniFile, SaveRemovesTemporariesOfWritersThatDied)
{
  TestSupport::TempDir dir;
  const std::string dead = std::to_string(TestSupport::endedProcessId());
  const std::string dead2 = std::to_string(TestSupport::endedProcessId());
  const std::string own = std::to_string(::getpid());
  // Ours too when no save of ours writes it: an earlier run had the same id.
  const std::vector<std::string> stale = {"x.ini." + dead + ".tmp", "x.ini." + own + ".tmp"};
  const std::vector<std::string> kept = {"x.ini.1.tmp",            // its writer still runs
                                         "y.ini." + dead + ".tmp", // another file's
                                         "x.ini.abc.tmp", "x.ini." + dead + ".tmp.keep", "x.ini"};
  for (const auto& name : stale)
    TestSupport::writeFile(dir / name, "half");
  for (const auto& name : kept)
    TestSupport::writeFile(dir / name, "half");
  fs::create_symlink(dir / "x.ini", dir / ("x.ini." + dead2 + ".tmp")); // not a file a save made
  IniFile ini;
  ini.loadMemory("[a]\nb=1\n");
  ini.save(widePath(dir / "x.ini"));
  for (const auto& name : stale)
    EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const auto& name : kept)
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_TRUE(fs::is_symlink(dir / ("x.ini." + dead2 + ".tmp")));
}

// The start sweeps whole folders: every file's temporaries of ended writers go; one that a save
// of this process is writing stays, and that save still completes.
TEST(IniFile, FolderSweepKeepsWhatASaveOfOursIsWriting)
{
  TestSupport::TempDir dir;
  const std::string dead = std::to_string(TestSupport::endedProcessId());
  const std::string own = std::to_string(::getpid());
  const std::vector<std::string> stale = {"a.ini." + dead + ".tmp", "AutoBackup_1.tvp2." + dead + ".tmp",
                                          "c.ini." + own + ".tmp"};
  const std::vector<std::string> kept = {"a.ini.1.tmp", dead + ".tmp", "." + dead + ".tmp", "notes." + dead + ".txt",
                                         "a.ini"};
  for (const auto& name : stale)
    TestSupport::writeFile(dir / name, "half");
  for (const auto& name : kept)
    TestSupport::writeFile(dir / name, "half");
  {
    IniFile::Save writing(widePath(dir / "b.ini"));
    writing.writeSection("a");
    IniFile::removeStaleTemporaries(widePath(dir.path()));
    EXPECT_TRUE(fs::exists(dir / ("b.ini." + own + ".tmp")));
    writing.close();
  }
  EXPECT_EQ(TestSupport::readFile(dir / "b.ini"), "[a]\r\n");
  for (const auto& name : stale)
    EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const auto& name : kept)
    EXPECT_TRUE(fs::exists(dir / name)) << name;
}

TEST(IniFile, WriterRefusesWhatWouldNotReadBackAsOneLine)
{
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "keep.ini", "[old]\na=1\n");
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"s", "k", "two\nlines"}, {"s", "k", "ends\r"}, {"s", "k\nk", "v"}, {"s\n[t]", "k", "v"}, {"s", "k", "\r\n"},
  };
  for (const Case& c : cases) {
    const std::string error = what([&] {
      IniFile::Save out(widePath(dir / "keep.ini"));
      out.writeSection(std::string(c.section));
      out.writeValue(c.key, std::string(c.value));
      out.close();
    });
    EXPECT_EQ(error.rfind("ini file parameter holds a line break.", 0), 0u) << c.value << ": " << error;
    EXPECT_EQ(TestSupport::readFile(dir / "keep.ini"), "[old]\na=1\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
  }
  // A carriage return inside a value reads back as it was written.
  IniFile ini;
  ini.getOrCreateValue("s", "k").text = "a\rb";
  ini.save(widePath(dir / "cr.ini"));
  IniFile back;
  back.loadFile(widePath(dir / "cr.ini"));
  EXPECT_EQ(back.findSection("s").findValue("k").text, "a\rb");

  // What the reader took from a file writes back: a carriage return closing a section name or a
  // key stays before its "]" or "=".
  TestSupport::writeFile(dir / "odd.ini", "[name\r]\r\nk\r=v\r\n");
  for (int pass = 0; pass < 2; ++pass) {
    IniFile odd;
    odd.loadFile(widePath(dir / "odd.ini"));
    EXPECT_EQ(odd.findSection("name\r").findValue("k\r").text, "v");
    EXPECT_EQ(TestSupport::exceptionText([&] { odd.save(widePath(dir / "odd.ini")); }), "");
    EXPECT_EQ(TestSupport::readFile(dir / "odd.ini"), "[name\r]\r\nk\r=v\r\n");
  }
}
