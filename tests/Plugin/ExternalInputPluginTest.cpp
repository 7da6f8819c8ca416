// The input plug-in host with small C plug-ins built at test time against the public header: a
// well-formed one registers, is called and unloads; malformed ones are refused without a crash;
// one that faults is reported once and not called again; the trust list decides which plug-ins
// of the plug-in folder are loaded.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "Dialog/AnswerSeam.h"
#include "LogCapture.h"
#include "Media/Audio/AudioBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "MediaTestSupport.h"
#include "Plugin/Host/ExternalInputPlugin.h"
#include "Plugin/Host/LogHandleRegistry.h"
#include "Plugin/Host/ModuleService.h"
#include "Plugin/InputService.h"
#include "System/FileName.h"
#include "System/Text.h"
#include "TestSupport.h"

using Plugin::ExternalInputPlugin;

namespace {
// The test plug-in built in one mode (see tests/fixtures/plugins/test_input.c), once per process.
std::filesystem::path testPlugin(int mode)
{
  static TestSupport::TempDir dir("tavrin2-plugins");
  const std::filesystem::path out = dir.path() / ("mode" + std::to_string(mode) + ".tvi2");
  if (!std::filesystem::exists(out)) {
    const std::filesystem::path root = TestSupport::fixture("").parent_path().parent_path().parent_path();
    MediaTest::run("cc -std=gnu11 -shared -fPIC -fvisibility=hidden -Wall -Werror -I" + (root / "src").string() +
                   " -DMODE=" + std::to_string(mode) + " " + TestSupport::fixture("plugins/test_input.c").string() +
                   " -o " + out.string());
  }
  return out;
}

template <class T>
T pluginFunction(const std::filesystem::path& path, const char* name)
{
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  T f = handle ? reinterpret_cast<T>(dlsym(handle, name)) : nullptr;
  if (handle) {
    dlclose(handle); // the loader's own reference stays
  }
  return f;
}

std::string what(const std::function<void()>& f)
{
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}
} // namespace

TEST(ExternalInputPlugin, RegistersIsCalledAndUnloads)
{
  TestSupport::LogCapture log;
  MediaTest::Services services;
  const auto path = testPlugin(0);
  {
    ExternalInputPlugin plugin(MediaTest::wide(path));
    EXPECT_EQ(plugin.name, L"Test Input");
    EXPECT_EQ(plugin.information, L"test input plugin");
    EXPECT_EQ(plugin.flags, ExternalInputPlugin::kVideo | ExternalInputPlugin::kAudio); // no settings
    EXPECT_EQ(plugin.getExtensionList(), std::vector<std::wstring>{L"tst"});
    auto calls = pluginFunction<int (*)()>(path, "test_calls");
    ASSERT_TRUE(calls);

    // The plug-in's WARN line of an open that gave no file is the reason the refusal shows.
    Plugin::InputPlugin::clearOpenFailure();
    EXPECT_FALSE(plugin.open(L"/x/missing.tst", 0));
    EXPECT_EQ(Plugin::InputPlugin::openFailure(), L"opened 100% of %s");
    Plugin::InputPlugin::clearOpenFailure();
    auto file = plugin.open(L"/x/clip.tst", 0);
    ASSERT_TRUE(file);
    EXPECT_EQ(Plugin::InputPlugin::openFailure(), L"");
    EXPECT_EQ(file->videoFrameCount, 10);
    EXPECT_EQ(file->pixelFormat, 87);
    EXPECT_EQ(file->rate, 10u);
    EXPECT_EQ(file->audioChannels, 2);
    EXPECT_EQ(file->audioSampleRate, 100);
    // Frames are clamped to the file before the plug-in sees them.
    for (int frame : {3, 0, 9, 25, -1}) {
      auto image = file->readVideo(frame);
      ASSERT_TRUE(image);
      EXPECT_EQ(image->row(0)[0], std::clamp(frame, 0, 9)) << frame;
    }
    // The plug-in writes half of the block: the rest is silence.
    auto sound = file->readAudio(1);
    ASSERT_EQ(sound->samples(), 100u);
    EXPECT_FLOAT_EQ(sound->channel(0)[10], 110 / 32768.0f);
    EXPECT_FLOAT_EQ(sound->channel(1)[10], -110 / 32768.0f);
    EXPECT_EQ(sound->channel(0)[60], 0.0f);
    EXPECT_EQ(file->readAudio(-1)->channel(0)[0], 0.0f);
    const int before = calls();
    file.reset();
    EXPECT_EQ(calls(), before + 1); // func_close
  }
  // Unloaded with the reader.
  EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  // The plug-in's log lines carry its file name; the text is no format and a null text is dropped.
  int lines = 0;
  for (const auto& line : log.at("WARN")) {
    if (line.place == "Plugin::mode0.tvi2") {
      EXPECT_EQ(line.text, "opened 100% of %s");
      ++lines;
    }
  }
  EXPECT_EQ(lines, 2);
  for (const auto& line : log.at("INFO")) {
    EXPECT_NE(line.place, "Plugin::mode0.tvi2");
  }
}

