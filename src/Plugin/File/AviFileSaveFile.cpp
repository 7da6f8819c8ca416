/*
 * Writes an export in one forward pass. save settles the formats, writeHeader lays down headers
 * with empty counts and JUNK placeholders, writeFrame appends a video and an audio chunk per
 * frame, and finishRiffChunk adds the indexes and fills in the counts. position_ is the append
 * position shared by the helpers; rewrite patches earlier bytes without moving it. chunks_ lists
 * the current piece's chunks and feeds both kinds of index, so it must match what was written.
 * When a piece has grown too long, changeRiffChunk finishes it and opens the next.
 */
#include "Plugin/File/AviFileSaveFile.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>

#include "Media/Image/SharedDibBuffer.h"
#include "Plugin/File/AviFileSave.h"
#include "System/Exception.h"
#include "System/FilePieces.h"

namespace Plugin {

// These structures go to the file byte for byte, so a changed size would shift what follows.
// SuperIndex is a 24-byte header plus 100 entries of 16 bytes, 1,624 in all.
static_assert(sizeof(AviFileSaveFile::MainHeader) == 56);
static_assert(sizeof(AviFileSaveFile::StreamHeader) == 64);
static_assert(sizeof(AviFileSaveFile::WaveFormat) == 18);
static_assert(sizeof(AviFileSaveFile::SuperIndex) == 1624);
static_assert(sizeof(AviFileSaveFile::OdmlList) == 260);

namespace {

// Puts the first letter in the lowest byte, so a little-endian write stores the letters in reading
// order: "00db" gives 0x62643030.
constexpr std::uint32_t fcc(const char (&c)[5])
{
  return std::uint32_t(std::uint8_t(c[0])) | std::uint32_t(std::uint8_t(c[1])) << 8 |
         std::uint32_t(std::uint8_t(c[2])) << 16 | std::uint32_t(std::uint8_t(c[3])) << 24;
}

constexpr std::uint32_t kChunkVideo = fcc("00db");
constexpr std::uint32_t kChunkAudio = fcc("01wb");
constexpr std::uint32_t kIndexHeader = 8 + 24; // "ix##" size and its header

const std::uint8_t kZeros[2048] = {};

#pragma pack(push, 1)
// Needs the packing: baseOffset lies at byte 12, where natural alignment could move it to 16.
struct StandardIndexHeader {
  std::uint16_t longsPerEntry;
  std::uint8_t subType, type;
  std::uint32_t entriesInUse, chunkId;
  std::uint64_t baseOffset;
  std::uint32_t reserved;
};
struct StandardIndexEntry {
  std::uint32_t offset, size;
};
struct OldIndexEntry {
  std::uint32_t chunkId, flags, offset, size;
};
#pragma pack(pop)
static_assert(sizeof(StandardIndexHeader) == 24);

// The space a chunk takes with its header and the pad byte that keeps chunks on even positions: 5
// bytes of data take 8 + 5 + 1 = 14.
std::uint64_t chunkBytes(std::uint64_t size) { return 8 + size + (size & 1); }

} // namespace

AviFileSaveFile::AviFileSaveFile(std::wstring outputPath, bool notifyFlag, const OutputScene& scene,
                                 OutputReadAhead& readAhead, const AviFileSave& writer)
    : OutputFile(std::move(outputPath), notifyFlag, scene, readAhead), writer_(writer)
{}

AviFileSaveFile::~AviFileSaveFile() = default;

void AviFileSaveFile::writeBytes(const void* data, std::uint32_t size)
{
  file_.write(data, size);
  position_ += size;
}

// Opens a list with size 0. The type is written after the mark is taken, because a list's size
// includes its type.
AviFileSaveFile::Mark AviFileSaveFile::beginList(std::uint32_t code, std::uint32_t type)
{
  const std::uint32_t head[3] = {code, 0, type};
  writeBytes(head, 8);
  Mark mark{position_};
  writeBytes(&head[2], 4);
  return mark;
}

AviFileSaveFile::Mark AviFileSaveFile::beginChunk(std::uint32_t code)
{
  const std::uint32_t head[2] = {code, 0};
  writeBytes(head, 8);
  return Mark{position_};
}

// The size is all that was written since the mark, and its field is the 4 bytes before the mark.
// No pad byte is added, so the contents must have an even length.
void AviFileSaveFile::end(const Mark& mark)
{
  const std::uint32_t size = std::uint32_t(position_ - mark.position);
  rewrite(&size, 4, mark.position - 4);
}

// The header holds the size without the pad byte. Size 0 writes the header alone, as for "idx1" in
// an export without frames.
void AviFileSaveFile::writeChunk(std::uint32_t code, const void* data, std::uint32_t size)
{
  const std::uint32_t head[2] = {code, size};
  writeBytes(head, 8);
  if (size)
    writeBytes(data, size);
  if (size & 1)
    writeBytes(kZeros, 1);
}

std::uint64_t AviFileSaveFile::writeJunk(std::uint32_t size)
{
  const std::uint32_t head[2] = {fcc("JUNK"), size};
  writeBytes(head, 8);
  const std::uint64_t dataPosition = position_;
  for (std::uint32_t left = size; left > 0;) {
    const std::uint32_t n = std::min<std::uint32_t>(left, sizeof kZeros);
    writeBytes(kZeros, n);
    left -= n;
  }
  return dataPosition;
}

// The code stands 8 bytes before the data, ahead of the size. The size stays, so the new chunk
// must fill the placeholder exactly.
void AviFileSaveFile::rename(std::uint64_t dataPosition, std::uint32_t code) { rewrite(&code, 4, dataPosition - 8); }

// Returns to the append position afterwards, so it may be called between two appends.
void AviFileSaveFile::rewrite(const void* image, std::uint32_t size, std::uint64_t position)
{
  file_.seek(std::int64_t(position));
  file_.write(image, size);
  file_.seek(std::int64_t(position_));
}

// At position 4,100 the remainder of 4,120 is 24, so 2,024 bytes follow the JUNK header and the
// first chunk lands on 6,144. A remainder of 0 takes a full 2,048.
void AviFileSaveFile::writeAlignment()
{
  // The JUNK header (8) and the LIST "movi" header (12) come before the first chunk.
  writeJunk(std::uint32_t(2048 - (position_ + 20) % 2048));
}

// Writes everything up to the first chunk. Frame counts, lengths and buffer sizes are still 0; the
// positions of the structures are kept so that finishRiffChunk can write them again whole.
void AviFileSaveFile::writeHeader()
{
  const OutputScene& scene = getScene();
  const std::uint16_t blockAlign = std::uint16_t(audioChannels_ * audioBits_ / 8);
  riff_ = beginList(fcc("RIFF"), fcc("AVI "));
  hdrl_ = beginList(fcc("LIST"), fcc("hdrl"));

  // 64-bit arithmetic: scale x 1,000,000 passes 32 bits for any scale above 2,147.
  avih_.microSecPerFrame =
      scene.rate > 0 ? std::uint32_t(std::uint64_t(std::uint32_t(scene.scale)) * 1000000u / std::uint32_t(scene.rate))
                     : 0;
  avih_.flags = 0x810; // has an index, trust the chunk types
  avih_.streams = 2;
  avih_.width = std::uint32_t(scene.width);
  avih_.height = std::uint32_t(scene.height);
  writeBytes("avih", 4);
  const std::uint32_t avihSize = sizeof avih_;
  writeBytes(&avihSize, 4);
  avihPosition_ = position_;
  writeBytes(&avih_, sizeof avih_);

  // Video stream.
  Media::BitmapInfoHeader bih = Media::ImageBuffer(videoFormat_).getBitmapInfoHeader();
  bih.biWidth = scene.width;
  bih.biHeight = scene.height;
  // Rows are rounded up to 4 bytes: 1,279 pixels of 24 bits are 3,837 bytes and take 3,840.
  bih.biSizeImage = ((std::uint32_t(scene.width) * (bih.biBitCount / 8) + 3) & ~3u) * std::uint32_t(scene.height);
  strl_ = beginList(fcc("LIST"), fcc("strl"));
  videoStrh_.type = fcc("vids");
  videoStrh_.handler = bih.biCompression;
  videoStrh_.scale = std::uint32_t(scene.scale);
  videoStrh_.rate = std::uint32_t(scene.rate);
  videoStrh_.frame[2] = scene.width;
  videoStrh_.frame[3] = scene.height;
  writeBytes("strh", 4);
  const std::uint32_t strhSize = sizeof videoStrh_;
  writeBytes(&strhSize, 4);
  videoStrhPosition_ = position_;
  writeBytes(&videoStrh_, sizeof videoStrh_);
  writeChunk(fcc("strf"), &bih, sizeof bih);
  videoIndex_.longsPerEntry = 4;
  videoIndex_.chunkId = kChunkVideo;
  // Room for the super index. It stays JUNK, which readers skip, unless a second piece begins.
  videoIndexPosition_ = writeJunk(sizeof videoIndex_);
  end(strl_);

  // Audio stream.
  strl_ = beginList(fcc("LIST"), fcc("strl"));
  audioStrh_.type = fcc("auds");
  audioStrh_.handler = std::uint32_t(audioTag_);
  // Rate divided by scale is the sample rate, so the stream's length counts samples: 16-bit stereo
  // at 48,000 Hz gives 192,000 / 4.
  audioStrh_.scale = blockAlign;
  audioStrh_.rate = std::uint32_t(blockAlign) * std::uint32_t(scene.audioRate);
  audioStrh_.sampleSize = blockAlign;
  writeBytes("strh", 4);
  writeBytes(&strhSize, 4);
  audioStrhPosition_ = position_;
  writeBytes(&audioStrh_, sizeof audioStrh_);
  const WaveFormat wave{std::uint16_t(audioTag_),
                        audioChannels_,
                        std::uint32_t(scene.audioRate),
                        std::uint32_t(blockAlign) * std::uint32_t(scene.audioRate),
                        blockAlign,
                        audioBits_,
                        0};
  writeChunk(fcc("strf"), &wave, sizeof wave);
  audioIndex_.longsPerEntry = 4;
  audioIndex_.chunkId = kChunkAudio;
  audioIndexPosition_ = writeJunk(sizeof audioIndex_);
  end(strl_);

  odml_.listType = fcc("odml");
  odml_.chunkId = fcc("dmlh");
  // The frame total (4) and the reserved bytes (244). With the list type and the chunk header (12)
  // this makes the 260 bytes of the placeholder.
  odml_.chunkSize = 248;
  odmlPosition_ = writeJunk(sizeof odml_);
  end(hdrl_);

  writeAlignment();
  // The first piece is measured from the start of the file, headers included.
  pieceStart_ = 0;
  movi_ = beginList(fcc("LIST"), fcc("movi"));
}

// Counts 32 bytes per standard index and 8 per entry, and in the first piece "idx1" with 16 per
// entry. After 10 frames, finishBytes(1, 1) sees 22 entries: 64 + 176 + 8 + 352 = 600. Standard
// indexes count even while openDml_ is false, since a later frame may call for them.
std::uint64_t AviFileSaveFile::finishBytes(std::uint64_t videoChunks, std::uint64_t audioChunks) const
{
  std::uint64_t video = videoChunks, audio = audioChunks;
  for (const ChunkEntry& c : chunks_)
    (c.stream == 0 ? video : audio) += 1;
  std::uint64_t bytes = 2 * kIndexHeader + 8 * (video + audio);
  if (piece_ == 0)
    bytes += 8 + 16 * (video + audio); // "idx1"
  return bytes;
}

// Waits for picture and sound before it touches the piece. A cancel thrown while waiting thus
// leaves chunks_, the counters and the file in step, and save can finish the file as usual.
void AviFileSaveFile::writeFrame(std::int32_t index)
{
  const std::int32_t frame = firstFrame + index;
  // The frame's audio renders while its video is awaited (the first frame's is not asked ahead).
  prefetchAudio(frame, audioTag_);
  // Where the source makes them, the frame comes as the bytes of its bitmap, written as they are.
  const auto image = requireVideo(frame, videoFormat_, true, true);
  const auto audio = requireAudio(frame, audioTag_);
  const std::uint32_t audioBytes = audio->samples * audio->blockAlign;

  const std::uint8_t* video = image->data();
  std::uint32_t videoBytes = image->getBitmapInfoHeader().biSizeImage;
  // Declared out here so that the lock lasts until the write: video may point into the shared
  // buffer.
  std::unique_lock<std::mutex> lock;
  if (!image->holdsBitmap()) {
    Media::SharedDibBuffer& buffer = Media::SharedDibBuffer::output();
    lock = std::unique_lock<std::mutex>(buffer.mutex);
    buffer.header = image->getBitmapInfoHeader();
    videoBytes = buffer.header.biSizeImage;
    buffer.buffer.allocMemory(videoBytes);
    // Rows whose pixels do not fill them end in padding that the conversion leaves as it was: 0,
    // not whatever the buffer held.
    if (std::uint64_t(buffer.header.biBitCount / 8) * image->width() * image->height() != videoBytes)
      std::memset(buffer.buffer.data, 0, videoBytes);
    image->convertTo(buffer.header, buffer.buffer.data);
    video = buffer.buffer.data;
  }

  // A piece that the chunks of its frames took past the threshold ends here, before the next
  // frame: no piece begins without a frame, so the last frame never opens an empty piece (which
  // would also count against the hundred pieces of a file).
  if (!chunks_.empty() && position_ - pieceStart_ > pieceThreshold)
    changeRiffChunk();
  // The 32-bit sizes and offsets of the piece must still hold with the frame and the indexes
  // that finish the piece.
  const std::uint64_t frameBytes = chunkBytes(videoBytes) + chunkBytes(audioBytes);
  if (position_ - pieceStart_ + frameBytes + finishBytes(1, 1) > 0xFFFFFFFFu)
    throw System::makeFormattedException("Plugin::AviFileSaveFile::writeFrame", "frame too large for an AVI piece.",
                                         L"frame = %d, size = %u", int(frame), videoBytes);

  // Entries hold the position of the chunk header, so they are made before position_ advances. A
  // video chunk of 101 bytes at 6,144 takes 110, which puts the audio chunk at 6,254.
  chunks_.push_back({position_, videoBytes, 0});
  largestVideo_ = std::max(largestVideo_, videoBytes);
  ++videoFrames_;
  chunks_.push_back({position_ + chunkBytes(videoBytes), audioBytes, 1});
  largestAudio_ = std::max(largestAudio_, audioBytes);
  audioSamples_ += audio->samples;

  // Both chunks in one write.
  const std::uint32_t videoHead[2] = {kChunkVideo, videoBytes}, audioHead[2] = {kChunkAudio, audioBytes};
  const System::FilePiece pieces[] = {{videoHead, 8},
                                      {video, videoBytes},
                                      {kZeros, videoBytes & 1},
                                      {audioHead, 8},
                                      {audio->data.data, audioBytes},
                                      {kZeros, audioBytes & 1}};
  System::writePieces(file_, pieces, std::size(pieces));
  // The pieces went to file_ without writeBytes, so the position is advanced here by the same
  // padded sum.
  position_ += frameBytes;
  // Each frame is written once: its bitmap's memory serves a frame being converted.
  releaseVideo(frame);
}

// The order matters: finishRiffChunk writes standard indexes only once openDml_ is set, and it
// still needs the old start values and chunks_, which are therefore replaced after it.
void AviFileSaveFile::changeRiffChunk()
{
  openDml_ = true;
  finishRiffChunk();
  ++piece_;
  pieceStart_ = position_;
  pieceVideoStart_ = videoFrames_;
  pieceAudioStart_ = audioSamples_;
  chunks_.clear();
  // Pieces 0 to 99 use up the 100 entries of a super index; piece 100 would write past them.
  if (piece_ >= kMaxPieces)
    throw System::makeException("Plugin::AviFileSaveFile::changeRiffChunk", "exceeded super index entry max.");
  riff_ = beginList(fcc("RIFF"), fcc("AVIX"));
  writeAlignment();
  movi_ = beginList(fcc("LIST"), fcc("movi"));
}

// Lists one stream's chunks of the current piece. Offsets point at chunk data and count from the
// first chunk header, 4 bytes past the mark of "movi", so the first video entry is 8. The 64-bit
// base lets a piece lie far into the file while its entries stay 32-bit.
void AviFileSaveFile::writeStandardIndex(std::uint16_t stream, std::uint32_t chunkId, std::uint32_t count)
{
  const StandardIndexHeader header{2, 0, 1, count, chunkId, movi_.position + 4, 0};
  const std::uint32_t code = fcc("ix00") + (std::uint32_t(stream) << 24); // "ix00", "ix01"
  const Mark mark = beginChunk(code);
  writeBytes(&header, sizeof header);
  std::vector<StandardIndexEntry> entries;
  entries.reserve(count);
  for (const ChunkEntry& c : chunks_)
    if (c.stream == stream)
      entries.push_back({std::uint32_t(c.position + 8 - header.baseOffset), c.size});
  if (!entries.empty())
    writeBytes(entries.data(), std::uint32_t(entries.size() * sizeof(StandardIndexEntry)));
  end(mark);
}

// Runs at each change of piece and once at the end. The order follows the nesting: standard
// indexes belong inside "movi", "idx1" after it but still inside the first RIFF, so each list is
// ended only when its contents are complete.
void AviFileSaveFile::finishRiffChunk()
{
  if (openDml_) {
    if (piece_ == 0) {
      rename(videoIndexPosition_, fcc("indx"));
      rename(audioIndexPosition_, fcc("indx"));
    }
    const std::uint32_t videoCount = videoFrames_ - pieceVideoStart_;
    const std::uint32_t audioCount = std::uint32_t(chunks_.size()) - videoCount;
    // The entry is made first because position_ is then where the standard index is about to
    // begin; rewrite leaves that position alone. The last value is a duration, in frames here and
    // in samples for audio.
    videoIndex_.entries[videoIndex_.entriesInUse++] = {position_, 24 + 8 * videoCount, videoCount};
    rewrite(&videoIndex_, sizeof videoIndex_, videoIndexPosition_);
    writeStandardIndex(0, kChunkVideo, videoCount);
    audioIndex_.entries[audioIndex_.entriesInUse++] = {position_, 24 + 8 * audioCount,
                                                       std::uint32_t(audioSamples_ - pieceAudioStart_)};
    rewrite(&audioIndex_, sizeof audioIndex_, audioIndexPosition_);
    writeStandardIndex(1, kChunkAudio, audioCount);
  }
  end(movi_);
  if (piece_ == 0) {
    std::vector<OldIndexEntry> entries;
    entries.reserve(chunks_.size());
    // These offsets, unlike those of the standard index, point at chunk headers and count from the
    // type word of "movi", so the first is 4. The flag 0x10 marks a key frame.
    for (const ChunkEntry& c : chunks_)
      entries.push_back(
          {c.stream == 0 ? kChunkVideo : kChunkAudio, 0x10, std::uint32_t(c.position - movi_.position), c.size});
    writeChunk(fcc("idx1"), entries.data(), std::uint32_t(entries.size() * sizeof(OldIndexEntry)));
  }
  end(riff_);

  if (piece_ == 0) {
    // Set while the first piece is finished, so it counts that piece alone; odml_ carries the
    // total of all pieces.
    avih_.totalFrames = videoFrames_;
    rewrite(&avih_, sizeof avih_, avihPosition_);
  }
  if (openDml_) {
    if (piece_ == 0)
      rename(odmlPosition_, fcc("LIST"));
    odml_.totalFrames = videoFrames_;
    rewrite(&odml_, sizeof odml_, odmlPosition_);
  }
  // The stream lengths cover the whole file so far and grow with each finished piece.
  videoStrh_.length = videoFrames_;
  videoStrh_.suggestedBufferSize = largestVideo_;
  rewrite(&videoStrh_, sizeof videoStrh_, videoStrhPosition_);
  audioStrh_.length = std::uint32_t(audioSamples_);
  audioStrh_.suggestedBufferSize = largestAudio_;
  rewrite(&audioStrh_, sizeof audioStrh_, audioStrhPosition_);
}

bool AviFileSaveFile::save()
{
  // The formats must be settled before writeHeader, which builds both stream headers from them.
  videoFormat_ = AviFileSave::videoFormatOf(writer_.VideoType);
  audioTag_ = AviFileSave::audioTagOf(writer_.AudioType);
  audioBits_ = audioTag_ == 3 ? 32 : 16;
  audioChannels_ = 2;

  // Rendering of the next frames overlaps the writing of this one.
  setVideoReadAhead(4);
  setAudioReadAhead(4);
  file_.open(path, System::File::Write);
  position_ = 0;
  writeHeader();
  try {
    for (std::int32_t i = 0; i < frameCount && !isCancelled(); ++i) {
      setProgress(std::uint32_t(i), std::uint32_t(frameCount));
      writeFrame(i);
    }
  } catch (const OutputCancelled&) {
    // The frame awaited was dropped by the cancel: the file ends with the frames before it.
  }
  // Also reached after a cancel, so the frames already written get their indexes and sizes.
  finishRiffChunk();
  file_.close();
  return true;
}

} // namespace Plugin
