#pragma once
// The reader of ".avi" files: AVI 1.0 with "idx1" and OpenDML files of several RIFF pieces.
#include "Plugin/InputPlugin.h"

namespace Plugin {

class AviFileReader : public InputPlugin {
public:
  AviFileReader();
  // The track is ignored: AVI files have no tracks here.
  std::shared_ptr<InputFile> open(const std::wstring& fileName, std::int32_t track) override;
};

} // namespace Plugin
