#pragma once
// The values a new scene starts with (the "Edit" settings of the settings service).
#include <string>

namespace Edit {

struct SceneDefaults {
  int videoRate = 30;
  int videoScale = 1;
  int width = 1920;
  int height = 1080;
  int audioRate = 44100;
  float tempoBeatPerMinute = 120.0f;
  int tempoBeatTime = 4;
  float tempoOffsetTime = 0.0f;
  int gridWidth = 200;
  int gridHeight = 200;
  std::wstring gridX = L"16,-16";
  std::wstring gridY = L"16,-16";
  float gridStep = 200.0f;
  float gridRange = 10000.0f;

  // The current "Edit" settings of the settings service; these defaults without one.
  static SceneDefaults current();
};

} // namespace Edit
