#pragma once
// The chunk search of RIFF files (AVI, WAV). Every size read from the file is checked against the
// range it lies in and the file itself: a chunk that claims more bytes than its list or the file
// holds is cut to what is there, and positions are 64-bit, so no search reads past its range,
// wraps around or loops.
#include <cstdint>

#include "System/File.h"

namespace Media {

constexpr std::uint32_t makeFourCC(char a, char b, char c, char d)
{
  return std::uint32_t(std::uint8_t(a)) | (std::uint32_t(std::uint8_t(b)) << 8) |
         (std::uint32_t(std::uint8_t(c)) << 16) | (std::uint32_t(std::uint8_t(d)) << 24);
}

// The format tag a WAVE_FORMAT_EXTENSIBLE SubFormat GUID stands for ({tag-0000-0010-8000-
// 00AA00389B71}); 0 for any other GUID.
std::uint32_t extensibleFormatTag(const std::uint8_t guid[16]);

class RiffFile {
public:
  // A range of the file: for a chunk its data bytes, for a list the bytes after its list type.
  struct Chunk {
    std::uint64_t size = 0;
    std::uint64_t start = 0;
    std::uint64_t position = 0; // cursor of the searches inside the range
    std::uint64_t end() const { return start + size; }
    void rewind() { position = start; }
  };

  // The file stays owned by the caller and must outlive this object.
  explicit RiffFile(const System::File& file);

  // The RIFF range of the form type: false when the form differs; a file that does not start
  // with "RIFF" throws "invalid RIFF file.".
  bool getRiffChunk(std::uint32_t formType, Chunk& out);
  // Searches inside from its position for a chunk of the code or a list of that type; lists are
  // matched by their type and never entered. The position moves past every chunk looked at.
  bool findChunk(std::uint32_t code, Chunk& out, Chunk& inside);

  // Reads exactly size bytes at a file position (file errors as System::File).
  void read(std::uint64_t position, void* buffer, std::uint32_t size) const;
  std::uint32_t readU32(std::uint64_t position) const;
  std::uint64_t fileSize() const { return fileSize_; }

private:
  const System::File& file_;
  std::uint64_t fileSize_ = 0;
};

} // namespace Media
