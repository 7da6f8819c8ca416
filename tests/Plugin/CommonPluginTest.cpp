// The general plug-in host with a small C plug-in built at test time against the public header
// (tests/fixtures/plugins/test_common.c): everything registers through HOST_APP_TABLE during
// "RegisterPlugin" and nothing after it; a menu callback edits the scene inside one update
// section; project handlers keep text and bytes in the project's data; a faulting callback is
// reported once and not called again.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>

#include <QAbstractItemModel>
#include <QTreeView>

#include "Dialog/AnswerSeam.h"
#include "Dialog/DialogSeam.h"
#include "Dialog/ListViewDialog.h"
#include "DialogTestSupport.h"
#include "Edit/EditService.h"
#include "Edit/LayerEntry.h"
#include "Edit/Object.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectService.h"
#include "Event/EventService.h"
#include "GpuTestSupport.h"
#include "LogCapture.h"
#include "MediaTestSupport.h"
#include "Menu/EtcMenu.h"
#include "Plugin/Host/CommonPlugin.h"
#include "Plugin/Host/CommonPluginService.h"
#include "Plugin/Host/FilterPlugin.h"
#include "Plugin/Host/FilterPluginService.h"
#include "Plugin/InputPlugin.h"
#include "Plugin/InputService.h"
#include "Plugin/OutputPlugin.h"
#include "Plugin/OutputService.h"
#include "Plugin/Script/ScriptModuleService.h"
#include "Setting/SettingService.h"
#include "System/Text.h"
#include "TestSupport.h"
#include "Undo/UndoService.h"

using Plugin::CommonPluginService;

namespace {

// Builds the plug-in for one mode on first request and hands back the same file afterwards, so
// mode 0 is always "mode0.tvx2" in a directory shared by the whole test run. The stable path
// matters because pluginSymbol finds the loaded module by it.
std::filesystem::path testPlugin(int mode)
{
  static TestSupport::TempDir dir("tavrin2-common-plugins");
  const std::filesystem::path out = dir.path() / ("mode" + std::to_string(mode) + ".tvx2");
  if (!std::filesystem::exists(out)) {
    // The three steps up must end at the directory that holds src, since the compile line below
    // takes its include path from there.
    const std::filesystem::path root = TestSupport::fixture("").parent_path().parent_path().parent_path();
    // MODE selects the variant inside the single C source. With hidden visibility, dlsym finds
    // only what the source exports explicitly, and -Werror turns a warning raised by the public
    // header in plain C into a failed build.
    MediaTest::run("cc -std=gnu11 -shared -fPIC -fvisibility=hidden -Wall -Werror -I" + (root / "src").string() +
                   " -DMODE=" + std::to_string(mode) + " " + TestSupport::fixture("plugins/test_common.c").string() +
                   " -o " + out.string());
  }
  return out;
}

// Reads a variable or function out of a plug-in the host has already loaded. T may be a function
// type: pluginSymbol<void()> gives a pointer that can be called directly. The result stays usable
// only while the host keeps the module loaded.
template <class T>
T* pluginSymbol(const std::filesystem::path& path, const char* name)
{
  // RTLD_NOLOAD yields a handle only for a module already in the process, so the test looks at the
  // very instance the host runs and never loads a copy with fresh counters.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_TRUE(handle) << "not loaded";
  T* p = handle ? reinterpret_cast<T*>(dlsym(handle, name)) : nullptr;
  // Even with RTLD_NOLOAD a successful dlopen adds a reference; without this close the module
  // would stay mapped after the host lets it go.
  if (handle)
    dlclose(handle);
  return p;
}

// Counts log lines of one level that contain the text; a line holding it twice still counts once.
int count(const TestSupport::LogCapture& log, const char* level, const std::string& text)
{
  int n = 0;
  for (const auto& line : log.at(level))
    n += line.text.find(text) != std::string::npos;
  return n;
}

// The services a general plug-in reaches, with the plug-ins of the modes registered.
class CommonPluginHost : public ::testing::Test {
protected:
  // Acquires what must exist before a plug-in registers. The effect and edit services are left to
  // load(), which each test calls itself with its choice of modes.
  void SetUp() override
  {
    Setting::SettingService::acquire();
    GpuTest::service();
    Event::EventService::acquire();
    Undo::UndoService::acquire();
    Plugin::FilterPluginService::acquire();
    Plugin::ScriptModuleService::acquire();
  }
  // Registers the plug-ins in the given order, closes registration, and only then acquires the
  // effect and edit services. scene() and the menu calls depend on this having run.
  void load(std::initializer_list<int> modes)
  {
    common = std::make_unique<CommonPluginService>(false);
    for (int mode : modes)
      common->registerPlugin(testPlugin(mode).wstring());
    // From here on the host table refuses registrations; the late-registration check relies on it.
    common->closeRegistration();
    Effect::EffectService::acquire();
    Edit::EditService::acquire();
  }
  void TearDown() override
  {
    // A test that stopped before load() has not acquired the edit and effect services, so they are
    // released only when the plug-in service exists.
    if (common) {
      Edit::EditService::release();
      Effect::EffectService::release();
    }
    // The plug-in service goes before the script and filter services that its plug-ins registered
    // into.
    common.reset();
    Plugin::ScriptModuleService::release();
    Plugin::FilterPluginService::release();
    Undo::UndoService::release();
    Event::EventService::release();
    Setting::SettingService::release();
  }
  // Asks the edit service afresh on each use, so no test holds on to a scene reference of its own.
  // Valid only after load().
  Edit::Scene& scene() { return *Edit::EditService::Get()->getCurrentScene(); }

