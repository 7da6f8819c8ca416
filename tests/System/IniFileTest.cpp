/*
 * Checks the ini reader, its typed value conversions and the writer, mostly by loading small files
 * or texts and comparing values, log lines and exception texts. Loading fills a model of sections
 * and keys in which each value remembers its line, so that a later conversion error can name its
 * place. Saving goes through a temporary file that replaces the target only on success; many tests
 * therefore check the old bytes and count the files in the folder afterwards. LogCapture has to be
 * alive before the call whose messages are examined.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FifoFile.h"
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

using FixedNames = TestSupport::FixedTemporaryNames;
void writeOld(const fs::path& path) { TestSupport::writeOldFile(path); }

// Returns the message of the exception thrown by the call, or a marker text when none came, so a
// test that expects an error fails with readable output. TestSupport::exceptionText() gives an
// empty string in that case and is used where success is expected.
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
  // Nothing around "=" is trimmed: "key = value" is stored as the key "key " with the value "
  // value". Only the line end is removed, be it CR LF or LF.
  EXPECT_EQ(s.findValue("key ").text, " value");
  EXPECT_EQ(s.findValue("a").text, "b=c");
  EXPECT_EQ(s.findValue("a").line, 3);
  EXPECT_EQ(s.findValue("").text, "x");
  EXPECT_EQ(s.findValue("#x").text, "1");
  EXPECT_EQ(ini.findSection("t").findValue("k").line, 10);
  // "[]" does make a section with an empty name, but keys below it are not taken: "z=1" is
  // reported as malformed instead.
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
  // The three sections are "s", "t" and the empty one. The second "[s]" continues the first, and
  // the malformed "[a] " adds none.
  EXPECT_EQ(verbose[0].text, "load ini file : " + file.string() + " (section=3)");
}

TEST(IniFile, MemoryTextAndKeyBeforeSection)
{
  LogCapture log;
  IniFile ini;
  // A key ahead of the first section has nowhere to go and is reported as malformed. Text from
  // memory has no path, so these warnings carry only the line.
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
  // The user's file goes first because a merge never overwrites a value already present; in the
  // other order the shipped values would win. The model also keeps the path of this first file,
  // not that of the merged one.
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
  // The third argument reads the file as CP932, so its values are already UTF-8 in the model and
  // no warning is logged.
  ansi.loadFile(widePath(dir / "legacy.svo"), false, true);
  EXPECT_EQ(ansi.findSection("sorvel").findValue("name").toString(), L"\u3042");
  EXPECT_TRUE(log.at("WARN").empty());

  IniFile utf8;
  // Read as UTF-8, the same bytes only cause a warning and the load goes on. The exception comes
  // when the value is converted to wide text.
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
  // The second byte of this character equals "]" in ASCII, so the file must be converted before it
  // is split into lines and sections; otherwise the section name could be cut in the wrong place.
  text += "last=\x83\x5D]\n[\x83\x5D]\nx=1\n"; // a trail byte that looks like "]"
  TestSupport::writeFile(dir / "legacy.svo", text);
  IniFile ini;
  // The counter runs on across loads, so only the difference counts. One converter must serve the
  // whole file, not one for each of its 51 values.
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
  // The flag tells a file that is there but cannot be read from one that does not exist, for which
  // it stays false. Callers can thus avoid taking an unreadable file for an empty one.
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
  // Numbers take the leading part that parses and ignore the rest: "12abc" gives 12 and "1.5x"
  // gives 1.5. Leading spaces are skipped.
  EXPECT_EQ(v.findValue("num").toInt(), 12);
  EXPECT_EQ(v.findValue("neg").toInt(0), -7);
  EXPECT_EQ(v.findValue("missing").toInt(42), 42);
  EXPECT_FLOAT_EQ(v.findValue("f").toFloat(), 1.5f);
  EXPECT_FLOAT_EQ(v.findValue("missing").toFloat(3.0f), 3.0f);
  EXPECT_DOUBLE_EQ(v.findValue("d").toDouble(), 2.25);
  EXPECT_EQ(v.findValue("jp").toString(), L"\u3042");
  EXPECT_EQ(v.findValue("missing").toString(L"def"), L"def");
  // ff8000 gives 255/255, 128/255 and 0, with alpha 1 when only six digits are present. The
  // eight-digit form carries alpha as its last pair, ff, and so yields the same color. Spaces
  // around the digits are allowed.
  const IniFile::RGBA orange{1.0f, 128 / 255.0f, 0.0f, 1.0f};
  EXPECT_EQ(v.findValue("color").toRGBA(), orange);
  EXPECT_EQ(v.findValue("color8").toRGBA(), orange);
  EXPECT_EQ(v.findValue("missing").toRGBA(IniFile::RGBA{0, 0, 1, 1}), (IniFile::RGBA{0, 0, 1, 1}));

  // A default stands in for an absent value only; a value that is present but malformed throws
  // even when a default is given. The number 99999999999 does not fit an int and is an error, not
  // clamped. Colors are stricter than numbers: three digits, or a pair such as "1g" that is only
  // half hexadecimal, fail. Without a default the message adds "or undefined", since absence is
  // then an error too.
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
    // Position 0 means the text starts with the message. The blank line after it makes sure that
    // "(int)." is not mistaken for the longer "or undefined" form.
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
  // An absent key has no value and so no file or line to name; the note holds just the section and
  // key, after a leading space.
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
  // The names tried are "scene.0", "scene.1" and so on until one is absent. The gap at 1 ends the
  // loop, so "scene.2" is not reached and the count is 1.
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
    // close() is not called here: leaving the block normally is enough to finish the save. The
    // file is therefore read only after the block.
    IniFile::Save out(widePath(dir / "w.ini"));
    out.writeSection("s");
    // Wide text is written as UTF-8, while a narrow string goes out as it is. An "=" or ";" inside
    // a value needs no escaping, and lines end in CR LF.
    out.writeValue("k", std::wstring(L"\u3042=1"));
    out.writeValue("u", "raw;text");
    out.writeValue("n", 5);
    EXPECT_EQ(log.at("VERBOSE").at(0).text, "saveFile : " + (dir / "w.ini").string());
  }
  EXPECT_EQ(TestSupport::readFile(dir / "w.ini"), "[s]\r\nk=\xE3\x81\x82=1\r\nu=raw;text\r\nn=5\r\n");

  IniFile a;
  // The spaces around "spaced" and the empty value of "j" must survive the round trip, because
  // neither the reader nor the writer trims.
  a.loadMemory("[x]\nk= spaced \nj=\n[y]\nz=\xE3\x81\x82\n");
  a.save(widePath(dir / "rt.ini"));
  IniFile b;
  b.loadFile(widePath(dir / "rt.ini"));
  ASSERT_EQ(b.getSections().size(), a.getSections().size());
  for (const auto& [name, keys] : a.getSections()) {
    for (const auto& [key, value] : keys) {
      EXPECT_EQ(b.findSection(name).findValue(key).text, value.text) << name << "/" << key;
    }
    // The inner loop finds lost or changed keys; comparing the sizes also finds keys that were
    // added.
    EXPECT_EQ(b.findSection(name).keys->size(), keys.size());
  }
  // No temporary file is left behind.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  // The two files are w.ini and rt.ini.
  EXPECT_EQ(files, 2);
}

TEST(IniFile, FailedSaveKeepsTheOldFile)
{
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "keep.ini", "[old]\na=1\n");
  LogCapture log;
  // An exception while the writer is open leaves the old file untouched.
  try {
    // Here the writer is destroyed while an exception unwinds the stack, and unlike a normal end
    // of scope that must not put the half-written file in place.
    IniFile::Save out(widePath(dir / "keep.ini"));
    out.writeSection("new");
    throw std::runtime_error("writer failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(TestSupport::readFile(dir / "keep.ini"), "[old]\na=1\n");
  // A folder that cannot be written into gives the file error and no file.
  IniFile ini;
  ini.loadMemory("[a]\nb=1\n");
  // The save does not create the parent folder; it fails and leaves nothing behind.
  EXPECT_EQ(what([&] { ini.save(widePath(dir / "missing" / "x.ini")); }).rfind("failed to open file.", 0), 0u);
  EXPECT_FALSE(fs::exists(dir / "missing"));
  // Save-on-destroy writes the model to its own path.
  {
    IniFile own;
    own.loadFile(widePath(dir / "keep.ini"));
    own.getOrCreateValue("old", "b").text = "2";
    // The save happens in the destructor, to the path given to loadFile(), so the block must end
    // before the file is loaded again.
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
  // A save puts a new file in the place of the old one, so the owner-only rights have to be
  // carried over; otherwise the content could become readable to others.
  ini.save(widePath(dir / "private.ini"));
  EXPECT_EQ(fs::status(dir / "private.ini").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(IniFile, FailedSaveNamesTheFileBeingSaved)
{
  TestSupport::TempDir dir;
  // A folder at every name the temporary file can take: it cannot be created.
  const FixedNames names({3});
  fs::create_directory(dir / System::ReplacingFile::temporaryName("x.ini", 3));
  LogCapture log;
  IniFile ini;
  ini.loadMemory("[a]\nb=1\n");
  // The user knows x.ini, not the temporary, so both the exception and the log lines must name the
  // target.
  const std::string error = what([&] { ini.save(widePath(dir / "x.ini")); });
  EXPECT_EQ(error.rfind("failed to open file.\n\n[Note]\n" + (dir / "x.ini").string() + "\n", 0), 0u) << error;
  for (const auto& line : log.at("ERROR"))
    EXPECT_EQ(line.text.find(".tmp"), std::string::npos) << line.text;
  EXPECT_FALSE(fs::exists(dir / "x.ini"));
}

// Anyone who may write the folder can plant a link or a FIFO at a temporary's name: at the names
// the process id gave, and (for the retry) at the first random name drawn.
TEST(IniFile, PlantedLinksAndFifosAtTemporaryNamesNeitherRedirectNorBlockASave)
{
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "victim", "mine");
  const std::string pid = std::to_string(::getpid());
  // Four cases follow: a link at the process id name (a), a link at the first drawn name (b), and
  // a FIFO at each of these (c and d). A save that followed a link would overwrite "victim", and
  // one that opened a FIFO for writing would wait for a reader.
  fs::create_symlink(dir / "victim", dir / ("a.ini." + pid + ".tmp"));
  fs::create_symlink(dir / "victim", dir / System::ReplacingFile::temporaryName("b.ini", 1));
  TestSupport::FifoFile fifos[] = {TestSupport::FifoFile(dir / ("c.ini." + pid + ".tmp")),
                                   TestSupport::FifoFile(dir / System::ReplacingFile::temporaryName("d.ini", 1))};
  for (const char* name : {"a.ini", "b.ini", "c.ini", "d.ini"}) {
    SCOPED_TRACE(name);
    // Made anew for each file, so that every save draws 1 first. For b.ini and d.ini that name is
    // occupied, and the save has to go on to 2.
    const FixedNames names({1, 2}); // the first name drawn is taken: the next is tried
    IniFile ini;
    ini.loadMemory("[a]\nb=1\n");
    EXPECT_EQ(TestSupport::exceptionText([&] { ini.save(widePath(dir / name)); }), "");
    // symlink_status() does not follow links, so a link left at the target is not mistaken for a
    // regular file. The loop also moves on before readFile(), which could block on a FIFO.
    if (!fs::is_regular_file(fs::symlink_status(dir / name))) {
      ADD_FAILURE() << "the target is no file of its own"; // a link or the FIFO itself
      continue;
    }
    EXPECT_EQ(TestSupport::readFile(dir / name), "[a]\r\nb=1\r\n");
  }
  EXPECT_EQ(TestSupport::readFile(dir / "victim"), "mine");
  for (const auto& fifo : fifos)
    EXPECT_FALSE(fifo.writerBlocked()) << fifo.path();
}

// A sweep takes only what a save of this program left and nobody can still be writing: our own
// form of name, for the targets asked for, regular, whose writer no longer holds it, not one we
// are writing.
TEST(IniFile, SweepsRemoveOnlyOldTemporariesOfOurs)
{
  using System::ReplacingFile;
  TestSupport::TempDir dir;
  // A save still writing; its folder's sweep came before what is planted below.
  IniFile::Save writing(widePath(dir / "c.ini"));
  writing.writeSection("a");
  const std::vector<std::string> stale = {ReplacingFile::temporaryName("a.ini", 5),
                                          ReplacingFile::temporaryName("AutoBackup_1.tvp2", 6)};
  // Most are near misses of the accepted form, which needs a leading dot and 16 hexadecimal
  // digits: one has only four digits, one lacks the dot and one has a "g" among the digits. The
  // one for notes.txt has the right form, but its target matches neither pattern given to the
  // sweep.
  const std::vector<std::string> kept = {"settings.ini.999.tmp",
                                         "notes.2024.tmp",
                                         "backup.tvp2.31337.tmp",                      // a user's, whatever their age
                                         ReplacingFile::temporaryName("notes.txt", 8), // not a target of the folder
                                         ".a.ini.tavrin2-0123.tmp",
                                         "a.ini.tavrin2-0000000000000005.tmp",
                                         ".a.ini.tavrin2-000000000000000g.tmp",
                                         "a.ini"};
  const std::string fresh = ReplacingFile::temporaryName("b.ini", 7); // a live writer elsewhere, holding it
  const std::string gone = ReplacingFile::temporaryName("d.ini", 9);  // fresh, but its writer is gone
  for (const auto& name : stale)
    writeOld(dir / name);
  for (const auto& name : kept)
    writeOld(dir / name);
  TestSupport::writeFile(dir / fresh, "half");
  TestSupport::writeFile(dir / gone, "half");
  // The lock marks a temporary as still being written. Both b.ini's and d.ini's are equally new,
  // so only this lock can explain why the first stays and the second goes. The descriptor must
  // remain open until the checks are done.
  const int held = ::open((dir / fresh).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  {
    // Ours, although old: the save is still writing it.
    std::string live;
    // The name of the running save's temporary is not fixed here, so it is found by parsing each
    // name in the folder for the target c.ini.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      std::string target;
      if (ReplacingFile::parseTemporaryName(entry.path().filename().string(), &target) && target == "c.ini")
        live = entry.path().filename().string();
    }
    ASSERT_FALSE(live.empty());
    // Set two days back so that age cannot be what protects it from the sweep.
    fs::last_write_time(dir / live, fs::file_time_type::clock::now() - std::chrono::hours(48));
    ReplacingFile::removeStale(widePath(dir.path()), {"*.ini", "*.tvp2"});
    EXPECT_TRUE(fs::exists(dir / live));
    // Closed only after the sweep: the save must still be able to put its temporary in place.
    writing.close();
  }
  EXPECT_EQ(TestSupport::readFile(dir / "c.ini"), "[a]\r\n");
  for (const auto& name : stale)
    EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const auto& name : kept)
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_TRUE(fs::exists(dir / fresh));
  EXPECT_FALSE(fs::exists(dir / gone));
  ::close(held);
}

TEST(IniFile, SavingThroughASymbolicLinkWritesItsTarget)
{
  TestSupport::TempDir dir;
  fs::create_directory(dir / "real");
  TestSupport::writeFile(dir / "real" / "settings.ini", "[a]\nb=1\n");
  fs::create_symlink("real/settings.ini", dir / "middle.ini");
  // A relative link counts from the folder that holds it, not from the working directory, so
  // middle.ini leads to real/settings.ini inside the temporary folder.
  fs::create_symlink(dir / "middle.ini", dir / "link.ini"); // a chain: absolute, then relative
  fs::create_symlink("real/new.ini", dir / "dangling.ini");
  IniFile ini;
  ini.loadMemory("[a]\nb=2\n");
  ini.save(widePath(dir / "link.ini"));
  // The link points to a file that does not exist yet; the save creates that file and leaves the
  // link alone.
  ini.save(widePath(dir / "dangling.ini"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
  EXPECT_TRUE(fs::is_symlink(dir / "middle.ini"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.ini"));
  EXPECT_EQ(TestSupport::readFile(dir / "real" / "settings.ini"), "[a]\r\nb=2\r\n");
  EXPECT_EQ(TestSupport::readFile(dir / "real" / "new.ini"), "[a]\r\nb=2\r\n");
  // Only settings.ini and new.ini may be there, so no temporary stayed in the folder of the real
  // files.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), {}), 2);
}

TEST(IniFile, WriterRefusesWhatWouldNotReadBackAsOneLine)
{
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "keep.ini", "[old]\na=1\n");
  // A line feed would split the line in two, and "s\n[t]" would even open another section. A
  // carriage return at the end of a value would merge with the CR LF after it and be lost on
  // reading.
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
    // A refused save must also take its temporary away, leaving keep.ini alone in the folder.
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
  // The second pass loads what the first one wrote, which shows that repeated saves do not change
  // the file.
  for (int pass = 0; pass < 2; ++pass) {
    IniFile odd;
    odd.loadFile(widePath(dir / "odd.ini"));
    EXPECT_EQ(odd.findSection("name\r").findValue("k\r").text, "v");
    EXPECT_EQ(TestSupport::exceptionText([&] { odd.save(widePath(dir / "odd.ini")); }), "");
    EXPECT_EQ(TestSupport::readFile(dir / "odd.ini"), "[name\r]\r\nk\r=v\r\n");
  }
}

// The reader splits a line at its first "=", skips one starting with ";", takes one in "[...]"
// for a section and drops the keys of "[]": such names are refused, and the old file stays.
TEST(IniFile, WriterRefusesNamesTheReaderCannotGiveBack)
{
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "keep.ini", "[old]\na=1\n");
  // Written out, "a=b=v" would come back as key "a" with value "b=v", and ";k=v" would be skipped.
  // "[x=1]" and "[x]=]" both begin with "[" and end with "]", so they would be read as section
  // headers. The last case has a key under the empty section.
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } refused[] = {{"s", "a=b", "v"}, {"s", ";k", "v"}, {"s", "[x", "1]"}, {"s", "[x]", "]"}, {"", "k", "v"}};
  for (const Case& c : refused) {
    const std::string error = what([&] {
      IniFile::Save out(widePath(dir / "keep.ini"));
      out.writeSection(std::string(c.section));
      out.writeValue(c.key, std::string(c.value));
      out.close();
    });
    EXPECT_EQ(error.rfind("ini file parameter would not read back.\n\n[Note]\nfile=" + (dir / "keep.ini").string() +
                              " section=" + c.section,
                          0),
              0u)
        << c.key << ": " << error;
    EXPECT_EQ(TestSupport::readFile(dir / "keep.ini"), "[old]\na=1\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
  }
  // Their neighbours read back as written.
  const Case taken[] = {{"s", "[x", "1"}, {"s", "k;", "v"}, {"s", "k", "a=b"}, {"s", "x]", "[v]"},
                        {"s", "k", ";v"}, {"[t", "k", "v"}, {";t", "k", "v"}};
  for (const Case& c : taken) {
    IniFile ini;
    ini.getOrCreateValue(c.section, c.key).text = c.value;
    EXPECT_EQ(TestSupport::exceptionText([&] { ini.save(widePath(dir / "taken.ini")); }), "") << c.key;
    IniFile back;
    back.loadFile(widePath(dir / "taken.ini"));
    EXPECT_EQ(back.findSection(c.section).findValue(c.key).text, c.value) << c.section << " " << c.key;
  }
  // An empty "[]" read from a file keeps no keys; the file still writes back.
  TestSupport::writeFile(dir / "empty.ini", "[]\nlost=1\n[s]\nk=v\n");
  IniFile empty;
  empty.loadFile(widePath(dir / "empty.ini"));
  EXPECT_EQ(TestSupport::exceptionText([&] { empty.save(widePath(dir / "empty.ini")); }), "");
  // The empty section is dropped together with its header, so loading and saving such a file
  // removes "[]" for good without an error.
  EXPECT_EQ(TestSupport::readFile(dir / "empty.ini"), "[s]\r\nk=v\r\n");
}
