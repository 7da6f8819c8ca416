/*
 * Serves the sound of a RIFF WAVE file in blocks of one second. open() must succeed first: it
 * parses the chunks, then either takes the stored samples as they are or sets up a decompressor,
 * and finally makes the public audio fields describe the output. readAudio() copies bytes straight
 * from the file in the first case and feeds the decompressor until a second is full in the other.
 * Blocks asked in order continue the decoder where it stopped, while a jump resets it and works
 * out a new place in the data.
 */
#include "Plugin/File/WaveFileReader.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Media/Audio/AudioBuffer.h"
#include "Media/Codec/RiffFile.h"
#include "Media/Image/SharedDibBuffer.h"
#include "System/Exception.h"
#include "System/Log.h"

namespace Plugin {

using Media::makeFourCC;

namespace {
constexpr const char* kParsePlace = "Plugin::WaveFileReader::WavFileInput::FileParse::open";
// Joins little-endian bytes one by one, so neither alignment nor the host's byte order matters: 44
// AC gives 0xAC44, which is 44100.
std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p)
{
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
} // namespace

WaveFileReader::WaveFileReader()
    : InputPlugin(L"Wave File Reader", makeInputFilter({L"WavFile (*.wav)", L"*.wav"}), L"", kAudio)
{}

std::shared_ptr<InputFile> WaveFileReader::open(const std::wstring& fileName, std::int32_t)
{
  auto file = std::make_shared<WavFileInput>();
  return file->open(fileName) ? file : nullptr;
}

// Fails in two ways, a throw for a missing chunk and false for unusable fields; open() turns both
// into false.
bool WaveFileReader::WavFileInput::parse(const std::wstring& fileName)
{
  file_.open(fileName, System::File::Read);
  Media::RiffFile riff(file_);
  Media::RiffFile::Chunk range, fmt, data;
  if (!riff.getRiffChunk(makeFourCC('W', 'A', 'V', 'E'), range)) {
    throw System::makeException(kParsePlace, "WAVE chunk not found.");
  }
  if (!riff.findChunk(makeFourCC('f', 'm', 't', ' '), fmt, range)) {
    throw System::makeException(kParsePlace, "fmt chunk not found.");
  }
  if (fmt.size > 65535) {
    System::Log::info(kParsePlace, "invalid wav fmt size.");
    return false;
  }
  if (fmt.size < 16) {
    return false; // not even the fixed fields
  }
  format_.resize(std::size_t(fmt.size));
  riff.read(fmt.start, format_.data(), std::uint32_t(fmt.size));
  // The search starts over, so a data chunk stored ahead of the format chunk is found too.
  range.rewind();
  if (!riff.findChunk(makeFourCC('d', 'a', 't', 'a'), data, range)) {
    throw System::makeException(kParsePlace, "data chunk not found.");
  }
  // The chunk search cut a data size that runs past the end of the file to what is there.
  dataOffset_ = data.start;
  dataSize_ = data.size;
  const std::uint8_t* f = format_.data();
  audioFormatTag = u16(f);
  audioChannels = u16(f + 2);
  audioSampleRate = std::int32_t(u32(f + 4));
  audioBits = u16(f + 14);
  blockAlign_ = u16(f + 12);
  bytesPerSecond_ = u32(f + 8);
  // Two channels of 16 bits make 4 bytes. The division rounds down, so one channel of 4 bits gives
  // 0, and a file that also stores no block size is then refused below.
  const std::uint32_t frameBytes = std::uint32_t(audioChannels) * std::uint32_t(audioBits) / 8u;
  if (blockAlign_ == 0) {
    blockAlign_ = frameBytes;
  }
  if (bytesPerSecond_ == 0) {
    // Multiplied in 64 bits and capped, as the product may not fit the 32-bit field.
    bytesPerSecond_ = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(frameBytes) * audioSampleRate, 0xFFFFFFFFu));
  }
  // Both sizes are divisors later on. A stored rate above the signed 32-bit range has turned
  // negative by now and is refused here as well.
  if (blockAlign_ == 0 || bytesPerSecond_ == 0 || audioSampleRate <= 0) {
    return false;
  }
  // When the byte rate is exactly blocks times rate, one block is one sample and the count is a
  // whole division. Otherwise it follows from the duration: 80000 bytes at 8000 a second and 16000
  // Hz are 10 seconds, or 160000 samples.
  if (std::uint64_t(bytesPerSecond_) == std::uint64_t(blockAlign_) * std::uint64_t(audioSampleRate)) {
    audioSampleCount = std::int64_t(dataSize_ / blockAlign_);
  } else {
    audioSampleCount = std::int64_t(double(dataSize_) / double(bytesPerSecond_) * double(audioSampleRate));
  }
  flags = kAudio;
  return true;
}

