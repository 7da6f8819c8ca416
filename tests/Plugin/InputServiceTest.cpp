// The input service: how a name becomes a reader and a track, the open-file cache, the extension
// tables and the settings of each reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "Dialog/AnswerSeam.h"
#include "Dialog/MessageBox.h"
#include "FifoFile.h"
#include "LogCapture.h"
#include "MediaTestSupport.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputPlugin.h"
#include "Plugin/InputService.h"
#include "System/Text.h"
#include "TestSupport.h"

using Plugin::InputFile;
using Plugin::InputPlugin;
using Plugin::InputService;

namespace {
// A reader of ".trk" names that records what it was asked for. Names containing "still" give a
// one-frame picture, "silent" a file without sound, "none" nothing.
class RecordingReader : public InputPlugin {
public:
  RecordingReader() : InputPlugin(L"Recording Reader", Plugin::makeInputFilter({L"Trk (*.trk)", L"*.trk"}), L"", 3) {}
  std::shared_ptr<InputFile> open(const std::wstring& fileName, std::int32_t track) override
  {
    opened.emplace_back(fileName, track);
    if (fileName.find(L"none") != std::wstring::npos) {
      return nullptr;
    }
    auto file = std::make_shared<InputFile>();
    file->flags = InputFile::kVideo;
    file->videoFrameCount = fileName.find(L"still") != std::wstring::npos ? 1 : 2;
    if (fileName.find(L"silent") == std::wstring::npos && fileName.find(L"still") == std::wstring::npos) {
      file->flags |= InputFile::kAudio;
    }
    return file;
  }
  std::vector<std::pair<std::wstring, std::int32_t>> opened;
};

RecordingReader& addRecordingReader(InputService& service)
{
  RecordingReader* made = nullptr;
  service.registerPlugin("class RecordingReader", [&] {
    auto r = std::make_shared<RecordingReader>();
    made = r.get();
    return r;
  });
  service.updateExtTypeList();
  return *made;
}

std::string openError(InputService& service, const std::wstring& name, int kind)
{
  return TestSupport::exceptionText([&] { service.openFile(name, kind); });
}
} // namespace

TEST(InputService, NamesGiveTheTrackTheFileAndTheErrors)
{
  MediaTest::Services services;
  InputService& service = services.input();
  RecordingReader& reader = addRecordingReader(service);
  service.openFile(L":3/a/b.trk", 1);
  service.openFile(L":b/a/b.trk", 1);
  service.openFile(L"/a/b.trk", 1);
  ASSERT_EQ(reader.opened.size(), 3u);
  EXPECT_EQ(reader.opened[0], std::make_pair(std::wstring(L"/a/b.trk"), 3));
  EXPECT_EQ(reader.opened[1], std::make_pair(std::wstring(L"/a/b.trk"), 50));
  EXPECT_EQ(reader.opened[2], std::make_pair(std::wstring(L"/a/b.trk"), 0));

  struct Case {
    const wchar_t* name;
    int kind;
    const char* error;
  };
  const Case cases[] = {
      {L":c/a/b.trk", 1, "invalid track index."},        {L"/a/noextension", 1, "not supported file."},
      {L"/a/folder.trk/file", 1, "not supported file."}, {L"/a/b.unknown", 2, "not supported file."},
      {L"/a/none.trk", 1, "can not open file."},         {L"/a/still.trk", 2, "file is no audio."},
      {L"/a/b.wav", 1, "not supported file."}, // no video reader takes ".wav"
  };
  for (const Case& c : cases) {
    const std::string text = openError(service, c.name, c.kind);
    EXPECT_NE(text.find(c.error), std::string::npos) << text;
    EXPECT_NE(text.find("Plugin::InputService::openFile"), std::string::npos);
    EXPECT_FALSE(service.getInputFile(c.name, c.kind));
    EXPECT_EQ(InputService::lastFailure(), System::utf8ToWide(c.error)) << c.error;
  }
  // A kind that a cached file lacks has its reason too; a success clears it.
  ASSERT_TRUE(service.getInputFile(L"/a/silent.trk", 1));
  EXPECT_EQ(InputService::lastFailure(), L"");
  EXPECT_FALSE(service.getInputFile(L"/a/silent.trk", 2));
  EXPECT_EQ(InputService::lastFailure(), L"file is no audio.");

  EXPECT_EQ(InputService::MakeMultiTrackFileName(L"/x.avi", 0), L"/x.avi");
  EXPECT_EQ(InputService::MakeMultiTrackFileName(L"/x.avi", 3), L":3/x.avi");
  EXPECT_EQ(InputService::MakeMultiTrackFileName(L"/x.avi", 50), L":b/x.avi");
  EXPECT_NE(TestSupport::exceptionText([] {
              InputService::MakeMultiTrackFileName(L"/x.avi", 51);
            }).find("invalid track index"),
            std::string::npos);
}

