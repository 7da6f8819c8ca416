// A text object whose text is N script blocks, expanded frame after frame as playback does: the
// time of each frame, the total, and the memory of the process and of the document state.
//
//   bench_text_frames KIND BLOCKS FRAMES [SECONDS]
//   KIND: comments "<?--N?>", lt "<?mes("<?")--N?>", lt1 "<?mes("<?")?>"
// Stops after the frame that passes SECONDS (default 300).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "BenchMedia.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectService.h"
#include "Effect/Input/TextInput.h"
#include "Plugin/Script/LuaBase.h"
#include "Plugin/Script/ScriptService.h"
#include "Render/ObjectContext.h"
#include "Setting/SettingService.h"

namespace {

// Numbers make the blocks of "comments" and "lt" differ from one another, while those of "lt1" are
// all alike. Any other kind is built as "lt1", and a count of zero or less gives an empty text.
std::wstring textOf(const std::string& kind, int blocks)
{
  std::wstring text;
  for (int i = 0; i < blocks; ++i) {
    if (kind == "comments")
      text += L"<?--" + std::to_wstring(i) + L"?>";
    else if (kind == "lt")
      text += L"<?mes(\"<?\")--" + std::to_wstring(i) + L"?>";
    else
      text += L"<?mes(\"<?\")?>";
  }
  return text;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_text_frames comments|lt|lt1 BLOCKS FRAMES [SECONDS]\n");
    return 2;
  }
  const std::string kind = argv[1];
  // atoi turns a word that is no number into 0: with 0 frames the loop is skipped and the last
  // line reports zeros.
  const int blocks = std::atoi(argv[2]), frames = std::atoi(argv[3]);
  const double limit = argc > 4 ? std::atof(argv[4]) : 300;
  Plugin::ScriptService::acquire();
  Setting::SettingService::acquire();
  Effect::EffectService::acquire();
  {
    // This block ends before the services are released, so the scene, the object and the plugin
    // reference are gone by then.
    Edit::Scene scene(1, 0);
    auto object = std::make_shared<Edit::Object>(0, 0, frames);
    Render::ObjectContext context;
    context.scene = &scene;
    context.object = object;
    auto text = std::dynamic_pointer_cast<Effect::TextInput>(Effect::EffectService::Get()->createEffect(L"テキスト"));
    text->text.text = textOf(kind, blocks);
    auto plugin = Plugin::ScriptService::Get()->findScriptPlugin(nullptr);
    // Null when the plugin is not a LuaBase; the state column then prints 0.
    auto* engine = dynamic_cast<Plugin::LuaBase*>(plugin.get());
    const auto start = std::chrono::steady_clock::now();
    double first = 0, last = 0, total = 0;
    size_t shown = 0;
    int done = 0;
    // The limit is tested against the total up to the previous frame, so the frame that passes it
    // is still printed and counted. A limit of 0 runs no frame at all.
    for (int frame = 0; frame < frames && total < limit; ++frame, ++done) {
      context.frame = frame;
      context.time = frame;
      const auto t0 = std::chrono::steady_clock::now();
      shown = text->expandText(context).size();
      // Only the expansion is in this time. The total runs from before the loop and so also holds
      // the printing of earlier frames.
      last = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (frame == 0)
        first = last;
      std::printf("frame %d: %.3f s, RSS %ld MB, state %.1f MB\n", frame, last, Bench::statusKb("VmRSS") / 1024,
                  double(engine ? engine->restrictedMemory() : 0) / 1048576);
    }
    std::printf("%s x %d: %d frames in %.2f s (frame 0 %.3f s, last %.3f s), shown %zu, peak RSS %ld MB\n",
                kind.c_str(), blocks, done, total, first, last, shown, Bench::statusKb("VmHWM") / 1024);
    // Locals die in reverse order, so without this the plugin reference, declared later, would go
    // before the text.
    text.reset();
  }
  // Released in the reverse order of the acquire calls.
  Effect::EffectService::release();
  Setting::SettingService::release();
  Plugin::ScriptService::release();
  return 0;
}
