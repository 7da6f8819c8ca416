// The filter plug-in host with a small C plug-in built at test time against the public header
// (tests/fixtures/plugins/test_filter.c): it registers as an effect with items of every kind, its
// video and audio calls get the object's image and samples and give them back, malformed tables
// and records are refused with the registration box, and a plug-in that faults is reported once
// and skipped after.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <dlfcn.h>
#include <thread>

#include "Dialog/AnswerSeam.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectDefine.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemData.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemSelect.h"
#include "GpuTestSupport.h"
#include "LogCapture.h"
#include "Media/Audio/AudioBuffer.h"
#include "MediaTestSupport.h"
#include "Plugin/Host/FilterPlugin.h"
#include "Plugin/Host/FilterPluginEffect.h"
#include "Plugin/Host/FilterPluginService.h"
#include "Plugin/Host/ModuleService.h"
#include "Render/AudioObjectContext.h"
#include "Render/ObjectContext.h"
#include "Setting/SettingService.h"
#include "System/FileName.h"
#include "System/Text.h"
#include "TestSupport.h"

namespace {

// The number reaches the C fixture as -DMODE and also names the built library, so each value has
// to stay in step with the one the fixture tests for.
enum Mode {
  Good = 0,
  InputVideo = 1,
  InputNoImage = 2,
  OnlyInputFlag = 3,
  NullName = 4,
  NoTable = 5,
  InitFails = 6,
  BadItemType = 7,
  BigData = 8,
  UnterminatedSelect = 9,
  FaultInVideo = 10,
  ResizeOnly = 11,
  AudioInput = 12
};

// Compiles the fixture for one mode and returns the library's path. A later call with the same
// mode finds the file and skips the compiler, so the same path can be given to both
// registerPlugin() and pluginData().
std::filesystem::path testPlugin(int mode)
{
  // Static, so that a library built by one test is still there for the next one in the same
  // process.
  static TestSupport::TempDir dir("tavrin2-filter-plugins");
  const std::filesystem::path out = dir.path() / ("mode" + std::to_string(mode) + ".tvf2");
  if (!std::filesystem::exists(out)) {
    const std::filesystem::path root = TestSupport::fixture("").parent_path().parent_path().parent_path();
    // Built as C, with warnings as errors, so a public header that C cannot take cleanly fails the
    // test here. With hidden visibility, dlsym() finds only what the fixture exports explicitly,
    // which has to include the test_ variables read below.
    MediaTest::run("cc -std=gnu11 -shared -fPIC -fvisibility=hidden -Wall -Werror -I" + (root / "src").string() +
                   " -DMODE=" + std::to_string(mode) + " " + TestSupport::fixture("plugins/test_filter.c").string() +
                   " -o " + out.string());
  }
  return out;
}

// A variable of the loaded plug-in.
template <class T>
T& pluginData(const std::filesystem::path& path, const char* name)
{
  // RTLD_NOLOAD gives a handle only if the library is already loaded, so this reads the host's
  // copy and never starts a second one with fresh variables. The reference returned lasts only as
  // long as the host keeps the plug-in loaded; load() ends that.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_TRUE(handle) << "not loaded";
  // dlsym() knows no types, so T has to be the type the C source gives the variable.
  T* p = static_cast<T*>(dlsym(handle, name));
  dlclose(handle); // the host's own reference stays
  return *p;
}

// Compares all four channels, alpha included. The default tolerance is two and a half 8-bit steps,
// room for the rounding when a float image passes through 8 bits and back.
bool near(const GpuTest::Pixel& a, const GpuTest::Pixel& b, float tolerance = 2.5f / 255)
{
  for (int c = 0; c < 4; ++c)
    if (std::fabs(a[std::size_t(c)] - b[std::size_t(c)]) > tolerance)
      return false;
  return true;
}

// The settings, the GPU, the filter plug-in service with the given plug-ins and the registry.
class FilterPluginHost : public ::testing::Test {
protected:
  void SetUp() override
  {
    Setting::SettingService::acquire();
    GpuTest::service();
  }
  void TearDown() override
  {
    // The registry goes first, while the plug-ins behind its effects are still loaded and the
    // settings its defines write to still exist. The settings therefore go last. The plug-in
    // service is asked for because a test may have released it itself.
    registry.reset();
    if (Plugin::FilterPluginService::Get())
      Plugin::FilterPluginService::release();
    Setting::SettingService::release();
  }
  // Replaces the service and the registry by new ones that know just these modes, registered in
  // the given order. The registry has to be made after the plug-ins, since it takes its effects
  // from those registered by then. The settings file is kept, so stored labels carry over from one
  // load() to the next.
  void load(std::initializer_list<int> modes)
  {
    registry.reset();
    if (Plugin::FilterPluginService::Get())
      Plugin::FilterPluginService::release();
    Plugin::FilterPluginService& service = Plugin::FilterPluginService::acquire();
    for (int mode : modes)
      service.registerPlugin(testPlugin(mode).wstring());
    registry = std::make_unique<Effect::EffectService>();
  }
  // The fixture's effect has the same name in the modes used here, so this makes whichever one the
  // registry accepted. If there is none, the expectation fails and null comes back, which callers
  // have to check before using it.
  std::shared_ptr<Plugin::FilterPluginEffect> make()
  {
    auto effect = std::dynamic_pointer_cast<Plugin::FilterPluginEffect>(registry->createEffect(L"Test Filter"));
    EXPECT_TRUE(effect);
    return effect;
  }
  Render::ObjectContext videoContext(int frame)
  {
    Render::ObjectContext context;
    context.scene = &scene;
    context.object = object;
    context.frame = frame;
    context.time = frame;
    // One span over frames 0 to 99, which is where the 100 frames in the tests' expected totals
    // come from.
    Render::calcSectionInfo(context.section, 0, 99, {}, frame, frame);
    return context;
  }
  Render::AudioObjectContext audioContext(int frame)
  {
    Render::AudioObjectContext context;
    context.scene = &scene;
    context.object = object;
    context.frame = frame;
    context.time = frame;
    context.rate = scene.audioRate;
    // 1600 samples a frame is 48000 samples a second at 30 frames a second, so frame 3 starts at
    // sample 4800. The cast comes before the product, which is thus computed in 64 bits.
    context.sampleOffset = std::int64_t(frame) * 1600;
    context.sampleCount = 1600;
    Render::calcSectionInfo(context.section, 0, 99, {}, frame, frame);
    return context;
  }
  // A new main settings file: the registry's defines wrote theirs when they went.
  void forgetSettings()
  {
    // The file is removed between release and acquire, so whatever the old service wrote on its
    // way out goes too and the new one starts without it. The caller has to reset the registry
    // first, or its defines would write their sections again later.
    Setting::SettingService::release();
    std::filesystem::remove(System::wideToUtf8(System::FileName::toExpandedPath(L"%AppData%/tavrin2.ini")));
    Setting::SettingService::acquire();
  }
  // Joins the texts of all recorded boxes, so a test can look for one whatever its position and
  // print them all on failure.
  std::wstring boxes() const
  {
    std::wstring all;
    for (const auto& call : seam.calls())
      all += call.text + L"\n--\n";
    return all;
  }

