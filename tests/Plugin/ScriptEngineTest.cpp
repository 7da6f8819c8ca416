// The script engines: typed arithmetic, states and runs, the error report, the restricted state
// of document scripts and the exchange of variables.
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <future>
#include <thread>

#include "Effect/EffectService.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemData.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemString.h"
#include "Effect/Item/EffectItemText.h"
#include "Effect/Movement/MovementBase.h"
#include "GpuTestSupport.h"
#include "LogCapture.h"
#include "Plugin/Script/LuaBase.h"
#include "Plugin/Script/LuaInstance.h"
#include "ScriptTestSupport.h"
#include "Setting/SettingService.h"
#include "TestSupport.h"

namespace {

using ScriptTest::ObjectFixture;
using ScriptTest::TestScriptEffect;

// Tests give an effect this name to have its text run as a document script: in the restricted
// state, with a new environment each run. Effects with another name, or built with the default
// one, behave as scripts from files and share pooled states that keep their globals.
const wchar_t* const kDocumentScript = L"スクリプト制御";

// The service is acquired and released around each test. run() and result() create a new instance
// for each call, so what a test sees carried from one call to the next lives in the engine's
// states or in the context, not in the instance.
class ScriptEngine : public ::testing::Test {
protected:
  void SetUp() override { service = &Plugin::ScriptService::acquire(); }
  void TearDown() override
  {
    // Both limits are set through static functions and outlive the service, so a test that lowers
    // one would slow down or break the tests after it. Restoring them here, to 5 seconds and 256
    // MiB, also covers a test that a failed ASSERT ends early.
    Plugin::LuaBase::setRunTimeLimit(std::chrono::milliseconds(5000));
    Plugin::LuaBase::setMemoryLimit(std::size_t(256) << 20);
    Plugin::ScriptService::release();
  }