TEST(InputService, OpenFileCacheKeepsTheMostRecentFiles)
{
  MediaTest::Services services;
  InputService& service = services.input();
  RecordingReader& reader = addRecordingReader(service);
  ASSERT_EQ(service.getFileHandleMax(), 20);
  auto name = [](int i) { return L"/m/" + std::to_wstring(i) + L".trk"; };
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(service.getInputFile(name(i), 1));
  }
  ASSERT_TRUE(service.getInputFile(name(0), 2));  // the most recent again, for its sound
  ASSERT_TRUE(service.getInputFile(name(20), 1)); // the 21st closes the least recent: 1
  EXPECT_EQ(service.getOpenFileCount(), 20u);
  reader.opened.clear();
  service.getInputFile(name(0), 1);
  EXPECT_TRUE(reader.opened.empty());
  service.getInputFile(name(1), 1);
  EXPECT_EQ(reader.opened.size(), 1u);

  // The same cached file serves both kinds; a kind it lacks gives none and it stays cached.
  auto audio = service.getInputFile(L"/m/movie.trk", 2);
  EXPECT_EQ(service.getInputFile(L"/m/movie.trk", 1), audio);
  auto silent = service.getInputFile(L"/m/silent.trk", 1);
  ASSERT_TRUE(silent);
  EXPECT_FALSE(service.getInputFile(L"/m/silent.trk", 2));
  EXPECT_EQ(service.getMediaFile(L"/m/silent.trk"), silent);
  // Names differing in case are two files; stills are opened on every request.
  reader.opened.clear();
  service.getInputFile(L"/m/Movie.trk", 1);
  service.getInputFile(L"/m/still.trk", 1);
  service.getInputFile(L"/m/still.trk", 1);
  EXPECT_EQ(reader.opened.size(), 3u);

  // Lowering the limit closes at once; closing all files starts a new media generation.
  service.setFileHandleMax(5);
  EXPECT_EQ(service.getOpenFileCount(), 5u);
  const int generation = InputService::getMediaGeneration();
  service.closeAllFiles();
  EXPECT_EQ(service.getOpenFileCount(), 0u);
  EXPECT_NE(InputService::getMediaGeneration(), generation);
  EXPECT_NE(InputService::getMediaGeneration(), 0);
}

