// The parse of an AVI file into the indexes of its video and audio streams. Every count and size
// read from the file is bounded by the chunk it lies in and by the file: index entries never
// point past the end of the file, and no allocation is sized from a header alone.
#include <algorithm>
#include <climits>
#include <cstring>

#include "Media/Codec/RiffFile.h"
#include "Media/Image/ImageService.h"
#include "Plugin/File/AviFileInput.h"
#include "Plugin/InputPlugin.h"
#include "System/Exception.h"
#include "System/Log.h"

namespace Plugin {

using Media::makeFourCC;
using Media::RiffFile;

namespace {
std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p)
{
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint64_t u64(const std::uint8_t* p) { return std::uint64_t(u32(p)) | (std::uint64_t(u32(p + 4)) << 32); }

constexpr const char* kParsePlace = "Plugin::AviFileInput::FileParse::open";
// Index entries are read in pieces of this many bytes.
constexpr std::uint32_t kIndexPiece = 1u << 16;
// Stream formats of this size or more are not taken.
constexpr std::uint64_t kMaxFormatSize = 65536;
} // namespace

// Works for one open call: it first gathers the stream headers into the target, then fills the
// target's indexes by one of three routes: standard indexes, idx1, or a walk over movi. The
// headers must come first, because the index readers pick out chunks by the stream codes that
// parseStream stores. The chunk members carry a search position, hence the rewinds.
class AviFileInput::FileParse {
public:
  FileParse(AviFileInput& target, const System::File& file) : target_(target), riff_(file) {}

  void open()
  {
    if (!riff_.getRiffChunk(makeFourCC('A', 'V', 'I', ' '), riffRange_)) {
      throw System::makeException(kParsePlace, "AVI chunk not found.");
    }
    if (!riff_.findChunk(makeFourCC('h', 'd', 'r', 'l'), hdrl_, riffRange_)) {
      throw System::makeException(kParsePlace, "hdrl chunk not found.");
    }
    RiffFile::Chunk odml;
    odml_ = riff_.findChunk(makeFourCC('o', 'd', 'm', 'l'), odml, hdrl_);
    hdrl_.rewind();
    int number = 0;
    // Chunk codes have two decimal digits for the stream, so numbers stop at 99. The number also
    // advances for streams that parseStream rejects, which keeps it in step with those codes.
    while (number < 100 && riff_.findChunk(makeFourCC('s', 't', 'r', 'l'), strl_, hdrl_)) {
      parseStream(number++);
    }
    if (indexOffsets_.empty()) {
      riffRange_.rewind();
      if (!riff_.findChunk(makeFourCC('m', 'o', 'v', 'i'), movi_, riffRange_)) {
        throw System::makeException(kParsePlace, "movi chunk not found.");
      }
      riffRange_.rewind();
      RiffFile::Chunk idx1;
      if (riff_.findChunk(makeFourCC('i', 'd', 'x', '1'), idx1, riffRange_)) {
        readIdx1(idx1);
      } else {
        scanMovi();
      }
    } else {
      readStandardIndexes();
    }
    // The count is only ever lowered: a header of 300 frames with 280 index entries gives 280,
    // while surplus entries leave it alone.
    if (target_.hasVideo() && target_.videoIndex_.size() < std::size_t(target_.videoFrameCount)) {
      System::Log::info(kParsePlace, "invalid video frame num info.");
      target_.videoFrameCount = std::int32_t(target_.videoIndex_.size());
    }
    if (target_.hasAudio() && target_.audioBlocks_ < target_.audioLength_) {
      System::Log::info(kParsePlace, "invalid audio sample num info.");
    }
  }

private:
  // The two characters of a stream's chunk codes: "00", "01", ... "99".
  static std::uint32_t streamCode(int number, char a, char b)
  {
    return makeFourCC(char('0' + number / 10), char('0' + number % 10), a, b);
  }
  static std::uint16_t streamOf(std::uint32_t code) { return std::uint16_t(code & 0xFFFF); }

