// The document scripts of one frame share one time budget: once it is spent the frame's further
// scripts are skipped with one WARN; a preview that gives way to an edit and a worker that stops
// end the frame's running script at once instead of waiting for its limit.
#include <chrono>
#include <thread>

#include "Edit/EditService.h"
#include "Edit/UpdateSection.h"
#include "Effect/Input/TextInput.h"
#include "Effect/Script/ScriptEffects.h"
#include "GpuTestSupport.h"
#include "LogCapture.h"
#include "Plugin/Script/LuaBase.h"
#include "Plugin/Script/ScriptFrameBudget.h"
#include "Plugin/Script/ScriptService.h"
#include "RenderTestSupport.h"
#include "WorkerFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

class ScriptBudget : public RenderTest::ScriptWorkerFixture {
protected:
  void TearDown() override
  {
    ScriptWorkerFixture::TearDown();
    Plugin::LuaBase::setRunTimeLimit(std::chrono::milliseconds(5000));
    Plugin::ScriptFrameBudget::setFrameTime(std::chrono::milliseconds(5000));
  }

  // A red object on each of `count` layers whose "スクリプト制御" runs the text.
  std::vector<std::shared_ptr<Effect::ScriptEdit>> scriptObjects(int count, const std::wstring& text)
  {
    std::vector<std::shared_ptr<Effect::ScriptEdit>> scripts;
    for (int layer = 0; layer < count; ++layer) {
      auto object = solid(layer, 100, 100, RenderTest::kRed);
      auto script = std::dynamic_pointer_cast<Effect::ScriptEdit>(registry->createEffect(L"スクリプト制御"));
      script->script.text = text;
      object->chain.push_back(script);
      scripts.push_back(script);
    }
    return scripts;
  }
  // A text object whose text holds `count` different blocks that never end.
  Effect::TextInput& loopingText(int count)
  {
    auto object = place(L"テキスト", 0);
    std::wstring text;
    for (int i = 0; i < count; ++i)
      text += L"<?while true do end --" + std::to_wstring(i) + L"?>";
    auto& input = dynamic_cast<Effect::TextInput&>(*object->chain.at(0));
    input.text.text = text;
    return input;
  }
  void freshScene()
  {
    scene = std::make_shared<Edit::Scene>(1, 0);
    scene->width = 1920;
    scene->height = 1080;
  }
  // Returns once a script runs on a render thread (it holds the script lock).
  void waitForARunningScript()
  {
    auto& lock = Plugin::ScriptService::Get()->scriptLock();
    while (lock.try_lock()) {
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  static std::size_t count(const TestSupport::LogCapture& log, const char* level, const std::string& piece)
  {
    std::size_t n = 0;
    for (const auto& line : log.at(level))
      n += line.text.find(piece) != std::string::npos;
    return n;
  }
};

} // namespace

TEST_F(ScriptBudget, LoopingScriptsOfAFrameStopWhenTheFramesTimeIsSpent)
{
  // Each run alone would take its full second: twelve would hold the frame for twelve.
  Plugin::LuaBase::setRunTimeLimit(std::chrono::milliseconds(1000));
  Plugin::ScriptFrameBudget::setFrameTime(std::chrono::milliseconds(300));
  const struct {
    const char* name;
    bool text;
  } cases[] = {{"twelve objects", false}, {"twelve blocks of one text", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    freshScene();
    if (c.text)
      loopingText(12);
    else
      scriptObjects(12, L"while true do end");
    for (int frame = 0; frame < 2; ++frame) {
      TestSupport::LogCapture log;
      const auto start = Clock::now();
      render(frame);
      EXPECT_LT(Clock::now() - start, std::chrono::seconds(6));
      // The run that met the end of the frame's time says so; the rest of the frame is one line.
      EXPECT_EQ(count(log, "WARN", "script timeout"), 1u);
      EXPECT_EQ(count(log, "WARN", "the script time of the frame (300 ms) is used up"), 1u);
      EXPECT_EQ(log.at("WARN").size(), 2u);
    }
  }
  // Scripts that end in time all run.
  freshScene();
  scriptObjects(12, L"obj.oy = obj.oy - 300");
  TestSupport::LogCapture log;
  const RenderTest::Frame frame = render();
  EXPECT_TRUE(RenderTest::near(frame.at(960, 240), RenderTest::kRed));
  EXPECT_TRUE(log.at("WARN").empty());
}

TEST_F(ScriptBudget, AnEditDoesNotWaitForThePreviewsScripts)
{
  // A run may take a minute, and so may the frame.
  Plugin::LuaBase::setRunTimeLimit(std::chrono::milliseconds(60000));
  Plugin::ScriptFrameBudget::setFrameTime(std::chrono::milliseconds(60000));
  const struct {
    const char* name;
    bool text;
    const wchar_t* loop;
  } cases[] = {
      {"objects", false, L"while true do end"},
      {"blocks of one text", true, nullptr},
      // Few instructions, each a long call into the library.
      {"objects calling long", false, L"local s = string.rep('a', 2^25) while true do local t = s:upper() end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    edit = std::make_unique<Edit::EditService>(nullptr, nullptr);
    worker = std::make_unique<Render::RenderVideoWorker>(GpuTest::service(), edit.get());
    scene = edit->getCurrentScene();
    std::vector<std::shared_ptr<Effect::ScriptEdit>> scripts;
    Effect::TextInput* text = c.text ? &loopingText(3) : nullptr;
    if (!c.text)
      scripts = scriptObjects(3, c.loop);
    TestSupport::LogCapture log;
    int shown = 0;
    worker->requestRenderingFrame(Render::RenderTaskType::Preview, 0,
                                  [&](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { ++shown; });
    waitForARunningScript();
    const auto start = Clock::now();
    {
      Edit::UpdateSection section(*edit);
      EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
      EXPECT_EQ(shown, 0); // the frame gave way before it was done
      // The frame renders again after the edit: with scripts that end.
      for (auto& script : scripts)
        script->script.text = L"obj.oy = 0";
      if (text)
        text->text.text = L"<?mes('a')?>";
    }
    worker->taskThread().waitTasks();
    EXPECT_EQ(shown, 1);
    // The stopped scripts were not the scripts' failures.
    EXPECT_TRUE(log.at("WARN").empty());
    EXPECT_TRUE(log.at("SCRIPT").empty());
  }
}

TEST_F(ScriptBudget, AStoppingWorkerDoesNotWaitForTheFramesScripts)
{
  Plugin::LuaBase::setRunTimeLimit(std::chrono::milliseconds(60000));
  Plugin::ScriptFrameBudget::setFrameTime(std::chrono::milliseconds(60000));
  scriptObjects(3, L"while true do end");
  TestSupport::LogCapture log;
  worker->requestRenderingFrame(Render::RenderTaskType::Playback, 0,
                                [](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) {});
  waitForARunningScript();
  const auto start = Clock::now();
  worker->stop();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  EXPECT_TRUE(log.at("SCRIPT").empty());
}
