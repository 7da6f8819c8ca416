#pragma once
// One opened AVI file: the RIFF structure is parsed once into a video and an audio index; frames
// are read raw or decoded (walking back to the key frame they depend on), audio is read in
// one-second blocks, decoded when it is not PCM or float. Video and audio read the one file
// descriptor at their own positions, so the two may run at the same time.
#include <cstdint>
#include <string>
#include <vector>

#include "Media/Codec/AudioDecompressor.h"
#include "Media/Codec/VideoDecompressor.h"
#include "Media/Image/ImageBuffer.h"
#include "Plugin/InputFile.h"
#include "System/File.h"

namespace Plugin {

class AviFileInput : public InputFile {
public:
  struct VideoEntry {
    std::uint64_t offset; // of the data in the file
    std::uint32_t size;
    std::uint8_t delta; // 1: not a key frame
  };
  struct AudioEntry {
    std::uint64_t position; // of the entry's first byte within the audio stream
    std::uint64_t offset;
    std::uint32_t size;
  };
  class FileParse;

  AviFileInput() = default;
  ~AviFileInput() override;

  // Parses the file and prepares the decompressors; false (never a throw) when no stream remains.
  bool open(const std::wstring& fileName);
  std::shared_ptr<Media::ImageBuffer> readVideo(std::int32_t frame) override;
  std::shared_ptr<Media::AudioBlockBuffer> readAudio(std::int32_t block) override;

  // Case-insensitive; "DIB " and the bytes 0 "DIB" count as 0 (BI_RGB).
  static bool equalFourCC(std::uint32_t a, std::uint32_t b);

private:
  friend class FileParse;
  bool setupVideo();
  bool setupAudio();

  System::File file_;
  std::vector<VideoEntry> videoIndex_;
  std::vector<AudioEntry> audioIndex_;

  std::vector<std::uint8_t> videoFormat_; // the stream's "strf" as stored
  std::uint32_t fourcc_ = 0;
  bool rawVideo_ = false;
  Media::BitmapInfoHeader rawFormat_;
  Media::VideoDecompressor videoDecompressor_;

  std::vector<std::uint8_t> audioFormat_;
  Media::AudioDecompressor audioDecompressor_;
  Media::WaveFormat audioOutput_;
  std::uint32_t audioBlockAlign_ = 0;
  std::uint32_t audioRate_ = 0;
  std::uint32_t audioScale_ = 0;
  std::uint32_t audioLength_ = 0;
  std::uint64_t audioBlocks_ = 0;

  std::int32_t lastFrame_ = -256;
  std::size_t nextAudioEntry_ = 0;
  std::int32_t lastBlock_ = -256;
};

} // namespace Plugin