  // The "strf" of the current stream, when there is one of a usable size.
  bool readFormat(std::vector<std::uint8_t>& format, std::uint32_t minimum, const char* place)
  {
    strl_.rewind();
    RiffFile::Chunk strf;
    if (!riff_.findChunk(makeFourCC('s', 't', 'r', 'f'), strf, strl_)) {
      return false;
    }
    if (strf.size >= kMaxFormatSize) {
      System::Log::info(place, "invalid stream format size.");
      return false;
    }
    // The minimum covers the fixed offsets the callers read afterwards: 40 bytes for video, 16 for
    // audio.
    if (strf.size < minimum) {
      return false;
    }
    format.resize(std::size_t(strf.size));
    riff_.read(strf.start, format.data(), std::uint32_t(strf.size));
    return true;
  }

  void parseStream(int number)
  {
    strl_.rewind();
    RiffFile::Chunk strh;
    if (!riff_.findChunk(makeFourCC('s', 't', 'r', 'h'), strh, strl_) || strh.size < 56) {
      return;
    }
    std::uint8_t h[56];
    riff_.read(strh.start, h, 56);
    const std::uint32_t type = u32(h);
    const std::uint32_t handler = u32(h + 4);
    const std::uint32_t scale = u32(h + 20);
    const std::uint32_t rate = u32(h + 24);
    const std::uint32_t length = u32(h + 32);
    const std::uint32_t sampleSize = u32(h + 44);
    AviFileInput& t = target_;
    if (equalFourCC(type, makeFourCC('v', 'i', 'd', 's'))) {
      std::vector<std::uint8_t> format;
      if (!readFormat(format, 40, "Plugin::AviFileInput::FileParse::getVideoStreamHeader") || rate == 0 || scale == 0) {
        return;
      }
      const auto storedWidth = std::int32_t(u32(format.data() + 4));
      const auto storedHeight = std::int32_t(u32(format.data() + 8));
      const std::uint32_t compression = u32(format.data() + 16);
      // Negating in 64 bits keeps INT_MIN defined; it is then refused, because its magnitude
      // 2147483648 would not fit the 32-bit height stored below. The sign survives in
      // videoFormat_, where setupVideo reads it for the row order of raw frames.
      const std::int64_t height = storedHeight < 0 ? -std::int64_t(storedHeight) : storedHeight;
      if (storedHeight == INT_MIN || !Media::ImageService::isAcceptedSize(storedWidth, height)) {
        return;
      }
      t.videoFormat_ = std::move(format);
      t.width = storedWidth;
      t.height = std::int32_t(height);
      t.rate = rate;
      t.scale = scale;
      t.videoFrameCount = std::int32_t(std::min<std::uint32_t>(length, INT_MAX));
      t.fourcc_ = handler != 0 ? handler : (equalFourCC(compression, 0) ? 0 : compression);
      t.flags |= InputFile::kVideo;
      // A later accepted video stream overwrites these values. Index offsets gathered for the
      // earlier one stay in the list and are filtered out by stream code in readStandardIndexes.
      videoStream_ = streamCode(number, 0, 0) & 0xFFFF;
      videoNumber_ = number;
      expectedVideo_ = 0;
      if (odml_) {
        readSuperIndex(expectedVideo_);
      }
    } else if (equalFourCC(type, makeFourCC('a', 'u', 'd', 's'))) {
      std::vector<std::uint8_t> format;
      if (!readFormat(format, 16, "Plugin::AviFileInput::FileParse::getAudioStreamHeader")) {
        return;
      }
      // A stream without a sample size (variable bit rate) is not used, nor one without timing.
      const std::uint32_t channels = u16(format.data() + 2);
      const std::uint32_t samplesPerSecond = u32(format.data() + 4);
      const std::uint32_t bits = u16(format.data() + 14);
      std::uint32_t blockAlign = u16(format.data() + 12);
      if (blockAlign == 0) {
        blockAlign = bits * channels / 8;
      }
      if (sampleSize == 0 || rate == 0 || scale == 0 || blockAlign == 0 || channels == 0 || samplesPerSecond == 0) {
        return;
      }
      t.audioFormat_ = std::move(format);
      t.audioBits = std::int32_t(bits);
      t.audioSampleRate = std::int32_t(samplesPerSecond);
      t.audioChannels = std::int32_t(channels);
      // When rate / scale equals the sample rate, one stream unit is one sample and length is
      // exact. Otherwise length is turned into seconds first: 160000 units at rate 16000 and scale
      // 1 last 10 seconds, which is 441000 samples at 44100 Hz.
      if (std::uint64_t(rate) == std::uint64_t(scale) * samplesPerSecond) {
        t.audioSampleCount = length;
      } else {
        t.audioSampleCount = std::int64_t(double(length) / double(rate) * double(scale) * double(samplesPerSecond));
      }
      t.audioLength_ = length;
      t.audioRate_ = rate;
      t.audioScale_ = scale;
      t.audioBlockAlign_ = blockAlign;
      t.flags |= InputFile::kAudio;
      audioStream_ = streamCode(number, 0, 0) & 0xFFFF;
      audioNumber_ = number;
      expectedAudio_ = 0;
      if (odml_) {
        readSuperIndex(expectedAudio_);
      }
    }
  }