  // Runs the text as the effect's script; the exception text, or empty.
  std::string run(TestScriptEffect& effect, Render::ObjectContext& context, const std::string& text,
                  const char* engine = "luaJIT")
  {
    // The instance lives only inside this block, so its nesting level is given back on both ways
    // out. By then executeEffect has already written the object's fields to context.view, which is
    // where callers look. Only std::exception is turned into text; anything else passes on to the
    // test framework.
    try {
      auto instance = service->findScriptPlugin(engine)->createEffectInstance(effect, context);
      instance->executeEffect(text);
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  // The number `name` in `obj` after running the text (obj.result by convention).
  double result(TestScriptEffect& effect, Render::ObjectContext& context, const std::string& text,
                const char* engine = "luaJIT")
  {
    // Nothing is caught here, so a script error fails the test instead of giving a number.
    auto instance = service->findScriptPlugin(engine)->createEffectInstance(effect, context);
    // The text must leave a number in `result`. The line break keeps a trailing Lua comment in the
    // text from swallowing the assignment. The number travels through obj.ox into view.x, so
    // whatever the caller had in view.x is overwritten.
    instance->executeEffect(text + "\nobj.ox = result");
    return context.view.x;
  }

  // Borrowed from acquire(): usable from SetUp until the release in TearDown.
  Plugin::ScriptService* service = nullptr;
};

// Engine keys as findScriptPlugin expects them. Tests that loop over these check that both
// libraries behave alike; the others use luaJIT, the default of run() and result().
const char* const kEngines[] = {"lua", "luaJIT"};

// A Lua literal of a real binary chunk of the engine (string.dump of a function returning 7),
// made in a state of its own with the full libraries.
std::string dumpedChunkLiteral(Plugin::ScriptService& service, const char* engine)
{
  // The cast is unchecked and relies on both engines deriving from LuaBase.
  auto& base = static_cast<Plugin::LuaBase&>(*service.findScriptPlugin(engine));
  // The Lua functions are called through the engine's own module, because the binary format
  // differs between Lua 5.1 and LuaJIT: a chunk dumped by one does not load in the other.
  Plugin::LuaModule& m = base.module();
  // The library has to be loaded before the first call through `m` below.
  m.loadModule(base.libraryFileName);
  lua_State* L = m.luaL_newstate();
  m.luaL_openlibs(L);
  m.luaL_loadstring(L, "return string.dump(function() return 7 end)");
  m.lua_pcall(L, 0, 1, 0);
  size_t length = 0;
  // The length is needed because a binary chunk contains zero bytes, at which a C string would
  // end. The bytes belong to the Lua string on the stack, so the literal must be complete before
  // lua_close.
  const char* bytes = m.lua_tolstring(L, -1, &length);
  std::string literal = "'";
  // Each byte becomes a decimal escape, so bytes 27 and 76 give \27\76. What follows an escape is
  // a backslash or the closing quote, never a digit, so one to three digits stay unambiguous.
  // Without the cast to unsigned char, bytes from 128 up would come out negative where char is
  // signed.
  for (size_t i = 0; i < length; ++i)
    literal += "\\" + std::to_string(static_cast<unsigned char>(bytes[i]));
  literal += "'";
  m.lua_close(L);
  return literal;
}

TEST_F(ScriptEngine, EnginesAreFoundByTheirExactKey)
{
  // Keys are compared with their case: "lua" is found and "LuaJIT" throws, while a null key picks
  // the default engine, luaJIT.
  EXPECT_EQ(service->findScriptPlugin("lua")->label, L"Lua5.1.4");
  EXPECT_EQ(service->findScriptPlugin(nullptr)->key, "luaJIT");
  EXPECT_NE(TestSupport::exceptionText([&] { service->findScriptPlugin("LuaJIT"); }).find("not found script plugin."),
            std::string::npos);
  // A missing library shows at the first use, and the next use tries again.
  struct MissingLibrary : Plugin::LuaBase {
    // Constructing the engine with a file name that does not exist succeeds; the name is first
    // tried when a script runs.
    MissingLibrary() : LuaBase(L"none", "none", L"libtavrin2-missing-lua.so") {}
  } missing;
  // The second round would fail if the first failed load were remembered as done, because the
  // error would then no longer come from dlopen.
  for (int attempt = 0; attempt < 2; ++attempt)
    EXPECT_NE(TestSupport::exceptionText([&] { missing.executeScript("return 1"); }).find("dlopen"), std::string::npos);
}

TEST_F(ScriptEngine, TypedArithmeticComputesWithTheDefaultEngine)
{
  EXPECT_EQ(service->executeCalc(L"1+2*3"), 7);
  EXPECT_EQ(service->executeCalc(L"(1+2)*3"), 9);
  EXPECT_EQ(service->executeCalc(L"2^10"), 1024);
  // A result that is not a number is converted where Lua can do so: the string "12" counts as 12
  // and a table as 0.
  EXPECT_EQ(service->executeCalc(L"\"12\""), 12);
  EXPECT_EQ(service->executeCalc(L"{}"), 0);
  // The two messages tell the stages apart. math.sin(1) compiles and fails when it runs, while
  // "1+" does not compile at all.
  EXPECT_EQ(TestSupport::exceptionText([&] { service->executeCalc(L"math.sin(1)"); }), "pcall failed");
  EXPECT_EQ(TestSupport::exceptionText([&] { service->executeCalc(L"1+"); }), "loadstring failed");
  // A text that never ends is stopped.
  Plugin::LuaBase::setRunTimeLimit(std::chrono::milliseconds(100));
  // Typed text is an expression, so the endless loop has to sit in a function that is called on
  // the spot.
  EXPECT_EQ(TestSupport::exceptionText([&] { service->executeCalc(L"(function() while true do end end)()"); }),
            "pcall failed");
  // The stopped calculation must leave the state usable for the next one. 0.5 is exact in binary,
  // so plain equality holds.
  EXPECT_EQ(service->executeCalc(L"4/8"), 0.5);
}

// The UI thread computes while a render thread holds the script lock.
TEST_F(ScriptEngine, TypedArithmeticDoesNotWaitForTheScriptLock)
{
  // `held` says that the lock is taken, so the calculation cannot start too early; `done` lets the
  // thread give it back.
  std::atomic<bool> held{false}, done{false};
  std::thread renderThread([&] {
    std::lock_guard<std::recursive_mutex> lock(service->scriptLock());
    held = true;
    while (!done)
      std::this_thread::yield();
  });
  while (!held)
    std::this_thread::yield();
  // The calculation gets a thread of its own, so that if it did wait for the lock, this thread
  // could still give up after the time below and clean up.
  auto calculation = std::async(std::launch::async, [&] { return service->executeCalc(L"6*7"); });
  // The outcome is stored and checked only after the join. An ASSERT that returned here would
  // destroy a joinable std::thread, which terminates the process.
  const bool finished = calculation.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // The lock must be released before calculation.get(): a calculation that waited for the lock
  // could otherwise never finish, and get() would hang.
  done = true;
  renderThread.join();
  EXPECT_TRUE(finished);
  EXPECT_EQ(calculation.get(), 42);
}

// Two render threads run scripts (one at a time, under the script lock) while the UI thread
// computes typed arithmetic on its own state.
TEST_F(ScriptEngine, ScriptsOnTwoThreadsWhileTheUiComputes)
{
  constexpr int kRuns = 200;
  // Atomic because three threads count in it: both render threads and this one.
  std::atomic<int> wrong{0};
  // Each thread builds its own fixture and effect, so the threads share nothing but the service
  // and the counter.
  const auto render = [&](const char* engine, const wchar_t* name, float step) {
    ObjectFixture f;
    TestScriptEffect effect(name);
    for (int i = 0; i < kRuns; ++i) {
      // The script adds to obj.ox, so without the reset the second run would give 6 instead of 3.
      f.context.view.x = 0;
      // obj.layer is 3 in the fixture, so step 1 must give 3 and step 2 must give 6. Both are
      // exact as float, so they can be compared with !=.
      if (!run(effect, f.context, "obj.ox = obj.ox + " + std::to_string(step) + " * obj.layer", engine).empty() ||
          f.context.view.x != step * 3)
        ++wrong;
    }
  };
  std::thread first(render, "luaJIT", L"first", 1.0f);
  // The second thread differs in both respects: the other engine, and a document script in the
  // restricted state beside a file script in a pooled one.
  std::thread second(render, "lua", kDocumentScript, 2.0f);
  for (int i = 0; i < kRuns; ++i)
    if (service->executeCalc(L"(" + std::to_wstring(i) + L"+1)*2") != (i + 1) * 2)
      ++wrong;
  first.join();
  second.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(ScriptEngine, EffectScriptMovesTheObject)
{
  for (const char* engine : kEngines) {
    SCOPED_TRACE(engine);
    ObjectFixture f;
    TestScriptEffect effect;
    // Lua needs no separator between the two assignments. The fields start at 0 and 1, so the view
    // must end at 12.5 and 0.5.
    EXPECT_EQ(run(effect, f.context, "obj.ox = obj.ox + 12.5 obj.alpha = obj.alpha * 0.5", engine), "");
    EXPECT_FLOAT_EQ(f.context.view.x, 12.5f);
    EXPECT_FLOAT_EQ(f.context.view.alpha, 0.5f);
  }
}

// What a run prints (a text object's block) is kept to the longest text an item holds: a longer
// one is cut with one WARN line, also in characters of several bytes.
TEST_F(ScriptEngine, PrintedTextIsCutToTheLongestText)
{
  ObjectFixture f;
  TestScriptEffect effect;
  for (const char* engine : kEngines) {
    SCOPED_TRACE(engine);
    TestSupport::LogCapture log;
    // The instance is held here instead of calling run(), because the printed text is read from it
    // after the script ends.
    auto instance = service->findScriptPlugin(engine)->createEffectInstance(effect, f.context);
    // The three escaped bytes are one character, U+3042, in UTF-8. The x and 4,194,303 of the
    // 5,000,000 characters fill the limit of 4,194,304, so the final mes('y') finds no room.
    instance->executeEffect("mes('x') mes(string.rep('\\227\\129\\130', 5000000)) mes('y')");
    const std::wstring& printed = instance->messageText;
    ASSERT_EQ(printed.size(), Effect::EffectItemText::kMaxLength);
    EXPECT_EQ(printed.substr(0, 2), L"x\u3042");
    // From the second character on there is nothing but U+3042: the cut left no broken character
    // at the end and the later y was not added.
    EXPECT_EQ(printed.find_first_not_of(L'\u3042', 1), std::wstring::npos);
    const auto warnings = log.at("WARN");
    // Two mes calls go past the limit, the long one and the y after it, yet the warning comes once
    // for the run.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].place, "Plugin::LuaFunctions::mes");
    EXPECT_EQ(warnings[0].text, "text too long, cut to 4194304 characters");
    // a broken sequence of any length is one character, as in the whole text
    auto broken = service->findScriptPlugin(engine)->createEffectInstance(effect, f.context);
    // The limit counts characters after decoding, not bytes: 20,000,000 stray continuation bytes
    // become one U+FFFD, so the text has four characters and nothing is cut.
    broken->executeEffect("mes(string.rep('\\128', 20000000) .. 'aaa')");
    EXPECT_EQ(broken->messageText, L"\ufffdaaa");
  }
}

TEST_F(ScriptEngine, ObjectFieldsDescribeTheObjectAtTheFrame)
{
  ObjectFixture f; // frames 10..109 at frame 40, layer index 2, 30 fps
  f.context.view.x = 5;
  TestScriptEffect effect;
  // The expected values follow from the fixture: frame 40 - 10 = 30, time 30 / 30 = 1 second,
  // total 109 - 10 + 1 = 100 frames, and layer index 2 is shown as 3. The view's x appears as
  // obj.ox, while obj.x stays 0.
  const std::pair<const char*, double> cases[] = {
      {"obj.w", 0},
      {"obj.h", 0},
      {"obj.frame", 30},
      {"obj.time", 1.0},
      {"obj.totalframe", 100},
      {"obj.totaltime", 100.0 / 30},
      {"obj.framerate", 30},
      {"obj.screen_w", 1920},
      {"obj.layer", 3},
      {"obj.x", 0},
      {"obj.ox", 5},
      {"obj.zoom", 1},
      {"obj.sx", 1},
      {"obj.effect_id", double(effect.instanceId)},
  };
  for (const auto& [expression, expected] : cases) {
    SCOPED_TRACE(expression);
    // result() returns its number through view.x, so each case would otherwise start with the
    // previous case's result and obj.ox would not be 5.
    f.context.view.x = 5;
    EXPECT_NEAR(result(effect, f.context, std::string("result = ") + expression), expected, 1e-4);
  }
}

TEST_F(ScriptEngine, ScaleIsWrittenBackByEngineRules)
{
  struct Case {
    const char* text;
    // Selects the legacy flag of the effect and, with it, the plain Lua engine; the other cases
    // run in LuaJIT.
    bool legacy;
    float sx, sy; // context before
    float expectX, expectY, expectZ;
  };
  // Zoom scales all three axes, and sx changes x alone. Aspect shrinks one axis: 0.5 gives x = 1 *
  // (1 - 0.5) = 0.5 and leaves y, while -0.5 leaves x and gives y = 0.5. Z stays 1 in both aspect
  // cases.
  const Case cases[] = {
      {"obj.zoom = 2", false, 1, 1, 2, 2, 2},
      {"obj.sx = 0", false, 1, 1, 0, 1, 1},
      {"obj.aspect = 0.5", false, 1, 1, 0.5f, 1, 1},
      {"obj.aspect = -0.5", false, 1, 1, 1, 0.5f, 1},
      // legacy: sx 0.5 sy 1 shows zoom 1 and aspect 0.5; aspect -0.5 gives sx = s, sy = s/2
      {"assert(obj.zoom == 1 and obj.aspect == 0.5) obj.aspect = -0.5", true, 0.5f, 1, 1, 0.5f, 1},
      {"obj.zoom = 3", true, 1, 1, 3, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ObjectFixture f;
    f.context.view.scaleX = c.sx;
    f.context.view.scaleY = c.sy;
    TestScriptEffect effect;
    effect.info.legacy = c.legacy;
    // ASSERT, because after a failed script the view would not hold a result worth comparing.
    ASSERT_EQ(run(effect, f.context, c.text, c.legacy ? "lua" : "luaJIT"), "");
    EXPECT_FLOAT_EQ(f.context.view.scaleX, c.expectX);
    EXPECT_FLOAT_EQ(f.context.view.scaleY, c.expectY);
    EXPECT_FLOAT_EQ(f.context.view.scaleZ, c.expectZ);
  }
}

TEST_F(ScriptEngine, ItemsReachTheScriptAsFieldsAndAssignments)
{
  ObjectFixture f;
  TestScriptEffect effect;
  // The item's name decides how the script sees it. A plain name such as track0 becomes a field of
  // obj and no variable; "@local speed" becomes a local variable and "@list" a variable without
  // the local.
  effect.add<Effect::EffectItemNumber>("track0", L"X", 25.0, -100.0, 100.0, 0.1);
  effect.add<Effect::EffectItemCheck>("check0", L"Check", true);
  effect.add<Effect::EffectItemNumber>("@local speed", L"Speed", 3.5, 0.0, 10.0, 0.1);
  // Quote and backslash must arrive unchanged, while the \r\n of the item becomes a single \n in
  // the script's string.
  effect.add<Effect::EffectItemText>("@local t", L"Text", L"a\"b\r\nc\\d");
  effect.add<Effect::EffectItemString>("@empty", L"Value", L"");
  // As String2 the text is taken as a list, so the script gets a table of three numbers instead of
  // the string "1,2,3".
  effect.add<Effect::EffectItemString>("@list", L"List", L"1,2,3", Effect::EffectItemKind::String2);
  // The colour is packed as red * 65536 + green * 256 + blue, here 66051.
  effect.add<Effect::EffectItemColor>("@col", L"Colour", 1, 2, 3);
  effect.add<Effect::EffectItemColor>("@none", L"Colour", 1, 2, 3, true, Effect::EffectItemKind::OptionalColor);
  // The quote in the value would end a Lua string early and turn the rest into code. It has to be
  // escaped, so that the script receives the whole text as one string.
  effect.add<Effect::EffectItemString>("@q", L"Quoted", L"x\" os.exit() --", Effect::EffectItemKind(5));
  // Each assert carries the item's name, so the text returned by run() says which one failed. The
  // raw literal leaves the backslashes for Lua to interpret.
  const std::string checks = R"(
    assert(obj.track0 == 25 and track0 == nil, "track0")
    assert(obj.check0 == true, "check0")
    assert(speed == 3.5, "speed")
    assert(t == 'a"b\nc\\d', "text")
    assert(empty == nil, "empty")
    assert(#list == 3 and list[3] == 3, "list")
    assert(col == 65536 + 2 * 256 + 3, "colour")
    assert(none == nil, "none")
    assert(q == 'x" os.exit() --', "quoted")
  )";
  EXPECT_EQ(run(effect, f.context, checks), "");
  auto instance = service->findScriptPlugin(nullptr)->createEffectInstance(effect, f.context);
  // Builds the prefix without running a script, so that its text can be examined directly.
  instance->setScriptVariables();
  const std::string& prefix = static_cast<Plugin::LuaInstance&>(*instance).prefix();
  EXPECT_NE(prefix.find("empty=nil;"), std::string::npos) << prefix;
  EXPECT_NE(prefix.find("local speed=3.500000;"), std::string::npos) << prefix;
  // Values with line breaks must be written with escapes: a prefix of one line leaves the line
  // numbers of the text after it unchanged, and the error report quotes source lines by number.
  EXPECT_EQ(prefix.find('\n'), std::string::npos) << prefix;
}

// Under a decimal comma the prefix still writes a decimal point.
TEST_F(ScriptEngine, NumbersInThePrefixIgnoreTheLocale)
{
  TestSupport::TempDir locales;
  // The locale is compiled into a temporary folder, so the test does not depend on which locales
  // are installed.
  const std::string command = "localedef -c -i de_DE -f UTF-8 " + (locales / "de_DE.UTF-8").string() + " 2>/dev/null";
  // The tool or the locale's source may be absent, which says nothing about the engine, so the
  // test is skipped rather than failed.
  if (std::system(command.c_str()) != 0)
    GTEST_SKIP() << "no de_DE locale could be generated";
  const char* previousPath = std::getenv("LOCPATH");
  setenv("LOCPATH", locales.path().c_str(), 1);
  // Copied into a string, because a later setlocale call may overwrite the text it returned.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
    GTEST_SKIP() << "the generated locale does not load";
  // Proves that the comma is really in force; otherwise the test could pass without having tested
  // anything.
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  EXPECT_STREQ(probe, "0,5");
  ObjectFixture f;
  TestScriptEffect effect;
  // A comma would not even raise an error: "local r=100,500000" is valid Lua that sets r to 100
  // and drops the second value. That is why the number itself is checked at the end.
  effect.add<Effect::EffectItemNumber>("@local r", L"R", 100.5, 0.0, 1000.0, 0.1);
  EXPECT_EQ(run(effect, f.context, "obj.ox = r", "luaJIT"), "");
  // Locale and environment belong to the whole process, so both are put back before the last
  // check.
  std::setlocale(LC_NUMERIC, previous.c_str());
  if (previousPath)
    setenv("LOCPATH", previousPath, 1);
  else
    unsetenv("LOCPATH");
  EXPECT_FLOAT_EQ(f.context.view.x, 100.5f);
}

TEST_F(ScriptEngine, ErrorsAreLoggedWithTheirSourceLines)
{
  struct Case {
    const char* script;
    const char* log; // the SCRIPT line
  };
  const Case cases[] = {
      {"error('first')\nb = 2\nc = 3\nd = 4", "first\r\n> error('first')\r\n> b = 2\r\n> c = 3"},
      {"a = 1\r\nerror('second')", "second\r\n> a = 1\r\n> error('second')"},
      {"a = 1\nb = 2\nerror('third')\nd = 4\ne = 5", "third\r\n> b = 2\r\n> error('third')\r\n> d = 4"},
      {"error('plain', 0)", "plain"},
      {"error({})", "(error object is not a string)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ObjectFixture f;
    TestScriptEffect effect(L"broken");
    TestSupport::LogCapture log;
    EXPECT_NE(run(effect, f.context, c.script), "");
    const auto lines = log.at("SCRIPT");
    // ASSERT, because the lines below index the first entry.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].place, "broken");
    EXPECT_EQ(lines[0].text, c.log);
  }
  // A syntax error has the same form; the next run starts from an empty stack.
  ObjectFixture f;
  TestScriptEffect effect(L"broken");
  TestSupport::LogCapture log;
  EXPECT_NE(run(effect, f.context, "a = 1\nb = = 2"), "");
  ASSERT_EQ(log.at("SCRIPT").size(), 1u);
  // The first letter shows that the chunk name and line number were taken off the message here
  // too.
  EXPECT_EQ(log.at("SCRIPT")[0].text.substr(0, 1), "u"); // "unexpected symbol near '='"
  EXPECT_NE(log.at("SCRIPT")[0].text.find("\r\n> a = 1\r\n> b = = 2"), std::string::npos);
  // A message or function left on the stack by the failed compilation would disturb this run.
  EXPECT_EQ(run(effect, f.context, "obj.ox = 1"), "");
}

TEST_F(ScriptEngine, DocumentScriptsRunRestricted)
{
  for (const char* engine : kEngines) {
    // Made for each engine, so that a refusal below cannot be due to a chunk of the wrong format.
    const std::string chunk = dumpedChunkLiteral(*service, engine);
    // load calls its reader until it returns nil, so the reader has to remember that it already
    // handed out the chunk.
    const std::string reader = "local sent = false local function reader() if sent then return nil end sent = true "
                               "return " +
                               chunk + " end ";
    // The binary chunks are sound: a script from a file loads them.
    {
      ObjectFixture f;
      TestScriptEffect file;
      EXPECT_EQ(run(file, f.context, "assert(loadstring(" + chunk + ")() == 7)", engine), "") << engine;
      EXPECT_EQ(run(file, f.context, reader + "assert(load(reader)() == 7)", engine), "") << engine;
    }
    // Three ways are covered: functions that must not be there, binary chunks given to loadstring
    // or load, and a text that itself begins with the signature of a Lua 5.1 binary chunk. The
    // dump function is also tried as a method of a string, which reaches the library table through
    // the strings' metatable instead of the global name.
    const std::string refused[] = {
        "io.open('/etc/passwd')",
        "os.time()",
        "dofile('/etc/passwd')",
        "loadfile('/etc/passwd')",
        "require('string')",
        "string.dump(print)",
        "newproxy(true)", // its finalizer would run with no time limit
        "('x').dump(print)",
        "assert(loadstring(" + chunk + "))",
        "assert(load(" + chunk + "))",
        reader + "assert(load(reader))",
        "\x1bLuaQ",
    };
    for (const std::string& text : refused) {
      SCOPED_TRACE(std::string(engine) + ": " + text);
      ObjectFixture f;
      TestScriptEffect effect(kDocumentScript);
      // Any error counts as a refusal; the message is not fixed here.
      EXPECT_NE(run(effect, f.context, text, engine), "");
    }
  }
  // What stays: the four libraries, text chunks in the run's own environment, obj; the raw
  // loaders are not left in the template's globals.
  ObjectFixture f;
  TestScriptEffect effect(kDocumentScript);
  // The chunk from loadstring assigns x without local, and the run then reads it as its own
  // global. So loaded text shares the environment of the run, and the same x finally moves the
  // object.
  EXPECT_EQ(run(effect, f.context,
                "assert(loadstring('x = 2 return math.floor(2.5)')() == 2 and x == 2)"
                "assert(string.rep('a', 2) == 'aa' and table.concat({1, 2}) == '12')"
                "assert(getfenv(0) == _G and getfenv(print) == _G and getfenv(0).dofile == nil)"
                "obj.ox = x"),
            "");
  EXPECT_FLOAT_EQ(f.context.view.x, 2.0f);
}

TEST_F(ScriptEngine, DocumentScriptsGetAFreshEnvironmentEachRun)
{
  ObjectFixture f;
  TestScriptEffect document(kDocumentScript);
  TestScriptEffect file;
  // Three kinds of change are left behind: a new global, a library function removed and a field
  // added to obj. The next run must find none of them.
  EXPECT_EQ(run(document, f.context, "leftover = 1 string.rep = nil obj.extra = 1"), "");
  EXPECT_EQ(run(document, f.context, "assert(leftover == nil and string.rep and obj.extra == nil)"), "");
  // Pooled states keep what a script left, for the next script of that depth.
  EXPECT_EQ(run(file, f.context, "shared = 7"), "");
  // The value comes from the run before: for a script from a file this persistence is expected
  // behaviour, not a leak.
  EXPECT_EQ(run(file, f.context, "obj.ox = shared"), "");
  EXPECT_FLOAT_EQ(f.context.view.x, 7.0f);
  // The global of the file script is not visible here, because document scripts do not run in the
  // pooled states.
  EXPECT_EQ(run(document, f.context, "assert(shared == nil)"), "");
}

// What one object's document script changes by any way into the state is not seen by another
// object's document script; inside its own run it is.
TEST_F(ScriptEngine, DocumentScriptsDoNotSeeWhatAnotherChanged)
{
  // Each pair is a change made by one document script and a check made by the next. In the cases
  // that set a library to nil and then write through its name, the second write would reach any
  // table that the lookup falls back to, such as a template shared by all runs.
  const struct {
    const char* change; // may fail: only what it leaves behind counts
    const char* check;
  } cases[] = {
      {"getfenv(0).tostring = function() return 'x' end", "assert(tostring(1) == '1')"},
      {"getfenv(print).tostring = function() return 'x' end", "assert(tostring(1) == '1')"},
      {"getfenv(0).marker = 1", "assert(marker == nil and getfenv(0).marker == nil)"},
      {"_G.marker = 1", "assert(marker == nil)"},
      {"rawset(_G, 'marker', 1)", "assert(marker == nil)"},
      {"setmetatable(_G, {__index = function() return 1 end})", "assert(marker == nil)"},
      {"setfenv(0, {marker = 1})", "assert(marker == nil and getfenv(0).marker == nil)"},
      {"setfenv(loadstring, {marker = 1})", "assert(getfenv(loadstring).marker == nil)"},
      {"setfenv(getfenv, {marker = 1})", "assert(getfenv(getfenv).marker == nil)"},
      {"getmetatable('').__index.upper = function() return 'x' end",
       "assert(('a'):upper() == 'A' and string.upper('a') == 'A')"},
      {"getmetatable('').__index = {upper = function() return 'x' end}", "assert(('a'):upper() == 'A')"},
      {"getmetatable('').__add = function() return 1 end", "assert(getmetatable('').__add == nil)"},
      {"setmetatable(getmetatable(''), {__metatable = 1})", "assert(getmetatable(getmetatable('')) == nil)"},
      {"string.upper = nil", "assert(string.upper('a') == 'A')"},
      {"string = nil string.upper = nil", "assert(string.upper('a') == 'A' and ('a'):upper() == 'A')"},
      {"table = nil table.insert = nil", "assert(table.insert)"},
      {"math = nil math.floor = nil", "assert(math.floor)"},
      {"coroutine.wrap = nil", "assert(coroutine.wrap)"},
      {"coroutine = nil coroutine.wrap = nil", "assert(coroutine.wrap)"},
      {"obj = nil obj.getpoint = nil", "assert(obj.getpoint)"},
      {"package.loaded.string.upper = nil", "assert(string.upper('a') == 'A')"},
  };
  for (const char* engine : kEngines)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(engine) + ": " + c.change);
      ObjectFixture f;
      // Two effects stand for two objects; both have the document script's name, so both use the
      // restricted state of the same engine.
      TestScriptEffect first(kDocumentScript), second(kDocumentScript);
      // The result is ignored on purpose: a change that is refused with an error is as good as one
      // that vanishes with the run.
      run(first, f.context, c.change, engine);
      EXPECT_EQ(run(second, f.context, c.check, engine), "");
    }
  // Inside the run the changes hold, as in a state of its own.
  ObjectFixture f;
  TestScriptEffect effect(kDocumentScript);
  // Isolation must not break a script's own use of these ways: a method added to string has to
  // work on string values later in the same run.
  EXPECT_EQ(run(effect, f.context,
                "getfenv(0).marker = 1 assert(marker == 1)"
                "function string.twice(s) return s .. s end assert(('a'):twice() == 'aa')"
                "getmetatable('').__index.third = function() return 3 end assert(('a'):third() == 3)"),
            "");
}

TEST_F(ScriptEngine, EndlessDocumentScriptEndsWithATimeout)
{
  Plugin::LuaBase::setRunTimeLimit(std::chrono::milliseconds(100));
  for (const char* engine : kEngines) {
    SCOPED_TRACE(engine);
    ObjectFixture f;
    TestScriptEffect effect(kDocumentScript);
    TestSupport::LogCapture log;
    // The loop makes no library calls, so it can be stopped between two Lua instructions; the
    // harder cases are in the next test.
    const std::string error = run(effect, f.context, "local i = 0\nwhile true do i = i + 1 end", engine);
    EXPECT_NE(error.find("script timeout"), std::string::npos) << error;
    // The timeout must not stick to the effect or the state: the next run starts with its full
    // time.
    EXPECT_EQ(run(effect, f.context, "obj.ox = 3", engine), "");
    EXPECT_FLOAT_EQ(f.context.view.x, 3.0f);
  }
}

// Neither a pcall around the loop, a search that stays inside the library's C code nor a loop of
// long library calls lets a document script run past its limit.
TEST_F(ScriptEngine, DocumentScriptsCannotEscapeTheTimeLimit)
{
  Plugin::LuaBase::setRunTimeLimit(std::chrono::milliseconds(100));
  // A check made between Lua instructions misses two things: a pcall or coroutine that catches the
  // timeout and goes on, and time spent inside one C call. On 300,000 letters without a b, '.-.-b'
  // tries about n * n / 2 splits from the first position alone, some 45,000,000,000. The '%b()'
  // text is cheap per call, as the search succeeds at its second bracket, so there the loop is
  // what has to be stopped. 2^24 is 16,777,216 characters per upper().
  const char* const escapes[] = {
      "while true do pcall(function() while true do end end) end",
      "while true do xpcall(function() while true do end end, function() while true do end end) end",
      "while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
      "string.rep('a', 300000):find('.-.-b')",
      "while true do pcall(string.gsub, string.rep('a', 300000), '.-.-b', '') end",
      "for _ in string.rep('a', 300000):gmatch('.-.-b') do end",
      "local s = string.rep('(', 100000) .. string.rep(')', 99999) while true do pcall(string.match, s, '%b()') end",
      // Few instructions, each a long call into the library.
      "local s = string.rep('a', 2^24) while true do local t = s:upper() end",
      "local t = {} for i = 1, 200000 do t[i] = i end while true do table.sort(t) end",
      "local s = string.rep('a', 2^24) coroutine.wrap(function() while true do local t = s:upper() end end)()",
      "local s = string.rep('a', 2^24) while true do coroutine.resume(coroutine.create(function() while true do local "
      "t = s:upper() end end)) end",
  };
  for (const char* engine : kEngines) {
    for (const char* text : escapes) {
      SCOPED_TRACE(std::string(engine) + ": " + text);
      ObjectFixture f;
      TestScriptEffect effect(kDocumentScript);
      TestSupport::LogCapture log;
      const auto start = std::chrono::steady_clock::now();
      const std::string error = run(effect, f.context, text, engine);
      // The run has 100 milliseconds; the wide margin allows for a slow machine and for a library
      // call already under way when the limit passes.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
      // The timeout itself must come out, not an error that the script's own handler put in its
      // place.
      EXPECT_NE(error.find("script timeout"), std::string::npos) << error;
    }
  }
}

// The pattern functions of document scripts give what the library's own give in a script from
// a file: results, captures and errors.
TEST_F(ScriptEngine, DocumentPatternFunctionsMatchTheLibrary)
{
  // Each call's results (or its error) joined in one text, raised as the run's error.
  const std::string calls = R"lua(
local out = {}
local function put(ok, ...)
  local parts = { tostring(ok) }
  for i = 1, select('#', ...) do parts[#parts + 1] = type((select(i, ...))) .. ':' .. tostring((select(i, ...))) end
  out[#out + 1] = table.concat(parts, ',')
end
local function all(f, ...) local r = {} for a, b in f(...) do r[#r + 1] = tostring(a) .. '/' .. tostring(b) end return table.concat(r, ' ') end
local s = string
put(pcall(s.find, 'hello world', 'o w'))
put(pcall(s.find, 'hello', 'l+'))
put(pcall(s.find, 'a.b', '.', 1, true))
put(pcall(s.find, 'a.b', '.', 3))
put(pcall(s.find, 'abc', 'b', -1))
put(pcall(s.find, 'abc', 'c', -1))
put(pcall(s.find, 'abc', '', 10))
put(pcall(s.find, 'abc', '^b'))
put(pcall(s.find, 'abc', 'b()'))
put(pcall(s.find, 'a+b', 'a+b', 1, true))
put(pcall(s.find, 12345, 34))
put(pcall(s.match, 'key = value', '(%w+)%s*=%s*(%w+)'))
put(pcall(s.match, '  x', '()x()'))
put(pcall(s.match, 'f([x](y))z', '%b()'))
put(pcall(s.match, 'THE (quick) fox', '%f[%a]%a+', 5))
put(pcall(s.match, 'x=12.5e3;', '[%d%.e]+'))
put(pcall(s.match, 'abcabc', '(a(b)c)%1'))
put(pcall(s.match, 'end', 'd$'))
put(pcall(s.match, 'a$b', 'a$b'))
put(pcall(s.match, 'aaa', 'a-b'))
put(pcall(s.match, 'aaab', 'a-b'))
put(pcall(s.match, '[]', '[]]'))
put(pcall(s.match, 'A1_', '[^%l]+'))
put(pcall(s.match, 'xyz', 'y?z'))
put(pcall(s.gsub, 'hello world', 'o', '0'))
put(pcall(s.gsub, 'abc', '%w', '%0%0'))
put(pcall(s.gsub, 'abc', '', '-'))
put(pcall(s.gsub, 'hello world', '(%w+)', '<%1> %%'))
put(pcall(s.gsub, '$name is $age', '%$(%w+)', { name = 'x', age = 3 }))
put(pcall(s.gsub, 'abc', '.', function(c) if c ~= 'b' then return c:byte() end end))
put(pcall(s.gsub, 'aaa', 'a', 'b', 2))
put(pcall(s.gsub, 'x^y', '^x', 'z'))
put(pcall(s.gsub, 'abc', '()', '%1'))
put(#s.gsub(s.rep('ab', 5000), 'b', s.rep('c', 700)), s.gsub(s.rep('ab', 5000), 'b', 'c') == s.rep('ac', 5000))
put(pcall(s.gsub, 'abc', 'b', { b = true }))
put(pcall(s.gsub, 'abc', 'b', true))
put(pcall(s.gsub, 'abc', '(b', 'x'))
put(pcall(s.gsub, 'abc', 'b', '%2'))
put(pcall(s.find, 'a', '[a'))
put(pcall(s.find, 'a', 'a%'))
put(pcall(s.find, 'a', 'a)'))
put(pcall(s.match, 'a', '%1'))
put(pcall(s.match, 'a', '%b'))
put(pcall(s.match, 'a', '%fa'))
put(pcall(all, s.gmatch, 'one two  three', '%a+'))
put(pcall(all, s.gmatch, 'k=v, a=b', '(%w+)=(%w+)'))
put(pcall(all, s.gmatch, 'abc', ''))
put(pcall(all, s.gmatch, 'a^b', '^.'))
put(pcall(all, ('x y'):gmatch('%a')))
put(('x-y'):find('-', 1, true), ('A'):lower():match('a'))
error(table.concat(out, '\n'), 0)
)lua";
  for (const char* engine : kEngines) {
    SCOPED_TRACE(engine);
    ObjectFixture f;
    // The script from a file gives the reference, so the expected results are not written down
    // here but come from the library of the engine under test.
    TestScriptEffect file;
    TestScriptEffect document(kDocumentScript);
    TestSupport::LogCapture log;
    const std::string expected = run(file, f.context, calls, engine);
    // Guards against two runs that fail alike, for instance on a syntax error, and would compare
    // equal. The text looked for is the first call's result: 'o w' is found at 5 to 7 in 'hello
    // world'.
    ASSERT_NE(expected.find("true,number:5,number:7"), std::string::npos) << expected;
    EXPECT_EQ(run(document, f.context, calls, engine), expected);
  }
}

TEST_F(ScriptEngine, DocumentScriptMemoryIsCapped)
{
  // 32 MiB, small enough to reach quickly and half of what the script from a file takes below.
  Plugin::LuaBase::setMemoryLimit(std::size_t(32) << 20);
  for (const char* engine : kEngines) {
    SCOPED_TRACE(engine);
    ObjectFixture f;
    TestScriptEffect effect(kDocumentScript);
    TestSupport::LogCapture log;
    // Each entry doubles the one before and all are kept: t[i] has 2^(i-1) characters. Entries 1
    // to 25 together would need 33,554,431 bytes, one less than the cap, before any overhead, so
    // the run fails at i = 25 at the latest.
    const std::string error =
        run(effect, f.context, "local t = { 'x' } for i = 2, 1e9 do t[i] = t[i - 1] .. t[i - 1] end", engine);
    EXPECT_NE(error.find("not enough memory"), std::string::npos) << error;
    // What it held is given back: the next run has its room again.
    EXPECT_EQ(run(effect, f.context, "local t = {} for i = 1, 1e3 do t[i] = string.rep('x', 1000) .. i end obj.ox = 4",
                  engine),
              "");
    EXPECT_FLOAT_EQ(f.context.view.x, 4.0f);
    // A script from a file is not capped.
    TestScriptEffect file;
    // One string of 64 MiB, twice the cap. Its length comes back as 64 through obj.ox, which shows
    // that it was really made.
    EXPECT_EQ(run(file, f.context, "local s = string.rep('x', 64 * 1024 * 1024) obj.ox = #s / 1024 / 1024", engine),
              "");
    EXPECT_FLOAT_EQ(f.context.view.x, 64.0f);
  }
}

// Frame after frame, the same many document scripts (more than the chunk cache keeps, as a text
// object's blocks are): every run works, and what the state holds does not grow over the frames.
TEST_F(ScriptEngine, ManyDocumentChunksRunAndLeaveNothingOverFrames)
{
  for (const char* engine : kEngines) {
    SCOPED_TRACE(engine);
    ObjectFixture f;
    TestScriptEffect effect(kDocumentScript);
    auto& base = static_cast<Plugin::LuaBase&>(*service->findScriptPlugin(engine));
    // A comment line of about 4,000 characters makes each chunk large enough to be noticed: 3,000
    // texts are about 12 MB per frame. The line break ends the comment, so the assignment after it
    // still runs.
    const std::string padding = "--" + std::string(4000, 'x') + "\n";
    std::size_t held[3] = {};
    for (int frame = 0; frame < 3; ++frame) {
      int failed = 0;
      for (int i = 0; i < 3000; ++i) {
        f.context.view.x = 0;
        // Failures are counted rather than reported one by one, which could give 9,000 messages.
        // The number is unique within a frame, so a run that got another text's chunk would show
        // as a wrong x.
        failed += run(effect, f.context, padding + "obj.ox = " + std::to_string(i + 1), engine) != "" ||
                  f.context.view.x != float(i + 1);
      }
      EXPECT_EQ(failed, 0) << "frame " << frame;
      // Scripts run under this lock, so the state is measured only while no run can change it.
      std::lock_guard<std::recursive_mutex> lock(service->scriptLock());
      held[frame] = base.restrictedMemory(true);
    }
    // Compared with the first frame and not with zero, because that frame fills the chunk cache.
    // If the texts of the two later frames were kept, the state would grow by about 24 MB, far
    // above the 4 MiB allowed.
    EXPECT_LT(held[2], held[0] + (std::size_t(4) << 20)) << held[0] << " " << held[2];
    EXPECT_LT(held[2], std::size_t(32) << 20);
  }
}

// What a run left in its globals goes with the run, though its chunk stays compiled.
TEST_F(ScriptEngine, DocumentScriptGlobalsGoWithTheRun)
{
  // Forty runs leave 4 MiB each, 160 MiB together. If the globals stayed, the cap of 64 MiB would
  // end the loop early with an error.
  Plugin::LuaBase::setMemoryLimit(std::size_t(64) << 20);
  for (const char* engine : kEngines) {
    SCOPED_TRACE(engine);
    ObjectFixture f;
    TestScriptEffect effect(kDocumentScript);
    auto& base = static_cast<Plugin::LuaBase&>(*service->findScriptPlugin(engine));
    for (int i = 0; i < 40; ++i)
      ASSERT_EQ(run(effect, f.context, "big = string.rep('x', 4 * 1024 * 1024) .. " + std::to_string(i), engine), "")
          << i;
    std::lock_guard<std::recursive_mutex> lock(service->scriptLock());
    // Below 8 MiB there is no room for two of the strings, so at most one can still be held. The
    // appended number makes each text a different chunk, so it is not one chunk being reused.
    EXPECT_LT(base.restrictedMemory(true), std::size_t(8) << 20);
  }
}

TEST_F(ScriptEngine, NestingStopsAtTheFifthLevel)
{
  ObjectFixture f;
  TestScriptEffect effect;
  auto engine = service->findScriptPlugin(nullptr);
  std::vector<std::unique_ptr<Plugin::ScriptPluginInstance>> nested;
  // A level is taken when an instance is created, not when it runs: four living instances are
  // enough to make the fifth creation throw.
  for (int i = 0; i < 4; ++i)
    nested.push_back(engine->createEffectInstance(effect, f.context));
  EXPECT_NE(TestSupport::exceptionText([&] {
              engine->createEffectInstance(effect, f.context);
            }).find("lua recursive call limit exceeded."),
            std::string::npos);
  // Destroying the instances gives their levels back, and a new one can be created at once.
  nested.clear();
  EXPECT_EQ(run(effect, f.context, "obj.ox = 1"), "");
}

// A fault inside the library ends the call with the structured exception; the state it left is
// not used again.
TEST_F(ScriptEngine, FaultedStateLeavesThePool)
{
  ObjectFixture f;
  TestScriptEffect effect;
  // Marks the pooled state. Without a fault, the last script of this test would still find the
  // marker, as scripts from files keep their globals.
  EXPECT_EQ(run(effect, f.context, "marker = 1"), "");
  // ffi, which LuaJIT provides, reads an int at address 16, which is not mapped, so the fault
  // happens inside the protected call. The error names that call.
  const std::string error =
      run(effect, f.context, "local ffi = require('ffi') marker = 2 return ffi.cast('int*', 16)[0]");
  EXPECT_NE(error.find("lua.pcall"), std::string::npos) << error;
  // The marker is neither 1 nor 2, so this run got another state and not the one the fault
  // interrupted.
  EXPECT_EQ(run(effect, f.context, "assert(marker == nil) obj.ox = 9"), "");
  EXPECT_FLOAT_EQ(f.context.view.x, 9.0f);
}

TEST_F(ScriptEngine, ModulesComeOnlyFromTheScriptFolder)
{
  TestSupport::TempDir folder;
  TestSupport::writeFile(folder / "helper.lua", "return { value = 41 }");
  ObjectFixture f;
  TestScriptEffect effect;
  // The folder of the effect's information is where require looks; the module returns 41 and the
  // script adds 1. The empty package.cpath leaves no place to find binary modules.
  effect.info.folder = folder.path().wstring();
  EXPECT_EQ(run(effect, f.context, "obj.ox = require('helper').value + 1 assert(package.cpath == '')"), "");
  EXPECT_FLOAT_EQ(f.context.view.x, 42.0f);
  // No such file is in the folder, so this must fail even on a machine where the module is
  // installed.
  EXPECT_NE(run(effect, f.context, "require('socket')"), "");
}

TEST_F(ScriptEngine, ScriptFunctionErrorsBecomeScriptErrors)
{
  ObjectFixture f;
  TestScriptEffect effect;
  // The script names the item without its "data." prefix, as obj.data('block').
  effect.add<Effect::EffectItemData>("data.block", L"block", 16);
  // Names are compared with their case: 'Version' is refused here, while 'version' is answered
  // below.
  const std::pair<const char*, const char*> cases[] = {
      {"obj.getinfo('Version')", "invalid get info name"},
      {"obj.data('missing')", "invalid data name"},
      {"obj.filter()", "unsupported"},
      {"obj.getinfo()", "bad argument #1"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    EXPECT_NE(run(effect, f.context, text).find(message), std::string::npos);
  }
  EXPECT_EQ(run(effect, f.context,
                "local w, h = obj.getinfo('image_max') assert(w == 16384 and h == 16384)"
                "assert(obj.getinfo('version') == 2002300 and type(obj.data('block')) == 'userdata')"
                "assert(obj.getinfo('script_path') == '/tmp/')"),
            "");
}

// obj.effect runs a built-in filter on the object image and the script sees what it did.
TEST_F(ScriptEngine, EffectCallAppliesABuiltInFilter)
{
  // The built-in filters need the settings, the graphics service and the effect service, acquired
  // in this order. The effect service is released before the settings at the end.
  Setting::SettingService::acquire();
  GpuTest::service();
  Effect::EffectService::acquire();
  {
    // The inner block makes the instance and its image buffer go away before the services are
    // released.
    ObjectFixture f;
    TestScriptEffect effect(L"caller");
    TestSupport::LogCapture log;
    auto instance = service->findScriptPlugin(nullptr)->createEffectInstance(effect, f.context);
    instance->executeEffect("obj.effect('座標', 'X', 10) obj.ox = obj.ox + 1"); // no image: nothing
    EXPECT_FLOAT_EQ(f.context.view.x, 1.0f);
    // From here on the object has an image, a 2 by 2 buffer of opaque red, so obj.effect no longer
    // returns without doing anything.
    instance->setObjectBuffer(GpuTest::makeBuffer(2, 2, std::vector<GpuTest::Pixel>(4, {1, 0, 0, 1})));
    f.context.view.x = 0;
    // X is applied and the script sees it at once: obj.oy = 10 + 1 = 11. The unknown parameter is
    // logged and skipped, the final 'Y' has no value and is ignored without a log line, and an
    // effect that is no filter is logged. None of these ends the script.
    instance->executeEffect("obj.effect('座標', 'X', 10, 'Nothing', 1, 'Y') obj.effect('動画ファイル') "
                            "obj.oy = obj.ox + 1");
    EXPECT_FLOAT_EQ(f.context.view.x, 10.0f);
    EXPECT_FLOAT_EQ(f.context.view.y, 11.0f);
    std::vector<std::string> texts;
    for (const auto& line : log.at("SCRIPT"))
      texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"invalid filter effect param. effect=座標 param=Nothing",
                                               "invalid filter effect. effect=動画ファイル"}));
    EXPECT_TRUE(instance->objectImage);
    // The object on another layer, for obj.getvalue.
    ASSERT_TRUE(f.scene.createLayerObject(L"動画ファイル", 0, 0, 100));
    // The first instance is still alive, so this run is nested one level deeper. Layer index 0 is
    // 'layer1' to the script, spaces around the number are accepted, and a layer without an object
    // answers false.
    EXPECT_EQ(run(effect, f.context,
                  "assert(obj.getvalue('layer1') == true and obj.getvalue('layer 1 .frame_e') == 100)"
                  "assert(obj.getvalue('layer1.sx') == 1 and obj.getvalue('layer2') == false)"),
              "");
  }
  Effect::EffectService::release();
  Setting::SettingService::release();
}

TEST_F(ScriptEngine, GetValueAnswersAboutTheObject)
{
  ObjectFixture f; // frames 10..109 at frame 40
  TestScriptEffect effect;
  effect.add<Effect::EffectItemNumber>("track0", L"X", 25.0, -100.0, 100.0, 0.1);
  // time is (40 - 10) / 30 = 1. With the third argument -1, time 0 is taken at the object's end:
  // (109 - 10) / 30 = 3.3. frame_s and frame_e are 10 + 109 = 119. A layer without an object gives
  // false, but a field of it gives no value at all, which select('#') counts as 0.
  const std::pair<const char*, double> numbers[] = {
      {"obj.getvalue(0)", 25},
      {"obj.getvalue('0')", 25},
      {"obj.getvalue('time')", 1},
      {"obj.getvalue('time', 2)", 2},
      {"obj.getvalue('time', 0, -1)", 99.0 / 30},
      {"obj.getvalue('frame_s') + obj.getvalue('frame_e')", 119},
      {"obj.getvalue('zoom') + obj.getvalue('alpha') + obj.getvalue('x')", 101},
      {"obj.getvalue('scenechange')", 0},
      {"obj.getvalue('layer5') and 1 or 2", 2},
      {"select('#', obj.getvalue('layer5.x'))", 0},
  };
  for (const auto& [expression, expected] : numbers) {
    SCOPED_TRACE(expression);
    EXPECT_NEAR(result(effect, f.context, std::string("result = ") + expression), expected, 1e-4);
  }
  TestSupport::LogCapture log;
  // A malformed layer name is only logged and gives no value, so the script goes on; an unknown
  // target such as 'width' raises an error instead.
  EXPECT_EQ(run(effect, f.context, "assert(select('#', obj.getvalue('layer x')) == 0)"), "");
  ASSERT_EQ(log.at("SCRIPT").size(), 1u);
  EXPECT_EQ(log.at("SCRIPT")[0].text, "invalid layer parameter");
  EXPECT_NE(run(effect, f.context, "obj.getvalue('width')").find("invalid get value target"), std::string::npos);
}

TEST_F(ScriptEngine, MovementScriptReturnsItsNumber)
{
  ObjectFixture f;
  Effect::ItemList items;
  Effect::EffectItemNumber item(&items, L"X", 0, -100, 100, 0.1);
  Plugin::ScriptInformation info;
  info.name = L"movement";
  Render::SectionInfo section;
  // A minimal movement: createMovementInstance needs one, but the scripts run here take nothing
  // from it.
  struct ScriptedMovement : Effect::MovementBase {
    ScriptedMovement() : MovementBase(L"script", -1, -1, -1, 0, 0, 1, 0) {}
  } movement;
  auto engine = service->findScriptPlugin(nullptr);
  auto instance = engine->createMovementInstance(movement, info, item, section, f.context);
  EXPECT_EQ(instance->executeMovement("return 2 * 21"), 42);
  // A script that returns nothing counts as 0 rather than as an error.
  EXPECT_EQ(instance->executeMovement("local x = 1"), 0);
  // Object fields need an effect script.
  EXPECT_NE(TestSupport::exceptionText([&] { instance->executeMovement("obj.data('x')"); }).find("not effect script."),
            std::string::npos);
}

// A script's metatables on its globals and on obj raise nothing outside the protected call: the
// exchange and the module paths are read and written raw.
TEST_F(ScriptEngine, MetatablesOfAScriptDoNotReachTheExchange)
{
  ObjectFixture f;
  TestScriptEffect effect;
  // Any read of a missing key and any write of a new one, in obj or in the globals, now raises an
  // error. With package removed, even looking up the module paths would run into the handler.
  const char* strict = "local raise = function() error('strict') end "
                       "setmetatable(obj, { __index = raise, __newindex = raise }) "
                       "package = nil setmetatable(_G, { __index = raise, __newindex = raise })";
  for (const char* engine : kEngines) {
    SCOPED_TRACE(engine);
    EXPECT_EQ(run(effect, f.context, strict, engine), "");
    // The second run gets the same pooled state, so the exchange meets the metatables of the
    // first. obj.w can be read because the exchange stored it raw; the script itself uses rawset,
    // as a plain assignment to a missing field would raise. The image width is 0, so x becomes 4.
    EXPECT_EQ(run(effect, f.context, "rawset(obj, 'ox', obj.w + 4)", engine), "");
    EXPECT_FLOAT_EQ(f.context.view.x, 4.0f);
  }
}

TEST_F(ScriptEngine, ReplacedObjTableStopsTheExchange)
{
  ObjectFixture f;
  TestScriptEffect effect;
  // The exchange reads the fields back from obj after the run, so a number in its place has to end
  // in an error of its own.
  EXPECT_NE(run(effect, f.context, "obj = 1").find("obj table not defined"), std::string::npos);
}

TEST_F(ScriptEngine, NumberItemsAndPathsAsScriptsNameThem)
{
  ObjectFixture f;
  TestScriptEffect effect;
  // add() returns a reference to the stored item, so the lookups below can be compared by address.
  auto& track = effect.add<Effect::EffectItemNumber>("track0", L"X", 0, -100, 100, 0.1);
  auto& speed = effect.add<Effect::EffectItemNumber>("@local speed", L"S", 0, -100, 100, 0.1);
  effect.add<Effect::EffectItemCheck>("@local on", L"On", true);
  auto instance = service->findScriptPlugin(nullptr)->createEffectInstance(effect, f.context);
  // A number stands for the track of that number and a word for the variable's name without
  // "@local". Only number items are found: the check item "on" gives null, as does a track that
  // does not exist.
  EXPECT_EQ(instance->findNumberItem("0"), &track);
  EXPECT_EQ(instance->findNumberItem("speed"), &speed);
  EXPECT_EQ(instance->findNumberItem("on"), nullptr);
  EXPECT_EQ(instance->findNumberItem("1"), nullptr);
  // Relative paths are joined to the effect's folder, /tmp/, and backslashes become slashes. The
  // ".." is kept as written, not resolved, and an absolute path stays as it is.
  EXPECT_EQ(instance->resolvePath("a.png"), L"/tmp/a.png");
  EXPECT_EQ(instance->resolvePath("..\\a.png"), L"/tmp/../a.png");
  EXPECT_EQ(instance->resolvePath("/data/a.png"), L"/data/a.png");
}

TEST_F(ScriptEngine, NumericHelpers)
{
  ObjectFixture f;
  TestScriptEffect effect;
  // Some results hide a rule. OR gives an unsigned number and SHIFT a signed one; a negative count
  // shifts right and keeps the sign, and a count of 32 acts as 0. RGB packs three numbers, unpacks
  // one, and clamps: 300, -5, 128 become 255, 0, 128. rand accepts its bounds in either order. The
  // curve starts at the second of its four points and ends at the third.
  const char* checks = R"(
    assert(rand1(-1, 0) == 0.30434717726893723, "rand1")
    assert(rand(0, 99, -1, 0) == 65, "rand")
    local a, b = rand(10, 1, 5, 5), rand(1, 10, 5, 5) assert(a == b, "swapped")
    assert(rand(5, 5) == 5, "single")
    assert(OR(-1, 0) == 4294967295 and SHIFT(1, 31) == -2147483648, "bits")
    assert(SHIFT(-8, -1) == -4 and SHIFT(1, 32) == 1, "shift")
    local r, g, bl = RGB(RGB(18, 52, 86)) assert(r == 18 and g == 52 and bl == 86, "rgb")
    assert(RGB(300, -5, 128) == 0xFF0080, "clamp")
    local h, s, v = HSV(0xFF0000) assert(h == 0 and s == 100 and v == 100, "hsv")
    assert(HSV(120, 100, 100) == 65280, "hsv colour")
    assert(select('#', rotation(1, 2, 3, 4, 5, 6, 7, 8, 9)) == 0, "rotation")
    assert(obj.interpolation(0, 1, 2, 3, 4) == 2 and obj.interpolation(1, 1, 2, 3, 4) == 3, "curve")
    local x, y = obj.interpolation(0.5, 0, 0, 3, 4, 9, 12, 9, 20)
    assert(x == 6.25 and y == 7.5, "curve in two dimensions: " .. x .. ", " .. y)
  )";
  for (const char* engine : kEngines) {
    SCOPED_TRACE(engine);
    // The exact values of rand1 and rand must agree in both engines, so a script gives the same
    // picture whichever one runs it.
    EXPECT_EQ(run(effect, f.context, checks, engine), "");
  }
}

} // namespace