  // As members, the seam and the log exist before SetUp and outlive TearDown, so they also record
  // message boxes and log lines produced while load() registers plug-ins.
  Dialog::AnswerSeam seam;
  TestSupport::LogCapture log;
  std::unique_ptr<CommonPluginService> common;
};

} // namespace

TEST_F(CommonPluginHost, EverythingRegistersThroughTheHostTableDuringRegisterPluginOnly)
{
  load({0});
  const auto path = testPlugin(0);
  // An ASSERT, because the next lines index the first entry; the same pattern guards the later
  // indexed accesses.
  ASSERT_EQ(common->getPlugins().size(), 1u);
  EXPECT_EQ(common->getPlugins()[0]->name, L"mode0");
  EXPECT_EQ(common->getPlugins()[0]->information, L"test common plugin");
  // The filter table became a filter plug-in and an effect.
  const auto filters = Plugin::FilterPluginService::Get()->getPlugins();
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0]->name, L"Common Filter");
  EXPECT_TRUE(Effect::EffectService::findEffectDefine(L"Common Filter"));
  using Menu = CommonPluginService::Menu;
  // The mode 0 plug-in adds exactly one entry to each of these menus, so index 0 is unambiguous
  // here and in the callMenu calls of the other tests.
  const std::pair<Menu, const wchar_t*> menus[] = {{Menu::Import, L"Import Test"},
                                                   {Menu::Export, L"Export Test"},
                                                   {Menu::Layer, L"Layer Test"},
                                                   {Menu::Object, L"Object Test"}};
  for (const auto& [menu, name] : menus) {
    ASSERT_EQ(common->getMenu(menu).size(), 1u);
    EXPECT_EQ(common->getMenu(menu)[0].name, name);
  }
  EXPECT_EQ(count(log, "INFO", "register import menu [Import Test]"), 1);
  EXPECT_EQ(count(log, "ERROR", "invalid window client"), 1); // a null window
  // The script module is found under the plug-in's name.
  const Plugin::ScriptModule* module = Plugin::ScriptModuleService::Get()->find(L"mode0");
  ASSERT_TRUE(module);
  EXPECT_EQ(module->information, L"common module");
  ASSERT_EQ(module->functions.size(), 1u);
  EXPECT_EQ(std::wstring(module->functions[0].name), L"noop");
  // After start-up: refused, nothing added.
  pluginSymbol<void()>(path, "test_register_late")();
  // The refusal shows as one logged error, and the import menu still has its single entry from
  // start-up.
  EXPECT_EQ(count(log, "ERROR", "not register except initialize"), 1);
  EXPECT_EQ(common->getMenu(Menu::Import).size(), 1u);
  // A configuration entry gets the module handle, outside any section.
  common->callConfigMenu(0, nullptr);
  EXPECT_EQ(*pluginSymbol<int>(path, "test_config_calls"), 1);
  EXPECT_NE(*pluginSymbol<void*>(path, "test_config_module"), nullptr);
  // The null window and the late registration were reported in the log alone; neither raised a
  // message box.
  EXPECT_TRUE(seam.calls().empty());
}