  void readSuperIndex(std::uint64_t& expected)
  {
    strl_.rewind();
    RiffFile::Chunk indx;
    if (!riff_.findChunk(makeFourCC('i', 'n', 'd', 'x'), indx, strl_) || indx.size < 24) {
      return;
    }
    std::uint8_t h[24];
    riff_.read(indx.start, h, 24);
    // The stored count is capped by the 16-byte entries that fit after the 24-byte header: a
    // 56-byte chunk yields at most 2.
    const std::uint64_t inUse = std::min<std::uint64_t>(u32(h + 4), (indx.size - 24) / 16);
    std::uint8_t e[16];
    for (std::uint64_t i = 0; i < inUse; ++i) {
      riff_.read(indx.start + 24 + 16 * i, e, 16);
      indexOffsets_.push_back(u64(e));
      const std::uint32_t size = u32(e + 8);
      // A standard index spends 24 bytes, three entries' worth, on its header: 4120 bytes count as
      // 515 - 3 = 512 entries. The test keeps tiny sizes from wrapping below zero. The sum only
      // feeds reserve, so it need not be exact.
      expected += size / 8 > 3 ? size / 8 - 3 : 0;
    }
  }

  // An entry of the file: its data bounded by the end of the file.
  std::uint32_t clampToFile(std::uint64_t offset, std::uint32_t size) const
  {
    const std::uint64_t end = riff_.fileSize();
    // Testing the offset first keeps end - offset from wrapping. In a file of 1000 bytes, 200
    // bytes at offset 900 become 100, and offset 1000 gives 0.
    if (offset >= end) {
      return 0;
    }
    return std::uint32_t(std::min<std::uint64_t>(size, end - offset));
  }

  // Room for the entries the stream expects, never more than the file could index.
  void reserve(std::uint64_t videoCount, std::uint64_t audioCount)
  {
    // Eight bytes is the size of a standard index entry, so a 1 MiB file reserves at most 131072
    // entries per stream, whatever its headers claim.
    const std::uint64_t bound = riff_.fileSize() / 8;
    target_.videoIndex_.reserve(std::size_t(std::min(videoCount, bound)));
    target_.audioIndex_.reserve(std::size_t(std::min(audioCount, bound)));
  }

  // A chunk that is not all in the file (a cut last chunk) is no frame.
  void addVideo(std::uint64_t offset, std::uint32_t size, bool delta)
  {
    // An entry of size 0 passes and keeps its place in the frame numbering; for raw video
    // readVideo then shows the frame before it.
    if (clampToFile(offset, size) < size) {
      return;
    }
    target_.videoIndex_.push_back({offset, size, std::uint8_t(delta ? 1 : 0)});
  }
  // Unlike video, a cut audio chunk is kept with the bytes that exist. Its position is the sum of
  // the sizes before it, so positions never decrease, which the binary search in readAudio needs:
  // entries of 1000 and 500 bytes start at 0 and 1000.
  void addAudio(std::uint64_t offset, std::uint32_t size)
  {
    const std::uint32_t n = clampToFile(offset, size);
    target_.audioIndex_.push_back({audioSum_, offset, n});
    audioSum_ += n;
  }
  void countAudioBlocks()
  {
    if (audioSum_ != 0 && target_.audioBlockAlign_ != 0) {
      target_.audioBlocks_ = audioSum_ / target_.audioBlockAlign_;
    }
  }