  // Stands in for the user at message boxes and records their texts. Declared first, it is
  // destroyed last of these members.
  Dialog::AnswerSeam seam;
  std::unique_ptr<Effect::EffectService> registry;
  // The contexts keep a bare pointer to this scene, so they must not outlive the fixture.
  Edit::Scene scene{1, 0};
  std::shared_ptr<Edit::Object> object = std::make_shared<Edit::Object>(0, 0, 99);
};

} // namespace

TEST_F(FilterPluginHost, RegistersAnEffectWithItemsOfEveryKindAndItsLabel)
{
  struct Case {
    std::vector<int> modes;
    Effect::EffectType type;
    Effect::MediaType media;
    const wchar_t* label;
  };
  const Case cases[] = {
      {{Good}, Effect::EffectType::Filter, Effect::MediaType::VideoAudio, L"Test\\Plugins"},
      {{InputVideo}, Effect::EffectType::Input, Effect::MediaType::Video, L"カスタムオブジェクト"},
      {{AudioInput}, Effect::EffectType::Input, Effect::MediaType::Audio, L"カスタムオブジェクト"},
      {{ResizeOnly}, Effect::EffectType::Filter, Effect::MediaType::VideoAudio, L"加工"},
      // Two plug-ins of one name both load; the second one's effect is a duplicate.
      {{Good, InputVideo}, Effect::EffectType::Filter, Effect::MediaType::VideoAudio, L"Test\\Plugins"},
  };
  for (const Case& c : cases) {
    // The pair of plug-ins is traced as 100, a number that no mode uses.
    SCOPED_TRACE(c.modes.size() == 1 ? c.modes[0] : 100);
    seam.clear();
    // The order matters: destroying the registry writes the last case's label to the settings, and
    // only then is the file removed. The other way round, that label would come back and hide this
    // plug-in's own.
    registry.reset();
    forgetSettings();
    if (Plugin::FilterPluginService::Get())
      Plugin::FilterPluginService::release();
    Plugin::FilterPluginService& service = Plugin::FilterPluginService::acquire();
    for (int mode : c.modes)
      service.registerPlugin(testPlugin(mode).wstring());
    // Both plug-ins of the pair count here. The clash of names shows only when the registry below
    // registers their effects.
    EXPECT_EQ(service.getPlugins().size(), c.modes.size());
    registry = std::make_unique<Effect::EffectService>();
    Effect::EffectDefine* define = Effect::EffectService::findEffectDefine(L"Test Filter");
    ASSERT_TRUE(define);
    EXPECT_EQ(define->label, c.label);
    auto effect = make();
    ASSERT_TRUE(effect);
    // For the pair this also shows which one won: the expected type is Filter, as for Good, while
    // InputVideo alone gives Input.
    EXPECT_EQ(effect->type, c.type);
    EXPECT_EQ(effect->media, c.media);
    EXPECT_EQ(effect->attribute, std::uint8_t(c.media));
    EXPECT_EQ(effect->queryMedia(0), c.media == Effect::MediaType::VideoAudio ? 1 : 0);
    EXPECT_EQ(std::wstring(effect->category), L"");
    if (c.modes.size() == 2) {
      EXPECT_NE(boxes().find(L"Failed to register effect. [Test Filter]\n\nDuplicate effects with the same key exist."),
                std::wstring::npos)
          << System::wideToUtf8(boxes());
    } else {
      EXPECT_TRUE(seam.calls().empty()) << System::wideToUtf8(boxes());
    }
  }
  // Once the settings hold the define's section, its label is the stored one.
  load({InputVideo});
  // The last case above left Good's label stored under this effect name, and load() does not
  // forget settings. InputVideo, listed under カスタムオブジェクト with a new file, now gets Test\Plugins.
  EXPECT_EQ(Effect::EffectService::findEffectDefine(L"Test Filter")->label, L"Test\\Plugins");

  // The items of mode 0, in record order, with the records' defaults.
  load({Good});
  auto effect = make();
  std::vector<Effect::EffectItemKind> kinds;
  for (auto* item : effect->items)
    kinds.push_back(item->kind);
  using K = Effect::EffectItemKind;
  // The positions used below follow from this order: 2 is the colour, 3 the select, 5 the data and
  // 6 the group label.
  EXPECT_EQ(kinds, (std::vector<K>{K::Number, K::Check, K::Color, K::Select, K::File, K::Data, K::GroupLabel}));
  const auto& color = dynamic_cast<Effect::EffectItemColor&>(*effect->items[2]);
  EXPECT_EQ(std::vector<int>({color.red, color.green, color.blue}), std::vector<int>({0x12, 0x34, 0x56}));
  const auto& select = dynamic_cast<Effect::EffectItemSelect&>(*effect->items[3]);
  // The value is the chosen entry's own number and not its position: it is 5, though the list has
  // just two entries.
  EXPECT_EQ(select.value, 5);
  EXPECT_EQ(select.options->size(), 2u);
  EXPECT_EQ(dynamic_cast<Effect::EffectItemData&>(*effect->items[5]).bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(effect->items[6]->folded, 1);
  // The file item's filter decides by the extension; neither path needs to exist.
  EXPECT_TRUE(effect->acceptsDroppedFile(L"/x/mask.png"));
  EXPECT_FALSE(effect->acceptsDroppedFile(L"/x/mask.jpg"));
}

TEST_F(FilterPluginHost, MalformedPluginsAndRecordsAreRefused)
{
  struct Case {
    int mode;
    const wchar_t* box;
    bool loads; // the plug-in loads and only its effect is refused
  };
  // The first four fail while the plug-in is registered, so none is left in the service. The last
  // two pass that stage and fail when the effect is built from its item records, so the plug-in
  // stays but no effect define does.
  const Case cases[] = {
      {OnlyInputFlag, L"Failed to register filter plugin.\n\ninvalid filter plugin flag", false},
      {NullName, L"Failed to register filter plugin.\n\nplugin name is empty.", false},
      {NoTable, L"Failed to register filter plugin.\n\nplugin table is null.", false},
      {InitFails, L"Failed to register filter plugin.\n\ninitialize plugin failed", false},
      {BadItemType, L"Failed to register effect. [class Plugin::FilterPluginEffect]\n\ninvalid item type", true},
      {BigData, L"Failed to register effect. [class Plugin::FilterPluginEffect]\n\ninvalid data size", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    seam.clear();
    load({c.mode});
    EXPECT_EQ(Plugin::FilterPluginService::Get()->getPlugins().size(), c.loads ? 1u : 0u);
    ASSERT_FALSE(seam.calls().empty());
    // rfind() from position 0 matches only at the start, so the box may go on with more text after
    // the expected words.
    EXPECT_EQ(seam.calls()[0].text.rfind(c.box, 0), 0u) << System::wideToUtf8(seam.calls()[0].text);
    EXPECT_FALSE(Effect::EffectService::findEffectDefine(L"Test Filter"));
  }
  // A select list without its end is read up to the cap.
  seam.clear();
  load({UnterminatedSelect});
  auto effect = make();
  ASSERT_TRUE(effect);
  // The effect still registers, with exactly kMaxSelectEntries options; the cap is what stops the
  // reading when no end entry comes.
  EXPECT_EQ(dynamic_cast<Effect::EffectItemSelect&>(*effect->items[0]).options->size(),
            Plugin::FilterPlugin::kMaxSelectEntries);
}

TEST_F(FilterPluginHost, TheVideoCallGetsTheImageAndTheItemValuesAndGivesItsPictureBack)
{
  load({Good});
  const auto path = testPlugin(Good);
  auto effect = make();
  // The item holds the value in single precision, so the plug-in is expected to see double(0.1f),
  // about 0.1000000015, and not 0.1.
  dynamic_cast<Effect::EffectItemNumber&>(*effect->items[0]).setValue(0.1, 0);
  // Premultiplied composition pixels: half-transparent (0.2, 0.4, 0.6), and an over-bright red
  // that the 8-bit hand-over clamps.
  const std::vector<GpuTest::Pixel> source = {
      {0.1f, 0.2f, 0.3f, 0.5f}, {2.0f, 0, 0, 1}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  Render::ObjectContext context = videoContext(5);
  auto out = effect->filterVideo(Effect::VideoImage(GpuTest::makeBuffer(3, 2, source)), context);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->width(), 3u);
  ASSERT_EQ(out->height(), 2u);
  // The plug-in inverts straight colour and keeps alpha. The first pixel (0.1, 0.2, 0.3) at alpha
  // 0.5 is (0.2, 0.4, 0.6) straight, inverts to (0.8, 0.6, 0.4) and is (0.4, 0.3, 0.2)
  // premultiplied again. The red of 2.0 is clamped to 1 and inverts to 0. At alpha 0 the result
  // stays zero whatever the colour.
  const std::vector<GpuTest::Pixel> expected = {
      {0.4f, 0.3f, 0.2f, 0.5f}, {0, 1, 1, 1}, {0, 0, 0, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 0, 0, 1}};
  const auto pixels = GpuTest::readPixels(*out);
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(near(pixels[i], expected[i]))
        << i << ": " << pixels[i][0] << " " << pixels[i][1] << " " << pixels[i][2] << " " << pixels[i][3];

  // What the plug-in saw: the item values written back and the two records.
  EXPECT_EQ(pluginData<double>(path, "test_track"), double(0.1f));
  EXPECT_EQ(pluginData<int>(path, "test_color"), 0x123456);
  EXPECT_EQ(pluginData<int>(path, "test_select"), 5);
  EXPECT_EQ(pluginData<int>(path, "test_check"), 1);
  // The address of the first byte of the plug-in's copy; the next line reads four bytes from it,
  // the size of the data item's default.
  const unsigned char* data = &pluginData<unsigned char>(path, "test_data");
  EXPECT_EQ(std::vector<int>(data, data + 4), std::vector<int>({1, 2, 3, 4}));
  const auto& object = pluginData<FILTER_OBJECT_INFO>(path, "test_video_object");
  EXPECT_EQ(object.frame, 5);
  EXPECT_EQ(object.frame_total, 100);
  EXPECT_DOUBLE_EQ(object.time, 5.0 / 30);
  EXPECT_DOUBLE_EQ(object.time_total, 100.0 / 30);
  EXPECT_EQ(object.width, 3);
  EXPECT_EQ(object.height, 2);
  EXPECT_EQ(object.effect_id, effect->instanceId);
  const auto& sceneInfo = pluginData<FILTER_SCENE_INFO>(path, "test_scene");
  EXPECT_EQ(
      std::vector<int>({sceneInfo.width, sceneInfo.height, sceneInfo.rate, sceneInfo.scale, sceneInfo.sample_rate}),
      std::vector<int>({scene.width, scene.height, scene.videoRate, scene.videoScale, scene.audioRate}));
}

TEST_F(FilterPluginHost, CustomObjectsAndResizingCalls)
{
  struct Case {
    int mode;
    std::uint32_t width, height; // 0: no image
    GpuTest::Pixel pixel;
  };
  // The filter case is fed a white 3 by 2 image, so a transparent 7 by 3 result shows that the old
  // pixels are not carried over.
  const Case cases[] = {
      {InputVideo, 4, 2, {1, 0, 0, 1}},
      // True without a picture: nothing.
      {InputNoImage, 0, 0, {}},
      // A new size without pixels: a transparent image of that size.
      {ResizeOnly, 7, 3, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    load({c.mode});
    auto effect = make();
    Render::ObjectContext context = videoContext(0);
    Effect::VideoImage out =
        effect->type == Effect::EffectType::Input
            ? effect->inputVideo(context)
            : effect->filterVideo(
                  Effect::VideoImage(GpuTest::makeBuffer(3, 2, std::vector<GpuTest::Pixel>(6, {1, 1, 1, 1}))), context);
    // A width of 0 marks the case without an image; the checks below would dereference a null
    // result.
    if (c.width == 0) {
      EXPECT_FALSE(out);
      continue;
    }
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), c.width);
    EXPECT_EQ(out->height(), c.height);
    EXPECT_TRUE(near(GpuTest::readPixels(*out)[0], c.pixel));
  }
}

TEST_F(FilterPluginHost, TheAudioCallGetsAndSetsEachChannel)
{
  load({Good});
  const auto path = testPlugin(Good);
  auto effect = make();
  Render::AudioObjectContext context = audioContext(3);
  // Stereo: both channels through the gain of 0.5.
  auto stereo = std::make_shared<Media::AudioBuffer>(1600, 2);
  for (std::uint32_t i = 0; i < 1600; ++i) {
    stereo->channel(0)[i] = 0.5f;
    stereo->channel(1)[i] = -0.25f;
  }
  auto out = effect->filterAudio(stereo, context);
  ASSERT_TRUE(out);
  // The last sample of one channel and the first of the other are checked, so a call that handled
  // only part of a buffer would show. The gain makes 0.5 into 0.25 and -0.25 into -0.125.
  EXPECT_FLOAT_EQ(out->channel(0)[1599], 0.25f);
  EXPECT_FLOAT_EQ(out->channel(1)[0], -0.125f);
  // This refers to the plug-in's own variable, which the next audio call overwrites and the next
  // load() takes away, so it is checked before either.
  const auto& object = pluginData<FILTER_OBJECT_INFO>(path, "test_audio_object");
  EXPECT_EQ(object.sample_index, 3 * 1600);
  EXPECT_EQ(object.sample_total, scene.audioRate * 100 / 30); // the object's 100 frames at 30 fps
  EXPECT_EQ(object.sample_num, 1600);
  EXPECT_EQ(object.channel_num, 2);
  EXPECT_EQ(object.frame, 3);
  // Mono: channel 1 reads the only channel.
  auto mono = std::make_shared<Media::AudioBuffer>(100, 1);
  for (std::uint32_t i = 0; i < 100; ++i)
    mono->channel(0)[i] = 0.75f;
  // The context still asks for 1600 samples while this buffer has 100 in one channel; the channel
  // count the plug-in sees follows the buffer.
  out = effect->filterAudio(mono, context);
  ASSERT_TRUE(out);
  EXPECT_FLOAT_EQ(pluginData<float>(path, "test_mono_right"), 0.75f);
  EXPECT_EQ(pluginData<FILTER_OBJECT_INFO>(path, "test_audio_object").channel_num, 1);

  // A custom object of sound: two channels of the requested count, silent where it wrote nothing.
  load({AudioInput});
  auto input = make();
  out = input->inputAudio(context);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->channels(), 2);
  EXPECT_EQ(out->samples(), 1600u);
  EXPECT_FLOAT_EQ(out->channel(0)[800], 0.25f);
  EXPECT_FLOAT_EQ(out->channel(1)[800], 0.0f);
}