// Follows one object through the import and export callbacks. The plug-in leaves what it saw in
// exported test_ variables, and the test compares those with the scene after the callback has
// returned.
TEST_F(CommonPluginHost, AMenuCallbackEditsTheSceneInsideOneSection)
{
  load({0});
  const auto path = testPlugin(0);
  common->callMenu(CommonPluginService::Menu::Import, 0);
  // The host opened the update section around the callback and must have closed it by the time
  // callMenu returns.
  EXPECT_EQ(Edit::UpdateSection::openCount(), 0);
  EXPECT_EQ(*pluginSymbol<int>(path, "test_width"), scene().width);
  const OBJECT_LAYER_FRAME placed = *pluginSymbol<OBJECT_LAYER_FRAME>(path, "test_placed");
  // The end frame is inclusive: 10 to 29 is an object of 20 frames.
  EXPECT_EQ(std::vector<int>({placed.layer, placed.start, placed.end}), std::vector<int>({1, 10, 29}));
  const OBJECT_LAYER_FRAME invalid = *pluginSymbol<OBJECT_LAYER_FRAME>(path, "test_invalid");
  // A handle that names no object gives layer -1, start -1 and end 0, not -1 throughout; the alias
  // test expects the same triple for a failed placement.
  EXPECT_EQ(std::vector<int>({invalid.layer, invalid.start, invalid.end}), std::vector<int>({-1, -1, 0}));
  // Placing onto an occupied range returns null to the plug-in and logs one warning, leaving the
  // first object as it was.
  EXPECT_EQ(*pluginSymbol<int>(path, "test_overlap_null"), 1);
  EXPECT_EQ(count(log, "WARN", "create object failed (object overlap)"), 1);
  EXPECT_EQ(count(log, "WARN", "invalid object handle"), 1);
  EXPECT_EQ(*pluginSymbol<int>(path, "test_found_same"), 1);
  EXPECT_EQ(*pluginSymbol<int>(path, "test_effects"), 1);
  // The edit handle refuses a section inside a section (the project lock is held).
  EXPECT_EQ(*pluginSymbol<int>(path, "test_nested"), 0);
  // The cursor is clamped to the last layer and frame that hold an object.
  EXPECT_EQ(scene().cursorLayer, 1);
  // Frame 29 is the inclusive end of the object just placed on layer 1, which is the furthest
  // occupied frame.
  EXPECT_EQ(scene().cursorFrame, 29);
  ASSERT_EQ(scene().getLayerEntry(1).objects.size(), 1u);
  // One undo step takes the object away.
  Undo::UndoService::Get()->undo();
  // Undo may either drop the layer or leave it empty. The count is tested first so that layer 1 is
  // not looked up when it is gone.
  EXPECT_TRUE(scene().getLayerCount() < 2 || scene().getLayerEntry(1).objects.empty());

  // Through the edit handle on the UI thread; get_edit_info copies no more than it is asked.
  EXPECT_TRUE(pluginSymbol<bool()>(path, "test_call_handle")());
  // The undo above emptied the layer, so the single object here can only come from the call
  // through the edit handle.
  EXPECT_EQ(scene().getLayerEntry(1).objects.size(), 1u);
  EDIT_INFO info;
  // Every byte gets a known pattern, so a field the host did not write still reads 0x7F7F7F7F.
  // Asking for 8 bytes covers width and height, two ints, and must leave rate untouched.
  std::memset(&info, 0x7F, sizeof info);
  pluginSymbol<void(EDIT_INFO*, int)>(path, "test_edit_info")(&info, 8);
  EXPECT_EQ(info.width, scene().width);
  EXPECT_EQ(info.height, scene().height);
  EXPECT_EQ(info.rate, 0x7F7F7F7F);
  // The import menu has one entry, so index 5 is out of range and must throw rather than be
  // ignored.
  EXPECT_THROW(common->callMenu(CommonPluginService::Menu::Import, 5), std::runtime_error);

  // Move (not onto another object), alias text, item values, delete; one undo step for it all.
  common->callMenu(CommonPluginService::Menu::Export, 0);
  // The callback first tries a move onto another object, which has to be refused, and then one to
  // free space, which succeeds.
  EXPECT_EQ(*pluginSymbol<int>(path, "test_move_blocked"), 1);
  EXPECT_EQ(*pluginSymbol<int>(path, "test_moved"), 1);
  ASSERT_EQ(scene().getLayerEntry(2).objects.size(), 1u); // the other one was deleted
  const auto& moved = *scene().getLayerEntry(2).objects[0];
  // The move keeps the length: 10..29 and 50..69 are both 20 frames.
  EXPECT_EQ(std::vector<int>({moved.startFrame, moved.endFrame}), std::vector<int>({50, 69}));
  EXPECT_TRUE(scene().getLayerEntry(1).objects.empty());
  EXPECT_STREQ(pluginSymbol<char>(path, "test_alias"), "[Object]\r\nframe");
  // The item reads 100 before the callback sets it and 123 afterwards, so the new value is visible
  // within the same section.
  EXPECT_STREQ(pluginSymbol<char>(path, "test_item_before"), "100");
  EXPECT_EQ(*pluginSymbol<int>(path, "test_item_set"), 1);
  EXPECT_STREQ(pluginSymbol<char>(path, "test_item_after"), "123");
  // Move, value change and deletion belong to one step, so a single undo must put the object back
  // on layer 1 at frame 10 and leave layer 2 empty.
  Undo::UndoService::Get()->undo();
  ASSERT_EQ(scene().getLayerEntry(1).objects.size(), 1u);
  EXPECT_EQ(scene().getLayerEntry(1).objects[0]->startFrame, 10);
  // Reports each leftover with its frame range, which says more on failure than a bare count.
  for (const auto& o : scene().getLayerEntry(2).objects)
    ADD_FAILURE() << "left on layer 2: " << o->startFrame << ".." << o->endFrame;
}

