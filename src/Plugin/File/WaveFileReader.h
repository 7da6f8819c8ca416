#pragma once
// The reader of ".wav" files: the "fmt " and "data" chunks of a RIFF "WAVE" file, served in
// one-second blocks; formats other than integer PCM and float are decoded.
#include <vector>

#include "Media/Codec/AudioDecompressor.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputPlugin.h"
#include "System/File.h"

namespace Plugin {

class WaveFileReader : public InputPlugin {
public:
  WaveFileReader();
  // The track is ignored.
  std::shared_ptr<InputFile> open(const std::wstring& fileName, std::int32_t track) override;

  class WavFileInput : public InputFile {
  public:
    // Parse and set-up; false (never a throw) when the file has no audio this reader takes.
    bool open(const std::wstring& fileName);
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(std::int32_t block) override;

  private:
    bool parse(const std::wstring& fileName);

    System::File file_;
    std::vector<std::uint8_t> format_; // the "fmt " chunk as stored
    Media::AudioDecompressor decompressor_;
    Media::WaveFormat output_;
    std::uint64_t dataOffset_ = 0;
    std::uint64_t dataSize_ = 0;
    std::uint32_t blockAlign_ = 0;
    std::uint32_t bytesPerSecond_ = 0;
    std::uint64_t nextSource_ = 0;
    std::int32_t lastBlock_ = -256;
  };
};

} // namespace Plugin
