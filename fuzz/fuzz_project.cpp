// Project files: a project that loads, shown as the edit service shows it and saved, reads back
// to the same text.
#include <cstdio>
#include <exception>
#include <string>

#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "ModelHarness.h"

namespace {

bool load(Edit::Project& project, const std::wstring& path)
{
  try {
    project.loadProjectFile(path);
  } catch (const std::exception&) {
    return false;
  }
  // The edit service shows the file's current scene, made when the file lacks it.
  project.getOrCreateScene(project.currentSceneId);
  for (const auto& scene : project.getSceneList())
    Fuzz::checkLayers(*scene);
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Fuzz::modelServices();
  const std::wstring path = Fuzz::writeInput(L"", L"input.tvp2", data, size);
  {
    Edit::Project project;
    if (load(project, path)) {
      std::string first;
      try {
        project.saveProjectText(first);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        Fuzz::fail("a project that loads cannot be saved");
      }
      const std::wstring again =
          Fuzz::writeInput(L"", L"again.tvp2", reinterpret_cast<const uint8_t*>(first.data()), first.size());
      Edit::Project reread;
      Fuzz::check(load(reread, again), "a saved project does not load");
      std::string second;
      reread.saveProjectText(second);
      if (first != second) {
        // The first line that differs, for the report.
        size_t at = 0;
        while (at < first.size() && at < second.size() && first[at] == second[at])
          ++at;
        const size_t line = first.rfind('\n', at) == std::string::npos ? 0 : first.rfind('\n', at) + 1;
        std::fprintf(stderr, "saved:\n%s\nreread and saved:\n%s\n", first.substr(line, 200).c_str(),
                     second.substr(line, 200).c_str());
        Fuzz::fail("a saved project reads back different");
      }
    }
  }
  Fuzz::forgetBoxes();
  return 0;
}
