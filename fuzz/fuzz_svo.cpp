// Legacy object files: the import keeps the rules of the layers, and what it made survives a
// project save and load.
#include <exception>

#include "Edit/File/ProjectConvert.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "ModelHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Fuzz::modelServices();
  const std::wstring path = Fuzz::writeInput(L"", L"input.svo", data, size);
  {
    Edit::Project project;
    project.getOrCreateScene(0);
    auto scene = project.getOrCreateScene(1);
    bool imported = true;
    try {
      Edit::ProjectConvert::loadSceneFromSvo(*scene, path);
    } catch (const std::exception&) {
      // A refused import ends the run here: whatever it left in the scene is neither checked nor
      // saved.
      imported = false;
    }
    if (imported) {
      // The count taken here is the measure for the reread scene: 3 objects after the import must
      // be 3 again after the save and load.
      const int objects = Fuzz::checkLayers(*scene);
      std::string text;
      try {
        project.saveProjectText(text);
      } catch (const std::exception&) {
        Fuzz::fail("an imported scene cannot be saved");
      }
      const std::wstring saved =
          Fuzz::writeInput(L"", L"saved.tvp2", reinterpret_cast<const uint8_t*>(text.data()), text.size());
      Edit::Project reread;
      // Stays false when the load throws, so an exception and a returned false fail the same
      // check.
      bool whole = false;
      try {
        whole = reread.loadProjectFile(saved);
      } catch (const std::exception&) {
      }
      Fuzz::check(whole, "an imported scene does not load whole from its saved project");
      // Scene 1 is looked up before it is dereferenced; a reread project without it fails the
      // check too.
      Fuzz::check(reread.findScene(1) && Fuzz::checkLayers(*reread.findScene(1)) == objects,
                  "an imported scene loses objects through a save");
    }
  }
  Fuzz::forgetBoxes();
  return 0;
}
