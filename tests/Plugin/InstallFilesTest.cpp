// Installing dropped plug-in and script files: which files count, where they go, the trust
// question in install mode, the restart project, and the copies made at release. A restart
// project that cannot be saved keeps the program open and installs nothing.
#include <gtest/gtest.h>

#include "Dialog/AnswerSeam.h"
#include "Edit/EditService.h"
#include "Event/EventService.h"
#include "LogCapture.h"
#include "Plugin/Host/ModuleService.h"
#include "Setting/SettingService.h"
#include "System/ApplicationFlags.h"
#include "System/FileName.h"
#include "System/Text.h"
#include "TestSupport.h"
#include "Undo/UndoService.h"

using Plugin::ModuleService;

namespace {
// Turns a path with a folder placeholder such as %Plugin% into a real one. The path object is
// built from UTF-8 text, not from the wide string itself.
std::filesystem::path expanded(const wchar_t* path)
{
  return System::wideToUtf8(System::FileName::toExpandedPath(path));
}
} // namespace

TEST(InstallFiles, TypesAndDestinations)
{
  struct Case {
    const wchar_t* name;
    int type; // 0: refused
  };
  // The extension is matched without regard to case (a.TVF2 is type 1) and only the last one
  // counts, so d.tvi2.txt is refused. A bare "tvi2" has no dot and so no extension.
  const Case cases[] = {{L"a.tvi2", 1}, {L"a.TVF2", 1}, {L"a.tvx2", 1}, {L"b.anm2", 2},
                        {L"b.mod2", 2}, {L"c.avi", 0},  {L"tvi2", 0},   {L"d.tvi2.txt", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(System::wideToUtf8(c.name));
    if (c.type == 0) {
      EXPECT_THROW(ModuleService::getInstallFileType(c.name), std::runtime_error);
      // The refused name stands after an acceptable one, so this shows that a single bad file
      // refuses the whole list.
      EXPECT_FALSE(ModuleService::isInstallFileList({L"/x/a.tvi2", std::wstring(L"/x/") + c.name}));
    } else {
      EXPECT_EQ(ModuleService::getInstallFileType(c.name), c.type);
    }
  }
  // An empty list passes, so a true result does not prove that there is a file to install.
  EXPECT_TRUE(ModuleService::isInstallFileList({}));
  {
    // A drag over the preview asks at every move: deciding on media files logs nothing.
    TestSupport::LogCapture log;
    EXPECT_FALSE(ModuleService::isInstallFileList({L"/x/sound.wav"}));
    EXPECT_FALSE(ModuleService::isInstallFileList({L"/x/a.tvi2", L"/x/clip.MP4", L"/x/clip.avi"}));
    EXPECT_TRUE(ModuleService::isInstallFileList({L"/x/a.tvo2", L"/x/b.Obj2"}));
    EXPECT_TRUE(log.at("ERROR").empty());
  }
  EXPECT_EQ(ModuleService::getInstallPluginScriptPath(1, L""), L"%Plugin%/");
  // The sub-folder only shows in the path of type 2. The placeholder is left unexpanded and the
  // result ends in a slash, also when the sub-folder is empty.
  EXPECT_EQ(ModuleService::getInstallPluginScriptPath(2, L"fx"), L"%Script%/fx/");
  EXPECT_EQ(ModuleService::getInstallPluginScriptPath(2, L""), L"%Script%/");
  EXPECT_THROW(ModuleService::getInstallPluginScriptPath(3, L""), std::runtime_error);
}

TEST(InstallFiles, AcceptedFilesAreCopiedAtReleaseAfterTheRestartProjectWasSaved)
{
  // ModuleService is left out here because each part below acquires and releases its own: the
  // release is the step that makes the copies.
  Setting::SettingService::acquire();
  Event::EventService::acquire();
  Undo::UndoService::acquire();
  Edit::EditService::acquire();
  Dialog::AnswerSeam seam;
  TestSupport::TempDir drop;
  TestSupport::writeFile(drop / "new.tvf2", "plugin bytes");
  TestSupport::writeFile(drop / "s.anm2", "--script");
  TestSupport::writeFile(drop / "refused.tvi2", "x");
  TestSupport::writeFile(drop / "gone.tvx2", "removed before the copy");
  // A script already installed in a sub-folder is replaced there.
  std::filesystem::create_directories(expanded(L"%Script%/fx"));
  // The old content differs from the dropped script, so reading the file back at the end tells a
  // replaced file from an untouched one.
  TestSupport::writeFile(expanded(L"%Script%/fx") / "s.anm2", "--old");
  // A file left here by an earlier run would stop the folder of the same name from being created
  // below.
  std::filesystem::remove(expanded(L"%AppData%/restart.tvp2"));

  std::vector<std::wstring> asked;
  // Stands in for the question to the user: it records each key in the order asked and distrusts
  // one file only.
  ModuleService::setTrustDialog([&](bool install, const std::wstring& key) {
    EXPECT_TRUE(install);
    asked.push_back(key);
    return key != L"refused.tvi2";
  });
  int quits = 0;
  ModuleService::setQuitHandler([&] { ++quits; });
  // The restart flag outlives a single test, so it is cleared before the checks on it and again at
  // the end.
  System::resetApplicationFlagsForTest();

  auto files = [&](std::initializer_list<const char*> names) {
    std::vector<std::wstring> out;
    for (const char* n : names)
      out.push_back(System::utf8ToWide((drop / n).string()));
    return out;
  };
  {
    // The restart project cannot be written (a folder stands in its place): nothing happens.
    std::filesystem::create_directories(expanded(L"%AppData%/restart.tvp2"));
    ModuleService& modules = ModuleService::acquire();
    EXPECT_FALSE(modules.installFiles(files({"new.tvf2"})));
    EXPECT_TRUE(modules.pendingInstall().empty());
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(System::isRestartFlag());
    // Must be an ASSERT: back() on an empty list is undefined behaviour.
    ASSERT_FALSE(seam.calls().empty());
    EXPECT_NE(seam.calls().back().text.find(L"プロジェクトを保存できませんでした"), std::wstring::npos);
    // Nothing is pending after the failed save, so this release copies nothing. The folder goes
    // next, or the second part could not write its restart project either.
    ModuleService::release();
    std::filesystem::remove_all(expanded(L"%AppData%/restart.tvp2"));
  }
  asked.clear();
  {
    ModuleService& modules = ModuleService::acquire();
    EXPECT_TRUE(modules.installFiles(files({"gone.tvx2", "new.tvf2", "refused.tvi2", "s.anm2"})));
    // The key of a script found in a sub-folder carries that folder, here fx with a backslash,
    // while the others are plain file names.
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"gone.tvx2", L"new.tvf2", L"refused.tvi2", L"fx\\s.anm2"}));
    // Four files were dropped and one was distrusted, which leaves three. gone.tvx2 is among them,
    // since it still exists at this point.
    EXPECT_EQ(modules.pendingInstall().size(), 3u);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(System::isRestartFlag());
    EXPECT_TRUE(std::filesystem::is_regular_file(expanded(L"%AppData%/restart.tvp2")));
    // Nothing is copied before the release.
    EXPECT_FALSE(std::filesystem::exists(expanded(L"%Plugin%") / "new.tvf2"));
    // Removed between the acceptance and the copy, so that exactly one of the three pending copies
    // fails.
    std::filesystem::remove(drop / "gone.tvx2");
    // Emptied so that the count after the release covers only the boxes shown by the release.
    seam.clear();
    ModuleService::release();
  }
  // The copy of the file that went fails as the system's copy does; the next files are copied.
  ASSERT_EQ(seam.calls().size(), 1u);
  EXPECT_EQ(seam.calls()[0].kind, Dialog::AnswerSeam::Error);
  EXPECT_EQ(
      seam.calls()[0].text.rfind(L"CopyFile() failed.\n\n[Note]\nHRESULT: 0x80070002\nNo such file or directory\n\n"
                                 L"[Place]\nPlugin::ModuleService::executeInstallPluginScriptFile()\n",
                                 0),
      0u);
  EXPECT_FALSE(std::filesystem::exists(expanded(L"%Plugin%") / "gone.tvx2"));
  EXPECT_EQ(TestSupport::readFile(expanded(L"%Plugin%") / "new.tvf2"), "plugin bytes");
  EXPECT_EQ(TestSupport::readFile(expanded(L"%Script%/fx") / "s.anm2"), "--script");
  EXPECT_FALSE(std::filesystem::exists(expanded(L"%Plugin%") / "refused.tvi2"));

  std::filesystem::remove(expanded(L"%Plugin%") / "new.tvf2");
  std::filesystem::remove_all(expanded(L"%Script%/fx"));
  std::filesystem::remove(expanded(L"%AppData%/restart.tvp2"));
  std::filesystem::remove(expanded(L"%AppData%/module.ini"));
  // Both handlers capture locals of this test by reference, so they are unset before those locals
  // go out of scope.
  ModuleService::setTrustDialog({});
  ModuleService::setQuitHandler({});
  System::resetApplicationFlagsForTest();
  Edit::EditService::release();
  Undo::UndoService::release();
  Event::EventService::release();
  Setting::SettingService::release();
}