// Drives the save and load events directly, with no project file involved. The load handler reads
// back what the save handler stored, so the order of the two calls matters.
TEST_F(CommonPluginHost, ProjectHandlersKeepTextAndBytesInTheProjectData)
{
  load({0});
  const auto path = testPlugin(0);
  Edit::EditService& edit = *Edit::EditService::Get();
  Event::EventService::Get()->projectSave.callGuarded(); // as a save does before it writes
  const auto& data = edit.getProject().pluginData;
  // Each plug-in's data lies under its own name, here mode0, as a map from key to text.
  ASSERT_TRUE(data.count("mode0"));
  const auto& section = data.at("mode0");
  EXPECT_EQ(section.at("name"), "value");
  // Bytes are stored as two lower-case hexadecimal digits each: AB 01 FF becomes "ab01ff".
  EXPECT_EQ(section.at("bin"), "ab01ff");
  EXPECT_FALSE(section.count("big")); // 4097 bytes: refused
  EXPECT_EQ(count(log, "ERROR", "invalid binary size"), 1);
  Event::EventService::Get()->projectLoad.callGuarded();
  EXPECT_STREQ(pluginSymbol<char>(path, "test_loaded"), "value");
  EXPECT_EQ(*pluginSymbol<int>(path, "test_bytes_ok"), 1);
  const unsigned char* bytes = pluginSymbol<unsigned char>(path, "test_bytes");
  EXPECT_EQ(std::vector<int>(bytes, bytes + 3), std::vector<int>({0xAB, 0x01, 0xFF}));
  EXPECT_EQ(*pluginSymbol<int>(path, "test_upper_ok"), 1);
  // The failed read returns false to the plug-in and leaves one warning; the good reads before it
  // leave none.
  EXPECT_EQ(*pluginSymbol<int>(path, "test_bad_hex"), 0);
  EXPECT_EQ(count(log, "WARN", "invalid hex format"), 1);

  // The hexadecimal rules on their own.
  struct Case {
    // size counts bytes, not characters: "00ff7F" has six digits for 3 bytes, while "abc" has
    // three where 2 bytes need four.
    const char* text;
    std::size_t size;
    bool ok;
    std::vector<int> bytes;
  };
  const Case cases[] = {{"00ff7F", 3, true, {0, 255, 127}},
                        {"0g", 1, true, {0}},  // a second character that is no digit: the first alone
                        {"abc", 2, false, {}}, // another length
                        {"g0", 1, false, {}}}; // a first character that is no digit
  for (const Case& c : cases) {
    // Four bytes are enough for the largest case, which asks for 3.
    unsigned char out[4] = {};
    EXPECT_EQ(CommonPluginService::fromHex(c.text, out, c.size), c.ok) << c.text;
    // The output is compared only after success; what a refused text leaves in the buffer is not
    // part of the rule.
    if (c.ok)
      EXPECT_EQ(std::vector<int>(out, out + c.size), c.bytes) << c.text;
  }
  // The leading zero of a small byte is kept, so 01 does not shrink to a single digit.
  EXPECT_EQ(CommonPluginService::toHex("\x01\xAB", 2), "01ab");
}