// A video and an audio plug-in run on their own object threads at once: the item records and the
// plug-in's own state are shared by both (run under ThreadSanitizer through tools/sanitize.sh tsan).
TEST_F(FilterPluginHost, VideoAndAudioCallsOnTwoThreadsAtOnce)
{
  load({Good});
  const auto path = testPlugin(Good);
  auto effect = make();
  // Set before the second thread starts; while both run, the test itself changes no item.
  dynamic_cast<Effect::EffectItemNumber&>(*effect->items[0]).setValue(0.5, 0);
  std::atomic<bool> stop{false};
  std::atomic<int> audioCalls{0}, audioWrong{0};
  std::thread audio([&] {
    Render::AudioObjectContext context = audioContext(3);
    while (!stop) {
      auto samples = std::make_shared<Media::AudioBuffer>(1600, 2);
      // A new buffer for each round, so the gain applies once. 0.5 times 0.5 is exact in binary,
      // which is why the result can be compared with 0.25 without a tolerance.
      for (std::uint32_t i = 0; i < 1600; ++i)
        samples->channel(0)[i] = samples->channel(1)[i] = 0.5f;
      auto out = effect->filterAudio(samples, context);
      if (!out || out->channel(0)[800] != 0.25f || out->channel(1)[1599] != 0.25f)
        ++audioWrong;
      ++audioCalls;
    }
  });
  const std::vector<GpuTest::Pixel> white(6, {1, 1, 1, 1});
  Render::ObjectContext context = videoContext(5);
  int videoWrong = 0;
  // Runs at least 40 video calls and then goes on until the audio thread has made 40 too, so a
  // slow start of that thread cannot leave the two without overlap.
  for (int i = 0; i < 40 || audioCalls < 40; ++i) {
    auto out = effect->filterVideo(Effect::VideoImage(GpuTest::makeBuffer(3, 2, white)), context);
    if (!out || !near(GpuTest::readPixels(*out)[5], {0, 0, 0, 1}))
      ++videoWrong;
  }
  // Has to come before join(), as the audio loop ends only on this flag. The lambda uses locals of
  // this test by reference, so the thread must be joined before they go.
  stop = true;
  audio.join();
  EXPECT_EQ(videoWrong, 0);
  EXPECT_EQ(audioWrong, 0);
  EXPECT_GE(pluginData<int>(path, "test_audio_calls"), 40);
  EXPECT_FALSE(effect->plugin().faulted());
}

