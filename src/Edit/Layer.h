#pragma once
// Settings of one timeline layer.
#include <string>

#include "System/IniFile.h"

namespace Edit {

class Layer {
public:
  explicit Layer(int number = 0) : layer(number) {}

  int x = 0;
  int y = 0;
  float volume = 100.0f;
  float balance = 0.0f;
  bool hide = false;
  std::wstring name;
  bool lock = false;
  int layer = 0; // equals the index of the entry that holds these settings

  // The keys of a layer section; the scene id only when it is not 0.
  void saveIniSection(System::IniFile::Save& save, int sceneId) const;
  void loadIniSection(const System::IniFile::SectionRef& section);

  // True when nothing differs from a new layer's settings (the layer number aside).
  bool isDefault() const
  {
    return !hide && !lock && name.empty() && x == 0 && y == 0 && volume == 100.0f && balance == 0.0f;
  }
};

} // namespace Edit