// Mode 1 lacks the entry point and mode 2 has a callback that faults. As mode 1 registers no menu,
// import entry 0 belongs to mode 2.
TEST_F(CommonPluginHost, AMissingEntryIsReportedAndAFaultingCallbackIsNotCalledAgain)
{
  load({1, 2});
  // Without "RegisterPlugin": reported, kept in the list (and unloaded at the end).
  ASSERT_EQ(common->getPlugins().size(), 2u);
  // One message box for two plug-ins: mode 1 is reported and mode 2 loads without complaint.
  ASSERT_EQ(seam.calls().size(), 1u);
  EXPECT_NE(seam.calls()[0].text.find(L"GetProcAddress failed."), std::wstring::npos);
  const auto path = testPlugin(2);
  try {
    common->callMenu(CommonPluginService::Menu::Import, 0);
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    // The fault arrives as an ordinary C++ exception whose text names the failure, the host
    // function that made the call and the plug-in file.
    const std::string text = e.what();
    EXPECT_NE(text.find("callback() structured exception"), std::string::npos) << text;
    EXPECT_NE(text.find("Plugin::CommonPluginService::callEditSection"), std::string::npos) << text;
    EXPECT_NE(text.find("mode2.tvx2"), std::string::npos) << text;
  }
  EXPECT_EQ(Edit::UpdateSection::openCount(), 0); // the section closed
  // The second call must return quietly: an exception would end the test here, and the counter
  // below stays at 1 because the callback is not entered.
  common->callMenu(CommonPluginService::Menu::Import, 0);
  EXPECT_EQ(*pluginSymbol<int>(path, "test_import_calls"), 1);
}