TEST_F(FilterPluginHost, AFaultIsReportedOnceAndThePluginIsSkippedAfter)
{
  TestSupport::LogCapture log;
  load({FaultInVideo});
  const auto path = testPlugin(FaultInVideo);
  auto effect = make();
  Render::ObjectContext context = videoContext(0);
  const std::vector<GpuTest::Pixel> white(6, {1, 1, 1, 1});
  // The first round faults and the second must not enter the plug-in again: its own call counter,
  // read below, stays at 1.
  for (int i = 0; i < 2; ++i) {
    // The filter hands its image on; the render goes on.
    auto out = effect->filterVideo(Effect::VideoImage(GpuTest::makeBuffer(3, 2, white)), context);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), 3u);
  }
  EXPECT_TRUE(effect->plugin().faulted());
  EXPECT_EQ(pluginData<int>(path, "test_video_calls"), 1);
  int reports = 0;
  // Counts only error lines that name both the failing call and the plug-in, so other errors in
  // the log do not disturb the result.
  for (const auto& line : log.at("ERROR"))
    if (line.text.find("table.func_proc_video() structured exception in Plugin::FilterPluginEffect::filterVideo()") !=
            std::string::npos &&
        line.text.find("test filter plugin") != std::string::npos)
      ++reports;
  EXPECT_EQ(reports, 1);
}