  void readStandardIndexes()
  {
    reserve(expectedVideo_, expectedAudio_);
    std::vector<std::uint8_t> piece;
    for (const std::uint64_t offset : indexOffsets_) {
      // The 32 bytes are an 8-byte chunk header plus a 24-byte index header; having them also
      // keeps the subtraction of 8 below from wrapping. A bad offset skips just this index, not
      // the rest.
      if (offset > riff_.fileSize() || riff_.fileSize() - offset < 32) {
        continue;
      }
      std::uint8_t h[32];
      riff_.read(offset, h, 32);
      const std::uint64_t chunkSize = std::min<std::uint64_t>(u32(h + 4), riff_.fileSize() - offset - 8);
      if (chunkSize < 24) {
        continue;
      }
      const std::uint64_t inUse = std::min<std::uint64_t>(u32(h + 12), (chunkSize - 24) / 8);
      const std::uint16_t stream = streamOf(u32(h + 16));
      const std::uint64_t base = u64(h + 20);
      const bool video = target_.hasVideo() && stream == videoStream_;
      const bool audio = target_.hasAudio() && stream == audioStream_;
      if (!video && !audio) {
        continue;
      }
      // At most 8192 entries are read at a time, so the buffer stays within 64 KiB: 20000 entries
      // come as 8192, 8192 and 3616.
      for (std::uint64_t first = 0; first < inUse; first += kIndexPiece / 8) {
        const std::uint64_t count = std::min<std::uint64_t>(inUse - first, kIndexPiece / 8);
        piece.resize(std::size_t(count * 8));
        riff_.read(offset + 32 + first * 8, piece.data(), std::uint32_t(piece.size()));
        for (std::uint64_t i = 0; i < count; ++i) {
          const std::uint8_t* e = piece.data() + i * 8;
          // The 64-bit base lets 32-bit entry offsets reach past 4 GiB. The sum points at the data
          // itself, so unlike in readIdx1 nothing is added for a chunk header.
          const std::uint64_t at = base + u32(e);
          const std::uint32_t size = u32(e + 4);
          // The top bit marks a frame that is not a key frame and is masked off the size:
          // 0x80000400 is a delta frame of 1024 bytes.
          if (video) {
            addVideo(at, size & 0x7FFFFFFFu, (size & 0x80000000u) != 0);
          } else {
            addAudio(at, size & 0x7FFFFFFFu);
          }
        }
      }
    }
    countAudioBlocks();
  }

  void readIdx1(const RiffFile::Chunk& idx1)
  {
    const std::uint64_t entries = idx1.size / 16;
    const std::uint64_t frames = std::uint64_t(std::max(target_.videoFrameCount, 0));
    reserve(frames, entries > frames ? entries - frames : 0);
    std::vector<std::uint8_t> piece;
    bool relative = false;
    for (std::uint64_t first = 0; first < entries; first += kIndexPiece / 16) {
      const std::uint64_t count = std::min<std::uint64_t>(entries - first, kIndexPiece / 16);
      piece.resize(std::size_t(count * 16));
      riff_.read(idx1.start + first * 16, piece.data(), std::uint32_t(piece.size()));
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* e = piece.data() + i * 16;
        const std::uint32_t id = u32(e);
        const std::uint32_t flags = u32(e + 4);
        const std::uint32_t offset = u32(e + 8);
        const std::uint32_t size = u32(e + 12);
        // Offsets in idx1 count either from the file start or from the list type code, four bytes
        // before movi_.start, and the first entry decides for the whole index. With movi_.start at
        // 2048, the first chunk's data is at 2056 either way: relative offset 4 gives 2048 + 4 +
        // 4, absolute offset 2048 gives 2048 + 8.
        if (first == 0 && i == 0) {
          relative = offset < movi_.start;
        }
        const std::uint64_t at = relative ? movi_.start + 4 + std::uint64_t(offset) : std::uint64_t(offset) + 8;
        const std::uint16_t stream = streamOf(id);
        if (target_.hasVideo() && stream == videoStream_) {
          addVideo(at, size, (flags & 0x10u) == 0);
        } else if (target_.hasAudio() && stream == audioStream_) {
          addAudio(at, size);
        }
      }
    }
    countAudioBlocks();
  }