TEST_F(CommonPluginHost, AliasTextsBecomeObjectsOrObjectListsAndPointsAskTheTimeline)
{
  load({0});
  const auto path = testPlugin(0);
  common->callMenu(CommonPluginService::Menu::Import, 0); // a figure on layer 1 at 10..29
  // The length an alias gets when the caller passes 0 depends on the timeline zoom. At a zoom of
  // 10000 it would be 80, so an object starting at 30 would end at 110. The max keeps a zoom of 0
  // from dividing by zero.
  const int room = 800000 / std::max<int>(scene().zoom, 1);
  const std::string figure = "effect.name=図形\r\n";
  const std::string output = "effect.name=標準描画\r\n";
  const std::string single = "[Object]\r\n[Object.0]\r\n" + figure + "[Object.1]\r\n" + output;
  // two objects: layer 0 at 100..149, layer 2 at 120..199
  const std::string list = "[0]\r\nlayer=0\r\nframe=100,149\r\n[0.0]\r\n" + figure + "[0.1]\r\n" + output +
                           "[1]\r\nlayer=2\r\nframe=120,199\r\n[1.0]\r\n" + figure + "[1.1]\r\n" + output;
  struct Case {
    const char* what;
    // A reference, so the strings single and list must outlive the table.
    const std::string& text;
    int layer, frame, length;
    OBJECT_LAYER_FRAME placed; // of the first object; layer -1 for none
  };
  // The cases run in order on one scene and build on each other. Length 0 lets the object move
  // right; any other length fixes the position, though a list keeps its own lengths. In the sixth
  // case the second object lies 20 frames after the first, on layer 3, where 200..249 is taken. It
  // can start at 250, so the first starts at 230. This holds while the open-ended alias on layer 1
  // ends between 100 and 229.
  const Case cases[] = {
      {"an alias with a length", single, 1, 0, 5, {1, 0, 4}},
      {"an alias in an object moves behind it", single, 1, 15, 0, {1, 30, 30 + room}},
      {"an alias onto an object", single, 1, 20, 10, {-1, -1, 0}},
      {"a list lands with its first object", list, 3, 200, 5, {3, 200, 249}},
      {"a list that does not fit there", list, 1, 0, 1, {-1, -1, 0}},
      {"a list moves right until both layers are free", list, 1, 0, 0, {1, 230, 279}},
      {"a text with no object", "hello", 1, 0, 0, {-1, -1, 0}},
      {"a negative layer", single, -1, 0, 5, {-1, -1, 0}},
  };
  // The table is copied into arrays owned by the plug-in, so its size is capped at compile time.
  static_assert(std::size(cases) <= 8);
  const char** texts = pluginSymbol<const char*>(path, "test_alias_text");
  // The symbol lookup gives the address of the first int; the cast views the array as rows of
  // layer, frame and length.
  int(*args)[3] = reinterpret_cast<int(*)[3]>(pluginSymbol<int>(path, "test_alias_args"));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    texts[i] = cases[i].text.c_str();
    args[i][0] = cases[i].layer;
    args[i][1] = cases[i].frame;
    args[i][2] = cases[i].length;
  }
  *pluginSymbol<int>(path, "test_alias_count") = int(std::size(cases));
  // The timeline's answers, as its panel would give them.
  std::vector<std::string> asked;
  // The two answers differ in every value, so a mix-up between the mouse query and the coordinate
  // query would show in the results.
  CommonPluginService::setTimelinePointHook([&](bool fromMouse, int x, int y, int& layer, int& frame) {
    asked.push_back(fromMouse ? "mouse" : std::to_string(x) + "," + std::to_string(y));
    layer = fromMouse ? 2 : 4;
    frame = fromMouse ? 50 : 0;
    return fromMouse;
  });
  EXPECT_TRUE(pluginSymbol<bool()>(path, "test_place_aliases")());
  // The hook is set through a static function and captures a local by reference, so it must be
  // cleared before the test returns.
  CommonPluginService::setTimelinePointHook(nullptr);

  const OBJECT_LAYER_FRAME* results = pluginSymbol<OBJECT_LAYER_FRAME>(path, "test_alias_result");
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(std::vector<int>({results[i].layer, results[i].start, results[i].end}),
              std::vector<int>({cases[i].placed.layer, cases[i].placed.start, cases[i].placed.end}))
        << cases[i].what;
  ASSERT_EQ(scene().getLayerEntry(5).objects.size(), 1u); // the list's second object
  // The list landed at layer 3, frame 200; its second object is two layers down and 20 frames
  // later, giving layer 5 and frame 220.
  EXPECT_EQ(scene().getLayerEntry(5).objects[0]->startFrame, 220);
  // Three placements warn: the alias onto an object, the list that does not fit and the text with
  // no object. The negative layer fails without this warning.
  EXPECT_EQ(count(log, "WARN", "create object alias failed (object overlap)"), 1);
  EXPECT_EQ(count(log, "WARN", "create object alias failed ("), 3); // and the list and the text

  EXPECT_EQ(asked, std::vector<std::string>({"mouse", "300,400"}));
  const int* inside = pluginSymbol<int>(path, "test_point_inside");
  const int* layers = pluginSymbol<int>(path, "test_point_layer");
  const int* frames = pluginSymbol<int>(path, "test_point_frame");
  // The second point lies outside the timeline, yet its layer 4 and frame 0 still reach the
  // plug-in.
  EXPECT_EQ(std::vector<int>(inside, inside + 2), std::vector<int>({1, 0}));
  EXPECT_EQ(std::vector<int>({layers[0], frames[0], layers[1], frames[1]}), std::vector<int>({2, 50, 4, 0}));

  // One undo step takes every placed object away.
  Undo::UndoService::Get()->undo();
  int objects = 0;
  for (int layer = 0; layer < scene().getLayerCount(); ++layer)
    objects += int(scene().getLayerEntry(layer).objects.size());
  // What remains is the figure from the import callback, which was an undo step of its own.
  EXPECT_EQ(objects, 1);
}

