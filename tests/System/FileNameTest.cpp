/*
 * Checks how System::FileName expands variables such as %AppData%, splits names, lists and sorts
 * folders and reads file dialog filters. The variable list is shared by all tests here, so the two
 * that point it at a temporary install folder hold a RestoreVariables that puts it back. The
 * expansion and time stamp tests ask getVariable() for the current folders and so do not depend on
 * where the list points. File tests work on real files in a TempDir.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "LogCapture.h"
#include "System/FileName.h"
#include "System/Text.h"
#include "TestSupport.h"

using System::FileName;
namespace fs = std::filesystem;

namespace {
using TestSupport::widePath;

// Puts the variable list back on the test program's own folder when a test moved it.
struct RestoreVariables {
  ~RestoreVariables() { FileName::initializeVariableList(); }
};
} // namespace

TEST(FileName, UserDataIsPerUserWithoutAPortableFolder)
{
  // Declared before the TempDir, so it is destroyed after it: the list is rebuilt once the install
  // folder has gone, also when a test ends early.
  RestoreVariables restore;
  TestSupport::TempDir install;
  FileName::initializeVariableList(widePath(install.path()));
  // The expected path comes from XDG_CONFIG_HOME, so the test run must have that variable set.
  const std::wstring data = System::utf8ToWide(std::getenv("XDG_CONFIG_HOME")) + L"/tavrin2";
  EXPECT_EQ(FileName::getVariable(L"%AppData%"), data);
  EXPECT_EQ(FileName::getVariable(L"%AppInstall%"), widePath(install.path()));
  for (const wchar_t* sub : {L"Plugin", L"Script", L"Default", L"Alias", L"Preset", L"Figure", L"Transition",
                             L"Language", L"Backup", L"Log"}) {
    EXPECT_TRUE(fs::is_directory(System::wideToUtf8(data + L"/" + sub))) << System::wideToUtf8(sub);
  }
}

TEST(FileName, PortableDataFolderBesideTheExecutable)
{
  RestoreVariables restore;
  TestSupport::TempDir install;
  // The folder must exist before the list is initialized: its presence there is what turns
  // %AppData% into install/data instead of the per-user folder.
  fs::create_directory(install / "data");
  FileName::initializeVariableList(widePath(install.path()));
  // The backslash after the variable comes out as a forward slash.
  EXPECT_EQ(FileName::toExpandedPath(L"%AppData%\\tavrin2.ini"), widePath(install / "data") + L"/tavrin2.ini");
  EXPECT_TRUE(fs::is_directory(install / "data" / "Log"));
}

TEST(FileName, ExpansionOnlyAtTheStart)
{
  const std::wstring data = FileName::getVariable(L"%AppData%");
  // A variable counts only at the very start and in its exact case, and an unknown one stays as
  // text. Once the path does start with one, a later occurrence is replaced too:
  // "%AppData%/b/%AppData%" gives the folder twice, while "/x/%AppData%/a" is untouched.
  struct Case {
    std::wstring in, out;
  } cases[] = {
      {L"%AppData%/tavrin2.ini", data + L"/tavrin2.ini"},
      {L"/x/%AppData%/a", L"/x/%AppData%/a"},
      {L"%appdata%/a", L"%appdata%/a"},
      {L"%Name%/a", L"%Name%/a"},
      {L"%AppData%/b/%AppData%", data + L"/b/" + data},
      {L"%Log%/x.log", data + L"/Log/x.log"},
      {L"", L""},
      {L"plain", L"plain"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileName::toExpandedPath(c.in), c.out) << System::wideToUtf8(c.in);
  }
}

TEST(FileName, NameParts)
{
  // A dot in a folder name starts no extension.
  EXPECT_EQ(FileName::getExtension(L"/a.b/file"), L"");
  EXPECT_EQ(FileName::getExtension(L"x.PNG"), L"png");
  EXPECT_EQ(FileName::getBaseName(L"/d/x.tar.gz"), L"x.tar");
  // The leading dot counts as the start of an extension, which leaves an empty base name.
  EXPECT_EQ(FileName::getBaseName(L"/d/.hidden"), L"");
  EXPECT_EQ(FileName::getBaseName(L"noext"), L"noext");
  EXPECT_EQ(FileName::getDirectory(L"/d/e/f.txt"), L"/d/e");
  EXPECT_EQ(FileName::getDirectory(L"f.txt"), L"");
  const std::wstring name = FileName::makeTimeStampedName(L"%Log%/", L"tavrin2", L"log");
  const std::wstring prefix = FileName::getVariable(L"%Log%") + L"/tavrin2_";
  ASSERT_EQ(name.substr(0, prefix.size()), prefix);
  // tavrin2_YYYY-MM-DD_hh-mm-ss-mmm.log
  EXPECT_EQ(name.size() - prefix.size(), std::wstring(L"2026-12-15_05-30-01-123.log").size());
}

TEST(FileName, ListingsMatchExtensionLengthAndSkipFolders)
{
  TestSupport::TempDir dir;
  for (const char* f : {"b.obj", "a.OBJ", "x.obj2", "c.txt", "noext"}) {
    TestSupport::writeFile(dir / f, "1234");
  }
  fs::create_directory(dir / "sub.obj");
  fs::create_directory(dir / ".git");
  fs::create_directory(dir / "Zed");
  const std::wstring folder = widePath(dir.path());
  // The extension is compared whole and without case, so x.obj2 is left out, and so is the folder
  // sub.obj. The second argument is put before each name; without it the bare name comes back.
  const auto objs = FileName::getFileList(folder + L"/*.obj", folder);
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[0].path, folder + L"/a.OBJ");
  EXPECT_EQ(objs[1].path, folder + L"/b.obj");
  EXPECT_EQ(objs[0].size, 4u);
  EXPECT_GT(objs[0].lastWriteTime, 116444736000000000ull);
  EXPECT_EQ(FileName::getFileList(folder + L"/*.obj")[0].path, L"a.OBJ");
  // Wildcard extensions list no files at all, and a folder that does not exist gives an empty
  // list, not an exception.
  EXPECT_TRUE(FileName::getFileList(folder + L"/*.*", folder).empty());
  EXPECT_TRUE(FileName::getFileList(folder + L"/*", folder).empty());
  EXPECT_TRUE(FileName::getFileList(folder + L"/missing/*.obj", folder).empty());
  EXPECT_EQ(FileName::listFiles(folder + L"/*.txt").at(0).path, folder + L"/c.txt");

  const auto dirs = FileName::getDirectoryList(folder + L"/*");
  // .git is left out, and "Zed" precedes "sub.obj" because upper-case letters have the lower
  // codes.
  ASSERT_EQ(dirs.size(), 2u);
  EXPECT_EQ(dirs[0].path, L"Zed");
  EXPECT_EQ(dirs[1].path, L"sub.obj");
}

TEST(FileName, SortUsesUtf16CodeUnits)
{
  // U+FF21 sorts after U+1F600 in UTF-16 (0xFF21 > 0xD83D), before it in code points.
  std::vector<System::FileEntry> list{{L"\uFF21"}, {L"\U0001F600"}, {L"B"}, {L"a"}};
  const auto sorted = FileName::sortFileList(list);
  ASSERT_EQ(sorted.size(), 4u);
  EXPECT_EQ(sorted[0]->path, L"B");
  EXPECT_EQ(sorted[1]->path, L"a");
  EXPECT_EQ(sorted[2]->path, L"\U0001F600");
  EXPECT_EQ(sorted[3]->path, L"\uFF21");
}

TEST(FileName, FileDialogFilters)
{
  static const wchar_t kFilter[] = L"Video (*.avi;*.MP4)\0*.avi;*.MP4\0All\0*.*;*\0Image\0*.png\0";
  // The explicit length keeps the embedded NULs; built from the pointer alone, the string would
  // end after the first description.
  const std::wstring filter(kFilter, std::size(kFilter) - 1);
  EXPECT_EQ(FileName::getFilterExtensions(filter), (std::vector<std::wstring>{L"avi", L"mp4", L"png"}));
  // The result counts description and pattern pairs from 1, and 0 means no match. The "All" pair
  // matches nothing, or a.wav would give 2.
  EXPECT_EQ(FileName::findFilterIndex(filter, L"/x/clip.mp4"), 1);
  EXPECT_EQ(FileName::findFilterIndex(filter, L"a.PNG"), 3);
  EXPECT_EQ(FileName::findFilterIndex(filter, L"a.wav"), 0);
  // Here the index counts from 0, so Image is 2 although findFilterIndex() calls it 3. A wildcard
  // pair and an index past the end both give an empty string.
  EXPECT_EQ(FileName::getFilterExtension(filter, 2), L"png");
  EXPECT_EQ(FileName::getFilterExtension(filter, 1), L"");
  EXPECT_EQ(FileName::getFilterExtension(filter, 7), L"");
  EXPECT_EQ(FileName::findFilterIndex(filter.c_str(), L"b.avi"), 1);
}

TEST(FileName, DeleteFileGuard)
{
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "t.tmp", "x");
  {
    // The file is removed by the guard's destructor, so the inner block has to end before the
    // check.
    FileName::deleteFile guard(widePath(dir / "t.tmp"));
  }
  EXPECT_FALSE(fs::exists(dir / "t.tmp"));
}