bool WaveFileReader::WavFileInput::open(const std::wstring& fileName)
{
  try {
    if (!parse(fileName) || audioSampleCount <= 0) {
      return false;
    }
    std::uint32_t tag = std::uint32_t(audioFormatTag);
    // The sub-format is read from offset 24, and the size test makes sure its 16 bytes are there.
    // Only PCM and float replace the tag; other sub-formats go to the decompressor.
    if (tag == 0xFFFE && format_.size() >= 40) {
      const std::uint32_t sub = Media::extensibleFormatTag(format_.data() + 24);
      if (sub == 1 || sub == 3) {
        tag = sub;
      }
    }
    if (tag == 1 || tag == 3) {
      if (!Media::setPcmOutput(output_, std::int32_t(tag), audioBits, audioChannels, audioSampleRate)) {
        InputPlugin::refuseOpen("Plugin::WaveFileReader::WavFileInput::open",
                                "no audio stream holds that much a second.");
        return false;
      }
    } else {
      if (!decompressor_.open(format_.data(), std::uint32_t(format_.size()))) {
        return false;
      }
      output_ = decompressor_.outputFormat;
      // One block decoded at once tells how many samples a block holds, for exact jumps.
      const auto align = std::uint32_t(std::max(decompressor_.sourceBlockAlign(), 0));
      if (align > 0 && dataSize_ >= align) {
        file_.readBlockAt(dataOffset_, decompressor_.reserveSource(align), align);
        decompressor_.commitSource(align);
        decompressor_.decode();
        // Drops the trial output, so that the first real read starts from a fresh decoder.
        decompressor_.reset();
      }
      // The samples of a block format follow from its blocks; its byte rate may be a guess of
      // the writer (ffmpeg's IMA ADPCM files give 16000).
      if (decompressor_.samplesPerBlock() > 0) {
        audioSampleCount = std::int64_t(dataSize_ / blockAlign_) * decompressor_.samplesPerBlock();
      }
    }
    const Media::WaveFormat& o = output_;
    if (!Media::isAcceptedOutput(o)) {
      return false;
    }
    // From here on the public fields describe what readAudio() delivers. blockAlign_ and
    // bytesPerSecond_ keep describing the stored data, which the seeking needs.
    audioFormatTag = o.formatTag;
    audioBits = o.bits;
    audioChannels = o.channels;
    audioSampleRate = o.sampleRate;
    return true;
  } catch (const std::exception& e) {
    InputPlugin::noteOpenFailure(e); // logged by the exception builder
    return false;
  }
}