namespace {

// Exists only for its information text; the dialog lists plug-ins without opening a file, so
// open() has nothing to return.
struct InformedReader : Plugin::InputPlugin {
  InformedReader() : InputPlugin(L"Informed Reader", L"", L"informed reader 1.0", kVideo) {}
  std::shared_ptr<Plugin::InputFile> open(const std::wstring&, std::int32_t) override { return nullptr; }
};

struct InformedWriter : Plugin::OutputPlugin {
  InformedWriter()
  {
    name = L"Informed Writer";
    information = L"informed writer 1.0";
  }
  std::shared_ptr<Plugin::OutputFile> createOutputFile() override { return nullptr; }
};

} // namespace

// Every group of plug-ins has its rows, in the order of the groups; what has no information text
// (the built-in readers and writers) has none.
TEST_F(CommonPluginHost, ThePluginInformationListsEveryGroup)
{
  // These two services are not part of the fixture, so this test acquires them before load() and
  // releases them itself at the end.
  Plugin::InputService::acquire().registerPlugin("class InformedReader",
                                                 [] { return std::make_shared<InformedReader>(); });
  Plugin::OutputService::acquire().registerPlugin(std::make_shared<InformedWriter>());
  load({0});
  Dialog::DialogSeam dialogs;
  std::vector<std::vector<std::wstring>> rows;
  // The handler must be queued before the dialog is shown. It copies both columns of every row and
  // then presses OK so that the call returns.
  dialogs.push([&](Dialog::DialogTemplate& t) {
    QAbstractItemModel* model = dynamic_cast<Dialog::ListViewDialog&>(t).list->view()->model();
    for (int r = 0; r < model->rowCount(); ++r)
      rows.push_back(
          {model->index(r, 0).data().toString().toStdWString(), model->index(r, 1).data().toString().toStdWString()});
    DialogTest::pressOk(t);
  });
  Menu::EtcMenu::showPluginInformation();
  // The installation's own plug-ins (beside the program) may add rows to their groups.
  const std::vector<std::wstring> groups = {L"入力プラグイン", L"出力プラグイン", L"フィルタプラグイン",
                                            L"スクリプトモジュール", L"汎用プラグイン"};
  std::vector<std::vector<std::wstring>> ours;
  size_t group = 0;
  for (const auto& row : rows) {
    // Turns the group text into its position; a text that is no known group gets 5, one past the
    // last. Positions may repeat but not fall.
    const size_t at = size_t(std::find(groups.begin(), groups.end(), row.at(1)) - groups.begin());
    EXPECT_GE(at, group) << "groups in order";
    group = at;
    // Keeps just the rows this test put there. The prefix "common " matches both the filter and
    // the script module of mode 0.
    if (row[0] != L"informed reader 1.0" && row[0] != L"informed writer 1.0" && row[0].rfind(L"common ", 0) != 0 &&
        row[0] != L"test common plugin")
      continue;
    ours.push_back(row);
  }
  EXPECT_EQ(ours, (std::vector<std::vector<std::wstring>>{{L"informed reader 1.0", L"入力プラグイン"},
                                                          {L"informed writer 1.0", L"出力プラグイン"},
                                                          {L"common filter", L"フィルタプラグイン"},
                                                          {L"common module", L"スクリプトモジュール"},
                                                          {L"test common plugin", L"汎用プラグイン"}}));
  Plugin::OutputService::release();
  Plugin::InputService::release();
}

// The version box stays outside the modal scope, so playback goes on while it is open.
TEST(EtcMenu, TheVersionBoxLeavesPlaybackRunning)
{
  // A plain TEST has no fixture, so it brings its own seam to answer the box.
  Dialog::AnswerSeam answers;
  Menu::EtcMenu::showVersion();
  ASSERT_EQ(answers.calls().size(), 1u);
  EXPECT_EQ(answers.calls()[0].kind, Dialog::AnswerSeam::Information);
  EXPECT_EQ(answers.calls()[0].text, Menu::EtcMenu::versionText());
  EXPECT_EQ(answers.calls()[0].title, L"Tavrin Sorvel2");
  EXPECT_FALSE(answers.calls()[0].modal);
}
