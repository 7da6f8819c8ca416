/*
 * Walks the chunks of a RIFF file with positioned reads, so the file is never loaded whole.
 * getRiffChunk checks the 12-byte file header and gives the outer range; findChunk searches such a
 * range and gives a sub-range that can itself be searched next. The search cursor lives in the
 * caller's Chunk, so the object holds only the file reference and the size taken at construction.
 */
#include "Media/Codec/RiffFile.h"

#include <algorithm>
#include <cstring>

#include "System/Exception.h"

namespace Media {

std::uint32_t extensibleFormatTag(const std::uint8_t guid[16])
{
  static const std::uint8_t tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  if (std::memcmp(guid + 4, tail, 12) != 0) {
    return 0;
  }
  return std::uint32_t(guid[0]) | (std::uint32_t(guid[1]) << 8) | (std::uint32_t(guid[2]) << 16) |
         (std::uint32_t(guid[3]) << 24);
}

RiffFile::RiffFile(const System::File& file) : file_(file), fileSize_(file.getSize()) {}

void RiffFile::read(std::uint64_t position, void* buffer, std::uint32_t size) const
{
  file_.readBlockAt(position, buffer, size);
}

std::uint32_t RiffFile::readU32(std::uint64_t position) const
{
  std::uint8_t b[4];
  read(position, b, 4);
  return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
}

bool RiffFile::getRiffChunk(std::uint32_t formType, Chunk& out)
{
  std::uint32_t header[3] = {0, 0, 0};
  if (fileSize_ < 12) {
    throw System::makeException("Media::RiffFile::getRiffChunk", "invalid RIFF file.");
  }
  read(0, header, 12);
  if (header[0] != makeFourCC('R', 'I', 'F', 'F')) {
    throw System::makeException("Media::RiffFile::getRiffChunk", "invalid RIFF file.");
  }
  if (header[2] != formType) {
    return false;
  }
  // A RIFF size beyond the end of the file (a file cut short) is cut to the file.
  const std::uint64_t declared = header[1] >= 4 ? std::uint64_t(header[1]) - 4 : 0;
  // The size field counts the form type as well, so 4 is taken off: a field of 100 in a file of
  // 108 bytes gives 96 bytes from offset 12.
  out.start = 12;
  out.size = std::min(declared, fileSize_ - 12);
  out.position = 12;
  return true;
}

bool RiffFile::findChunk(std::uint32_t code, Chunk& out, Chunk& inside)
{
  const std::uint64_t end = std::min(inside.end(), fileSize_);
  for (;;) {
    const std::uint64_t p = inside.position;
    // The order matters: end - p is unsigned and is only formed once p is known to lie below end.
    if (p < inside.start || p >= end || end - p < 8) {
      return false;
    }
    std::uint32_t header[2];
    read(p, header, 8);
    const std::uint64_t dataStart = p + 8;
    // Only the size handed out is cut. The cursor uses the declared size, so after a chunk that
    // overruns its range the next search ends at once.
    const std::uint64_t size = std::min<std::uint64_t>(header[1], end - dataStart);
    // Past this chunk, rounded up to an even offset; at least 8 bytes on, so the search ends.
    inside.position = dataStart + std::uint64_t(header[1]) + (header[1] & 1u);
    if (header[0] == code) {
      out.size = size;
      out.start = dataStart;
      out.position = dataStart;
      return true;
    }
    // A list's first four data bytes are its type, so a shorter list cannot match.
    if (header[0] == makeFourCC('L', 'I', 'S', 'T') && size >= 4 && readU32(dataStart) == code) {
      out.size = size - 4;
      out.start = dataStart + 4;
      out.position = out.start;
      return true;
    }
  }
}

} // namespace Media
