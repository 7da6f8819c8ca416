#pragma once
// One AVI export: streams the file once from front to back (header, frames and audio blocks in
// RIFF pieces, their indexes) and then patches sizes and headers in place. Once the chunks of
// its frames have taken a piece past pieceThreshold bytes, the next frame begins the next piece
// ("AVIX"), so every piece stays under 2 GiB (a frame is far smaller than the margin); the second
// piece turns the file into OpenDML (super indexes "indx", standard indexes per piece and
// stream, LIST "odml" with the total).
#include <cstdint>
#include <vector>

#include "Plugin/OutputFile.h"
#include "System/File.h"

namespace Plugin {

class AviFileSave;

class AviFileSaveFile : public OutputFile {
public:
  AviFileSaveFile(std::wstring path, bool notify, const OutputScene& scene, OutputReadAhead& readAhead,
                  const AviFileSave& writer);
  ~AviFileSaveFile() override;

  // Writes the file; true once it is complete (also when cancelled: the frames so far).
  bool save() override;

  // Bytes of a piece after which the next piece begins.
  std::uint64_t pieceThreshold = 0x7DFFFFFF;
  // At most this many pieces.
  static constexpr std::int32_t kMaxPieces = 100;

#pragma pack(push, 1)
  struct MainHeader { // "avih"
    std::uint32_t microSecPerFrame, maxBytesPerSec, paddingGranularity, flags, totalFrames, initialFrames, streams,
        suggestedBufferSize, width, height, reserved[4];
  };
  struct StreamHeader { // "strh"
    std::uint32_t type, handler, flags;
    std::uint16_t priority, language;
    std::uint32_t initialFrames, scale, rate, start, length, suggestedBufferSize, quality, sampleSize;
    std::int32_t frame[4];
  };
  struct WaveFormat { // "strf" of the audio stream
    std::uint16_t formatTag, channels;
    std::uint32_t samplesPerSec, avgBytesPerSec;
    std::uint16_t blockAlign, bitsPerSample, extraSize;
  };
  struct SuperIndexEntry {
    std::uint64_t offset;
    std::uint32_t size, duration;
  };
  struct SuperIndex { // "indx"
    std::uint16_t longsPerEntry;
    std::uint8_t subType, type;
    std::uint32_t entriesInUse, chunkId, reserved[3];
    SuperIndexEntry entries[kMaxPieces];
  };
  struct OdmlList { // LIST "odml" with "dmlh"
    std::uint32_t listType, chunkId, chunkSize, totalFrames;
    std::uint8_t reserved[244];
  };
#pragma pack(pop)

private:
  struct Mark {
    std::uint64_t position = 0; // just after the size field
  };
  struct ChunkEntry {
    std::uint64_t position; // of the chunk header
    std::uint32_t size;
    std::uint16_t stream; // 0 video, 1 audio
  };

  void writeBytes(const void* data, std::uint32_t size);
  Mark beginList(std::uint32_t code, std::uint32_t type);
  Mark beginChunk(std::uint32_t code);
  void end(const Mark& mark);
  void writeChunk(std::uint32_t code, const void* data, std::uint32_t size);
  // Writes a placeholder "JUNK" of size bytes and gives the position of its data.
  std::uint64_t writeJunk(std::uint32_t size);
  void rename(std::uint64_t dataPosition, std::uint32_t code);
  void rewrite(const void* image, std::uint32_t size, std::uint64_t position);
  // The JUNK that puts the first chunk of the following "movi" on a multiple of 2,048 bytes.
  void writeAlignment();

  void writeHeader();
  void writeFrame(std::int32_t index);
  void changeRiffChunk();
  void finishRiffChunk();
  void writeStandardIndex(std::uint16_t stream, std::uint32_t chunkId, std::uint32_t count);
  // Bytes that finishing the current piece adds with its entries plus the given ones.
  std::uint64_t finishBytes(std::uint64_t videoChunks, std::uint64_t audioChunks) const;

  const AviFileSave& writer_;
  std::uint32_t videoFormat_ = 88;
  std::int32_t audioTag_ = 1;
  std::uint16_t audioBits_ = 16;
  std::uint16_t audioChannels_ = 2;
  System::File file_;
  std::uint64_t position_ = 0;
  Mark riff_, hdrl_, strl_, movi_;

  MainHeader avih_{};
  std::uint64_t avihPosition_ = 0;
  StreamHeader videoStrh_{}, audioStrh_{};
  std::uint64_t videoStrhPosition_ = 0, audioStrhPosition_ = 0;
  OdmlList odml_{};
  std::uint64_t odmlPosition_ = 0;
  SuperIndex videoIndex_{}, audioIndex_{};
  std::uint64_t videoIndexPosition_ = 0, audioIndexPosition_ = 0;

  std::vector<ChunkEntry> chunks_;
  std::int32_t piece_ = 0;
  std::uint64_t pieceStart_ = 0;
  std::uint32_t pieceVideoStart_ = 0;
  std::uint64_t pieceAudioStart_ = 0;
  std::uint32_t videoFrames_ = 0;
  std::uint64_t audioSamples_ = 0;
  std::uint32_t largestVideo_ = 0, largestAudio_ = 0;
  bool openDml_ = false;
};

} // namespace Plugin