std::shared_ptr<Media::AudioBlockBuffer> WaveFileReader::WavFileInput::readAudio(std::int32_t block)
{
  if (!hasAudio()) {
    return nullptr;
  }
  Media::SharedPcmBuffer& shared = Media::SharedPcmBuffer::input();
  // The buffer and its format fields are shared, so the lock is held until the returned block has
  // been built from them.
  std::lock_guard<std::mutex> lock(shared.mutex);
  const Media::WaveFormat& o = output_;
  shared.formatTag = o.formatTag;
  shared.sampleRate = o.sampleRate;
  shared.bits = o.bits;
  shared.channels = o.channels;
  const std::uint32_t need = std::uint32_t(o.blockAlign) * std::uint32_t(o.sampleRate);
  shared.buffer.allocMemory(need);
  // Whatever the file does not fill stays zero: the rest of a short last second, a block past the
  // end, or a negative block.
  std::memset(shared.buffer.data, 0, need);
  std::uint8_t* out = shared.buffer.data;
  if (block < 0) {
    return std::make_shared<Media::AudioBlockBuffer>(out, need, o.formatTag, o.bits, o.channels);
  }
  if (!decompressor_.isOpen()) {
    // One second of samples is one second of output bytes.
    const std::uint64_t position = std::uint64_t(need) * std::uint64_t(block);
    if (position < dataSize_) {
      const auto n = std::uint32_t(std::min<std::uint64_t>(need, dataSize_ - position));
      file_.readBlockAt(dataOffset_ + position, out, n);
    }
  } else {
    std::uint32_t written = 0;
    std::uint64_t source = 0;
    // lastBlock_ starts at -256, so no block from 0 up can pass for a continuation before one has
    // been decoded.
    if (block == lastBlock_ + 1) {
      source = nextSource_;
      // Output left over from the previous second comes first; without it the sound would have a
      // gap at the block border.
      written += decompressor_.take(out, need);
    } else {
      // Decoding starts on a block boundary: the block holding the first sample when the samples
      // of a block are known (its earlier samples are dropped), else the block at the byte rate.
      // Framed formats start at the byte rate, and their parser finds the next frame.
      std::uint64_t skip = 0;
      const std::int32_t perBlock = decompressor_.samplesPerBlock();
      if (perBlock > 0) {
        const std::uint64_t sample = std::uint64_t(block) * std::uint64_t(o.sampleRate);
        // With 505 samples a block at 22050 Hz, second 1 starts at sample 22050: k is 43, whose
        // block starts at sample 21715, and the 335 samples before the wanted one are skipped.
        const std::uint64_t k = sample / std::uint64_t(perBlock);
        source = k * blockAlign_;
        skip = (sample - k * std::uint64_t(perBlock)) * std::uint64_t(o.blockAlign);
      } else if (decompressor_.isFramed()) {
        source = std::uint64_t(bytesPerSecond_) * std::uint64_t(block);
      } else {
        // The division and multiplication round down to a block start: 16000 bytes with blocks of
        // 512 give 15872.
        source = std::uint64_t(bytesPerSecond_) * std::uint64_t(block) / blockAlign_ * blockAlign_;
      }
      decompressor_.reset();
      decompressor_.skipOutput(skip);
    }
    // Marks the decoder's position as unknown while it moves. If a read or decode throws, the next
    // call seeks afresh instead of continuing from a half-done second.
    lastBlock_ = -256;
    while (written < need) {
      const std::uint64_t end = std::min<std::uint64_t>(source + bytesPerSecond_, dataSize_);
      if (source >= end) {
        break;
      }
      // Each round feeds at most a second of source bytes, and no more than the decoder has room
      // for.
      const auto n = std::uint32_t(std::min<std::uint64_t>(end - source, decompressor_.room()));
      if (n == 0) {
        break;
      }
      std::uint8_t* to = decompressor_.reserveSource(n);
      file_.readBlockAt(dataOffset_ + source, to, n);
      decompressor_.commitSource(n);
      source += n;
      nextSource_ = source;
      // The argument is true once the last data byte has been handed over.
      decompressor_.decode(source >= dataSize_);
      written += decompressor_.take(out + written, need - written);
    }
    nextSource_ = source;
    lastBlock_ = block;
  }
  return std::make_shared<Media::AudioBlockBuffer>(out, need, o.formatTag, o.bits, o.channels);
}

} // namespace Plugin
