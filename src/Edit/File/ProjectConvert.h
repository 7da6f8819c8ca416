#pragma once
// Legacy object files ("svo"): ANSI ini-form text with the main section "sorvel" and numbered
// object and effect sections under old names, imported as one scene. Old script effects, movement
// modes and item names are renamed through the "OldScript." sections of "effect.conf"; objects
// that continue the one before them on their layer ("chain") become sections of that object.
#include <string>

#include "System/IniFile.h"

namespace Edit {

class Scene;

class ProjectConvert {
public:
  // Fills the scene from the file. A missing main section or a bad main key throws; an object
  // that cannot be read is skipped and reported once after the import.
  static void loadSceneFromSvo(Scene& scene, const std::wstring& path);
  // The current effect name of a legacy effect section.
  static std::wstring getEffectName(const System::IniFile::SectionRef& section);
  // A legacy number value "start,end,mode[,parameters]" in the current text form.
  static std::string convertTrackMode(const std::string& text);
};

} // namespace Edit