TEST(ExternalInputPlugin, MalformedPluginsAndTablesAreRefused)
{
  MediaTest::Services services;
  struct Case {
    int mode;
    const char* loadError; // empty: loads, and the open is refused with this reason
    const char* openError;
  };
  const Case cases[] = {
      {1, "plugin name is empty.", ""},
      {9, "initialize plugin failed", ""},
      {10, "GetProcAddress failed.", ""},
      {13, "plugin function is null.", ""},
      {3, "", "the plugin gave a picture size out of range."},
      {4, "", "the plugin gave a picture size out of range."},
      {5, "", "the plugin gave a picture size out of range."},
      {6, "", "the plugin gave audio channels, rate or length out of range."},
      {7, "", "the plugin gave a frame rate or frame count out of range."},
      {8, "", "the plugin gave a video format that is not supported."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::wstring path = MediaTest::wide(testPlugin(c.mode));
    std::unique_ptr<ExternalInputPlugin> plugin;
    const std::string error = what([&] { plugin = std::make_unique<ExternalInputPlugin>(path); });
    if (*c.loadError) {
      EXPECT_NE(error.find(c.loadError), std::string::npos) << error;
      continue;
    }
    ASSERT_EQ(error, "");
    Plugin::InputPlugin::clearOpenFailure();
    EXPECT_FALSE(plugin->open(L"/x/clip.tst", 0));
    EXPECT_EQ(Plugin::InputPlugin::openFailure(), System::utf8ToWide(c.openError));
  }
  // A long filter list is cut at its cap.
  ExternalInputPlugin longFilter(MediaTest::wide(testPlugin(2)));
  EXPECT_EQ(std::count(longFilter.filter.begin(), longFilter.filter.end(), L'\0'),
            2 * std::ptrdiff_t(ExternalInputPlugin::kMaxFilterPairs) + 1);

  // Through the service: the registration error box names the reader class and the reason.
  Dialog::AnswerSeam seam;
  const std::size_t readers = services.input().getReaderList().size();
  const std::wstring nullName = MediaTest::wide(testPlugin(1));
  services.input().registerPlugin("class Plugin::ExternalInputPlugin",
                                  [&] { return std::make_shared<ExternalInputPlugin>(nullName); });
  ASSERT_EQ(seam.calls().size(), 1u);
  EXPECT_NE(seam.calls()[0].text.find(L"failed to register input plugin. [class Plugin::ExternalInputPlugin]"),
            std::wstring::npos);
  EXPECT_EQ(services.input().getReaderList().size(), readers);
}

TEST(ExternalInputPlugin, MultiTrackSelectionIsClampedPerKind)
{
  MediaTest::Services services;
  const auto path = testPlugin(12);
  ExternalInputPlugin plugin(MediaTest::wide(path));
  auto selected = pluginFunction<int (*)(int)>(path, "test_selected");
  auto file = plugin.open(L"/x/clip.tst", 2);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->videoTrackCount, 2);
  EXPECT_EQ(file->audioTrackCount, 3);
  EXPECT_EQ(selected(0), 1);
  EXPECT_EQ(selected(1), 2);
}