TEST(InputService, TablesFiltersAndReaderSettings)
{
  TestSupport::LogCapture log;
  MediaTest::Services services;
  InputService& service = services.input();
  const auto& readers = service.getReaderList();
  // The built-in readers come first; the plug-ins shipped beside the program follow them.
  ASSERT_GE(readers.size(), 4u);
  const std::size_t registered = readers.size();
  EXPECT_EQ(readers[0]->name, L"Uncompressed Image File Reader");
  EXPECT_EQ(readers[1]->name, L"WIC image file reader");
  EXPECT_EQ(readers[2]->name, L"AVI/AVI2 File Reader");
  EXPECT_EQ(readers[3]->name, L"Wave File Reader");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(readers[std::size_t(i)]->priority, i);
    EXPECT_EQ(readers[std::size_t(i)]->sectionName, "Input." + std::string(i == 0   ? "Uncompressed Image File Reader"
                                                                           : i == 1 ? "WIC image file reader"
                                                                           : i == 2 ? "AVI/AVI2 File Reader"
                                                                                    : "Wave File Reader"));
  }
  // ".bmp" goes to the uncompressed reader first; stills enter the image table.
  const auto& bmp = service.getVideoTable().at(L"bmp");
  ASSERT_EQ(bmp.size(), 2u);
  EXPECT_EQ(bmp[0]->name, L"Uncompressed Image File Reader");
  EXPECT_EQ(service.getImageTable().count(L"avi"), 0u);
  EXPECT_EQ(service.getAudioTable().count(L"avi"), 1u);
  EXPECT_EQ(service.getVideoTable().count(L"wav"), 0u);
  const std::wstring image = service.getImageFilter();
  EXPECT_EQ(image.substr(0, image.find(L'\0')), L"ImageFile (*.bmp;*.tga;*.png;*.jpg;*.gif)");
  EXPECT_EQ(image.substr(image.find(L'\0') + 1), std::wstring(L"*.bmp;*.tga;*.png;*.jpg;*.gif") + L'\0');
  bool logged = false;
  for (const auto& line : log.at("INFO")) {
    logged |= line.text == "[Image] tga -> [Uncompressed Image File Reader]";
  }
  EXPECT_TRUE(logged);

  // "ext" replaces the filter's extensions; the filter's own list stores as empty.
  InputPlugin& avi = *readers[2];
  avi.setExtensionText(L"avi,mov");
  EXPECT_EQ(avi.ext, L"avi,mov");
  EXPECT_EQ(avi.getExtensionList(), (std::vector<std::wstring>{L"avi", L"mov"}));
  service.updateExtTypeList();
  EXPECT_EQ(service.getVideoTable().at(L"mov").front(), &avi);
  avi.setExtensionText(L"avi");
  EXPECT_EQ(avi.ext, L"");
  avi.setExtensionText(L"");
  EXPECT_EQ(avi.getExtensionList(), (std::vector<std::wstring>{L"avi"}));

  // A reader that fails to construct is reported and not counted.
  Dialog::AnswerSeam seam;
  service.registerPlugin("class Plugin::ExternalInputPlugin",
                         []() -> std::shared_ptr<InputPlugin> { throw std::runtime_error("broken table"); });
  ASSERT_EQ(seam.calls().size(), 1u);
  EXPECT_EQ(seam.calls()[0].text,
            L"failed to register input plugin. [class Plugin::ExternalInputPlugin]\n\nbroken table");
  EXPECT_EQ(service.getReaderList().size(), registered);
  RecordingReader& next = addRecordingReader(service);
  EXPECT_EQ(next.priority, std::int32_t(registered));
  EXPECT_NE(InputService::require().getReaderList().size(), 0u);
}

TEST(InputService, RefusalsNameTheFileAndTheReadersReason)
{
  MediaTest::Services services;
  InputService& service = services.input();
  TestSupport::TempDir dir;
  const std::wstring notAvi = MediaTest::wide(dir / "text.avi");
  TestSupport::writeFile(dir / "text.avi", std::string("RIFF\x04\0\0\0WAVE", 12));
  const std::wstring gone = MediaTest::wide(dir / "gone.wav");
  struct Case {
    std::wstring name;
    std::wstring reason; // lastFailure()
    std::wstring shown;  // below the name in the box
  };
  const Case cases[] = {
      {notAvi, L"can not open file.\nAVI chunk not found.", L"can not open file.\nAVI chunk not found."},
      // The note of the file error is the name, which the box does not repeat.
      {gone, L"can not open file.\nfailed to open file.\n" + gone, L"can not open file.\nfailed to open file."},
      {MediaTest::wide(dir / "clip.xyz"), L"not supported file.", L"not supported file."},
  };
  std::vector<std::wstring> posted;
  Dialog::setReportPoster({[&](std::wstring text) {
                             posted.push_back(std::move(text));
                             return true;
                           },
                           {}});
  for (const Case& c : cases) {
    EXPECT_FALSE(service.getMediaFile(c.name));
    EXPECT_EQ(InputService::lastFailure(), c.reason);
    InputService::postUnsupported(c.name);
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back(), L"このファイルには対応していません\n\n" + c.name + L"\n" + c.shown);
  }
  // Nothing was opened: the name alone.
  InputService::postUnsupported(L"/a/notes.dat", L"");
  EXPECT_EQ(posted.back(), L"このファイルには対応していません\n\n/a/notes.dat");
  Dialog::setReportPoster({});
}