  // Used when there is no index: walks the chunks of movi in file order. No key frame flags exist
  // here, so "db" chunks count as key frames and "dc" chunks as deltas, which makes readVideo walk
  // back for the latter, to frame 0 if need be.
  void scanMovi()
  {
    const std::uint64_t frames = std::uint64_t(std::max(target_.videoFrameCount, 0));
    reserve(frames, frames);
    const std::uint64_t end = std::min(movi_.end(), riff_.fileSize());
    std::uint64_t p = movi_.start;
    while (p < end && end - p >= 8) {
      std::uint8_t h[8];
      riff_.read(p, h, 8);
      const std::uint32_t code = u32(h);
      const std::uint32_t declared = u32(h + 4);
      const std::uint32_t size = std::uint32_t(std::min<std::uint64_t>(declared, end - p - 8));
      const bool video = target_.hasVideo() && videoNumber_ >= 0;
      const bool audio = target_.hasAudio() && audioNumber_ >= 0;
      // A frame chunk that runs past the end of "movi" or of the file is no frame.
      const bool whole = declared == size;
      if (video && equalFourCC(code, streamCode(videoNumber_, 'd', 'b'))) {
        if (whole) {
          addVideo(p + 8, size, false);
        }
      } else if (video && equalFourCC(code, streamCode(videoNumber_, 'd', 'c'))) {
        if (whole) {
          addVideo(p + 8, size, true);
        }
      } else if (audio && equalFourCC(code, streamCode(audioNumber_, 'w', 'b'))) {
        addAudio(p + 8, size);
      }
      // Advances by the declared size, not the clamped one, plus a pad byte after odd sizes: 5
      // bytes of data move p by 14. A chunk that claims more than is left thereby ends the loop.
      p += 8 + std::uint64_t(declared) + (declared & 1u);
    }
    countAudioBlocks();
  }

  AviFileInput& target_;
  RiffFile riff_;
  RiffFile::Chunk riffRange_, hdrl_, strl_, movi_;
  bool odml_ = false;
  std::vector<std::uint64_t> indexOffsets_;
  std::uint16_t videoStream_ = 0xFFFF;
  std::uint16_t audioStream_ = 0xFFFF;
  int videoNumber_ = -1;
  int audioNumber_ = -1;
  std::uint64_t expectedVideo_ = 0;
  std::uint64_t expectedAudio_ = 0;
  std::uint64_t audioSum_ = 0;
};

bool AviFileInput::equalFourCC(std::uint32_t a, std::uint32_t b)
{
  // Both codes are folded to one form before comparing: ASCII letters to upper case, then the two
  // DIB spellings to 0. The order matters, as "dib " must become "DIB " before it can match.
  auto normal = [](std::uint32_t code) {
    std::uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint32_t c = (code >> (8 * i)) & 0xFF;
      if (c >= 'a' && c <= 'z') {
        c -= 'a' - 'A';
      }
      out |= c << (8 * i);
    }
    if (out == makeFourCC('D', 'I', 'B', ' ') || out == makeFourCC(0, 'D', 'I', 'B')) {
      return 0u;
    }
    return out;
  };
  return normal(a) == normal(b);
}

bool AviFileInput::open(const std::wstring& fileName)
{
  try {
    file_.open(fileName, System::File::Read);
    FileParse parse(*this, file_);
    parse.open();
    // The setups use the formats and indexes the parse stored, so they come after it. Both results
    // are taken before they are combined, since one stream may fail while the other stays usable;
    // the failed one loses its flag. A standard exception from either setup fails the whole open.
    const bool video = setupVideo();
    const bool audio = setupAudio();
    if (!video) {
      flags &= ~kVideo;
    }
    if (!audio) {
      flags &= ~kAudio;
    }
    return video || audio;
  } catch (const std::exception& e) {
    InputPlugin::noteOpenFailure(e); // logged by the exception builder
    return false;
  }
}

} // namespace Plugin