TEST(ExternalInputPlugin, AFaultIsReportedOnceAndThePluginIsNotCalledAgain)
{
  MediaTest::Services services;
  const auto path = testPlugin(11);
  ExternalInputPlugin plugin(MediaTest::wide(path));
  auto calls = pluginFunction<int (*)()>(path, "test_calls");
  auto file = plugin.open(L"/x/clip.tst", 0);
  ASSERT_TRUE(file);
  const std::string error = what([&] { file->readVideo(0); });
  EXPECT_NE(error.find("table.func_read_video"), std::string::npos) << error;
  EXPECT_NE(error.find("Plugin::ExternalInputPlugin::ExternalInputFile::readVideo"), std::string::npos) << error;
  EXPECT_NE(error.find("test input plugin"), std::string::npos) << error;
  EXPECT_TRUE(plugin.faulted());
  const int after = calls();
  EXPECT_EQ(file->readVideo(1), nullptr);
  EXPECT_EQ(file->readAudio(0)->channel(0)[0], 0.0f);
  EXPECT_FALSE(plugin.open(L"/x/other.tst", 0));
  file.reset();
  EXPECT_EQ(calls(), after);
}

TEST(ExternalInputPlugin, OnlyTrustedPluginsOfThePluginFolderAreLoaded)
{
  MediaTest::Services services; // makes the folders
  std::wstring folder = L"%Plugin%";
  System::FileName::expandVariable(folder);
  const std::filesystem::path installed = std::filesystem::path(System::wideToUtf8(folder)) / "test.tvi2";
  std::filesystem::copy_file(testPlugin(0), installed, std::filesystem::copy_options::overwrite_existing);
  std::wstring list = L"%AppData%/module.ini";
  System::FileName::expandVariable(list);
  std::filesystem::remove(System::wideToUtf8(list));

  std::vector<std::wstring> asked;
  bool answer = false;
  Plugin::ModuleService::setTrustDialog([&](bool install, const std::wstring& key) {
    EXPECT_FALSE(install);
    asked.push_back(key);
    return answer;
  });
  auto loaded = [] {
    Plugin::InputService::release();
    Plugin::InputService& input = Plugin::InputService::acquire();
    for (const auto& reader : input.getReaderList()) {
      if (reader->name == L"Test Input") {
        return true;
      }
    }
    return false;
  };
  {
    // Refused: not loaded, nothing stored, asked again at the next start.
    Plugin::ModuleService::acquire();
    EXPECT_FALSE(loaded());
    Plugin::ModuleService::Get()->saveModuleList();
    Plugin::ModuleService::release();
    EXPECT_FALSE(std::filesystem::exists(System::wideToUtf8(list)));
  }
  {
    answer = true;
    Plugin::ModuleService::acquire();
    EXPECT_TRUE(loaded());
    Plugin::ModuleService::Get()->saveModuleList();
    Plugin::ModuleService::release();
    const std::string text = TestSupport::readFile(System::wideToUtf8(list));
    const std::string hash = Plugin::ModuleService::hashFile(MediaTest::wide(installed));
    EXPECT_EQ(hash.size(), 64u);
    EXPECT_EQ(text, "[test.tvi2]\r\ntrust=1\r\nhash=" + hash + "\r\n");
  }
  {
    // Trusted and unchanged: not asked.
    answer = false;
    Plugin::ModuleService::acquire();
    EXPECT_TRUE(loaded());
    Plugin::ModuleService::release();
  }
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"test.tvi2", L"test.tvi2"}));
  {
    // The file changed since it was trusted: asked again, and refused.
    // A new file (the loaded one stays mapped as it was).
    std::filesystem::remove(installed);
    std::filesystem::copy_file(testPlugin(12), installed);
    Plugin::ModuleService::acquire();
    EXPECT_FALSE(loaded());
    Plugin::ModuleService::release();
  }
  EXPECT_EQ(asked.size(), 3u);
  Plugin::ModuleService::setTrustDialog({});
  std::filesystem::remove(installed);
  Plugin::InputService::release();
  Plugin::InputService::acquire();
}