TEST(InputService, AFifoADeviceOrAKernelFileIsRefusedBeforeAnyReaderOpensIt)
{
  // A FIFO named like a medium blocked the reader's open on the render thread for ever.
  MediaTest::Services services;
  InputService& service = services.input();
  TestSupport::TempDir dir;
  std::vector<std::unique_ptr<TestSupport::FifoFile>> fifos;
  for (const char* name : {"x.png", "x.bmp", "x.avi", "x.wav", "x.mp4"})
    fifos.push_back(std::make_unique<TestSupport::FifoFile>(dir / name));
  std::filesystem::create_symlink("/dev/zero", dir / "zero.png");
  std::filesystem::create_directory(dir / "folder.avi");
  std::vector<std::wstring> names;
  for (const auto& fifo : fifos)
    names.push_back(MediaTest::wide(fifo->path()));
  names.push_back(MediaTest::wide(dir / "zero.png"));
  names.push_back(MediaTest::wide(dir / "folder.avi"));
  std::vector<std::wstring> posted;
  Dialog::setReportPoster({[&](std::wstring text) {
                             posted.push_back(std::move(text));
                             return true;
                           },
                           {}});
  for (const std::wstring& name : names) {
    EXPECT_FALSE(service.getMediaFile(name));
    EXPECT_EQ(InputService::lastFailure(), L"not a regular file.") << System::wideToUtf8(name);
    InputService::postUnsupported(name);
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back(), L"このファイルには対応していません\n\n" + name + L"\nnot a regular file.");
  }
  // A kernel file, whose read may wait for ever, is refused before any reader opens it.
  std::filesystem::create_symlink("/proc/self/status", dir / "status.avi");
  const std::wstring status = MediaTest::wide(dir / "status.avi");
  EXPECT_FALSE(service.getMediaFile(status));
  EXPECT_EQ(InputService::lastFailure(), L"a kernel file (procfs or sysfs).");
  Dialog::setReportPoster({});
  // The shipped media plug-in refuses one by itself too, with its reason.
  const auto& readers = service.getReaderList();
  const auto media = std::find_if(readers.begin(), readers.end(),
                                  [](const auto& r) { return r->name == L"FFmpeg Media File Reader"; });
  ASSERT_NE(media, readers.end());
  InputPlugin::clearOpenFailure();
  EXPECT_FALSE((*media)->open(MediaTest::wide(fifos.back()->path()), 0));
  EXPECT_EQ(InputPlugin::openFailure(), L"not a regular file");
  for (const auto& fifo : fifos)
    EXPECT_FALSE(fifo->readerBlocked()) << fifo->path();
}

TEST(InputService, TimeToFrameRoundsAndClamps)
{
  InputFile file;
  file.rate = 30000;
  file.scale = 1001;
  file.videoFrameCount = 100;
  struct Case {
    double seconds;
    int frame;
  };
  for (const Case c :
       {Case{1.0, 30}, Case{1000.0, 99}, Case{-1.0, 0}, Case{0.01668, 0}, Case{0.01669, 1}, Case{3.3, 99}}) {
    EXPECT_EQ(file.timeToFrame(c.seconds), c.frame) << c.seconds;
  }
}