TEST_F(FilterPluginHost, OnlyTrustedPluginsOfThePluginFolderAreLoaded)
{
  std::wstring folder = L"%Plugin%";
  // Expands the variable in place; the folder may not exist yet in the test's environment, so it
  // is created before the copy.
  System::FileName::expandVariable(folder);
  std::filesystem::create_directories(System::wideToUtf8(folder));
  const std::filesystem::path installed = std::filesystem::path(System::wideToUtf8(folder)) / "test.tvf2";
  std::filesystem::copy_file(testPlugin(Good), installed, std::filesystem::copy_options::overwrite_existing);
  std::vector<std::wstring> asked;
  bool answer = false;
  // The dialog captures the answer by reference, so each round of the loop below gets the value
  // set just before it.
  Plugin::ModuleService::setTrustDialog([&](bool, const std::wstring& key) {
    asked.push_back(key);
    return answer;
  });
  for (bool trusted : {false, true}) {
    answer = trusted;
    // The module service comes up before the filter service, which depends on its decision for
    // each file, and goes down after it.
    Plugin::ModuleService::acquire();
    Plugin::FilterPluginService::acquire();
    EXPECT_EQ(Plugin::FilterPluginService::Get()->getPlugins().size(), trusted ? 1u : 0u);
    Plugin::FilterPluginService::release();
    Plugin::ModuleService::release();
  }
  // The key is the bare file name. It is asked for in both rounds, so the first refusal was not
  // kept as a lasting answer.
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"test.tvf2", L"test.tvf2"}));
  // A refused plug-in is skipped quietly, without a registration box.
  EXPECT_TRUE(seam.calls().empty());
  // The dialog refers to locals of this test and has to be taken out before they go.
  Plugin::ModuleService::setTrustDialog({});
  // Removed so that a later scan of the plug-in folder does not find it.
  std::filesystem::remove(installed);
}