TEST(ModuleService, TrustListEntries)
{
  MediaTest::Services services;
  std::wstring list = L"%AppData%/module.ini";
  System::FileName::expandVariable(list);
  const std::string path = System::wideToUtf8(list);
  struct Case {
    const char* file;
    std::vector<std::pair<std::wstring, int>> met; // key met in this run, answer when asked (-1: not asked)
    const char* written;                           // empty: the file is left as it was
  };
  const Case cases[] = {
      // Trust 5 counts as trusted and is written back as it was; unmet modules are dropped.
      {"[a.tvi2]\r\ntrust=5\r\n[gone.tvo2]\r\ntrust=1\r\n", {{L"a.tvi2", -1}}, "[a.tvi2]\r\ntrust=5\r\n"},
      // Everything met, nothing added: not written.
      {"[a.tvi2]\r\ntrust=1\r\n", {{L"a.tvi2", -1}}, ""},
      // Trust 0 is asked every time; accepting stores 1.
      {"[a.tvi2]\r\ntrust=0\r\n", {{L"a.tvi2", 1}}, "[a.tvi2]\r\ntrust=1\r\n"},
      // A section without "trust" ends the reading; the sections before it count (a refusal
      // stores nothing, so the file stays).
      {"[a.tvi2]\r\ntrust=1\r\n[b.tvi2]\r\nother=1\r\n[c.tvi2]\r\ntrust=1\r\n", {{L"a.tvi2", -1}, {L"c.tvi2", 0}}, ""},
      // A script key keeps its folder with a backslash.
      {"[fx\\s.anm2]\r\ntrust=1\r\n",
       {{L"fx\\s.anm2", -1}, {L"s.anm2", 1}},
       "[fx\\s.anm2]\r\ntrust=1\r\n[s.anm2]\r\ntrust=1\r\n"},
      // A name with a line break cannot be written: it is left out, the others are saved.
      {"[a.tvi2]\r\ntrust=1\r\n[b.tvi2\r]\r\ntrust=1\r\n",
       {{L"a.tvi2", -1}, {L"b.tvi2\r", -1}, {L"c.tvi2", 1}},
       "[a.tvi2]\r\ntrust=1\r\n[c.tvi2]\r\ntrust=1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TestSupport::writeFile(path, c.file);
    std::vector<int> answers;
    for (const auto& m : c.met) {
      if (m.second >= 0) {
        answers.push_back(m.second);
      }
    }
    std::size_t asked = 0;
    Plugin::ModuleService::setTrustDialog([&](bool, const std::wstring&) { return answers.at(asked++) != 0; });
    Plugin::ModuleService modules;
    for (const auto& m : c.met) {
      const std::size_t slash = m.first.find(L'\\');
      const bool trusted = slash == std::wstring::npos
                               ? modules.confirmTrust(m.first, L"", false)
                               : modules.confirmTrust(m.first.substr(slash + 1), m.first.substr(0, slash), false);
      EXPECT_EQ(trusted, m.second != 0);
    }
    EXPECT_EQ(asked, answers.size());
    modules.saveModuleList();
    EXPECT_EQ(TestSupport::readFile(path), *c.written ? std::string(c.written) : std::string(c.file));
  }
  Plugin::ModuleService::setTrustDialog({});
}
