// Files with broken headers: every chunk size and every header field of small AVI, WAV, BMP and TGA
// files set to extreme values, and the files cut at every chunk boundary. Each open must give a
// file or an error quickly, and what opens must read without faults (the sweep is also run under
// AddressSanitizer).
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "Media/Audio/AudioBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "MediaTestSupport.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputService.h"
#include "TestSupport.h"

using namespace MediaTest;

namespace {
// Offsets of every chunk size field and of every 32-bit word of the header chunks, found by
// walking the RIFF lists.
void fieldsOf(const std::string& f, std::size_t begin, std::size_t end, std::set<std::size_t>& out)
{
  // Chunks whose contents are swept as well as their size. Codes are compared as four characters,
  // so "fmt " needs its trailing space.
  static const std::set<std::string> headers = {"avih", "strh", "strf", "indx", "fmt ", "dmlh", "idx1", "ix00", "ix01"};
  std::size_t p = begin;
  // Eight bytes must remain, four for the code and four for the size, before either is read.
  while (p + 8 <= end) {
    const std::string code = f.substr(p, 4);
    const std::uint32_t size = get32(f, p + 4);
    out.insert(p + 4);
    if (code == "RIFF" || code == "LIST") {
      // A list has a four-character type after its size. At the very end of the file substr gives
      // an empty string and does not throw.
      if (f.substr(p + 8, 4) == "movi") {
        // The first few chunks of the data, not all of it.
        for (std::size_t q = p + 12, n = 0; q + 8 <= std::min<std::size_t>(end, p + 8 + size) && n < 4; ++n) {
          out.insert(q + 4);
          // Steps over the eight header bytes, the data and the pad byte that follows an odd size:
          // a size of 5 moves on by 14.
          q += 8 + get32(f, q + 4) + (get32(f, q + 4) & 1);
        }
      } else {
        // The nested chunks start after the code, size and list type, twelve bytes in. The end is
        // clamped to that of the enclosing list, so a nested walk never leaves it.
        fieldsOf(f, p + 12, std::min<std::size_t>(end, p + 8 + std::size_t(size)), out);
      }
    } else if (headers.count(code)) {
      // At most the first 96 bytes are taken, in steps of two, so that 16-bit fields off a 32-bit
      // boundary are hit too. A 40-byte chunk gives 19 offsets.
      for (std::size_t q = p + 8; q + 4 <= std::min<std::size_t>(end, p + 8 + std::min<std::uint32_t>(size, 96));
           q += 2) {
        out.insert(q);
      }
    }
    // A chunk that claims more than is left ends the walk; its size field has already been
    // recorded.
    if (size > end - p) {
      return;
    }
    p += 8 + std::size_t(size) + (size & 1);
  }
}

// Runs the changed copies of a file through the input service and keeps the totals over all files.
// It holds references, so the services and the folder must outlive it.
struct Sweep {
  Services& services;
  const std::filesystem::path& dir;
  int opened = 0, refused = 0;
  double slowest = 0.0;

  void tryFile(const std::string& bytes, const std::string& extension, const std::string& what)
  {
    const auto path = dir / ("mutated." + extension);
    TestSupport::writeFile(path, bytes);
    const auto start = std::chrono::steady_clock::now();
    // Every changed copy is written to the same path, so the files opened from the one before are
    // closed ahead of the new open. The close counts towards the measured time.
    services.input().closeAllFiles();
    bool any = false;
    // Kind 1 is read as video and kind 2 as audio. The copy counts as opened when either of them
    // gives a file.
    for (int kind : {1, 2}) {
      auto file = services.input().getInputFile(wide(path), kind);
      if (!file) {
        continue;
      }
      any = true;
      try {
        if (kind == 1) {
          file->readVideo(0);
          // The frame count comes from the file under test, so the last and middle positions
          // follow whatever a changed header claims.
          file->readVideo(file->videoFrameCount - 1);
          file->readVideo(file->videoFrameCount / 2);
        } else {
          // Asking for 1, then 0, then 2 makes the reader go back and then skip ahead.
          file->readAudio(1);
          file->readAudio(0);
          file->readAudio(2);
        }
      } catch (const std::exception&) {
        // A read that fails reports; it must not fault or hang.
      }
    }
    ++(any ? opened : refused);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    slowest = std::max(slowest, seconds);
    // An EXPECT, so that one slow file is reported with its field and value and the sweep goes on.
    EXPECT_LT(seconds, 2.0) << what;
  }

  void run(const std::string& original, const std::string& extension, const std::string& name)
  {
    std::set<std::size_t> fields;
    if (original.compare(0, 4, "RIFF") == 0) {
      fieldsOf(original, 0, original.size(), fields);
    } else {
      // BMP and TGA have no chunks to walk, so every second offset in the first 64 bytes is used,
      // at most 31 of them.
      for (std::size_t q = 0; q + 4 <= std::min<std::size_t>(original.size(), 64); q += 2) {
        fields.insert(q);
      }
    }
    for (const std::size_t at : fields) {
      // The values sit at the edges of signed and unsigned 32-bit arithmetic. 0x7FFFFFF9 is still
      // positive when signed, but adding an eight-byte chunk header takes it past the signed
      // maximum.
      for (const std::uint32_t value : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFF9u, 0u, 1u}) {
        std::string bytes = original;
        set32(bytes, at, value);
        tryFile(bytes, extension, name + " field " + std::to_string(at) + " = " + std::to_string(value));
      }
    }
    std::set<std::size_t> cuts;
    // Cuts the file just before and just after each field. Neighbouring fields give the same
    // positions, which the set merges.
    for (const std::size_t at : fields) {
      cuts.insert(at);
      cuts.insert(at + 4);
    }
    // Seven more cuts at the eighths of the file land in the data too: 100, 200 and so on up to
    // 700 for 800 bytes.
    for (std::size_t k = 1; k < 8; ++k) {
      cuts.insert(original.size() * k / 8);
    }
    for (const std::size_t at : cuts) {
      if (at < original.size()) {
        tryFile(original.substr(0, at), extension, name + " cut at " + std::to_string(at));
      }
    }
  }
};
} // namespace

TEST(MutatedHeaders, EveryOpenEndsQuicklyAndReadsSafely)
{
  const auto video =
      ffmpegFiles("-f lavfi -i testsrc=size=32x24:rate=30", {{"m-raw.avi", "-frames:v 3 -c:v rawvideo -pix_fmt bgr24"},
                                                             {"m-mjpeg.avi", "-frames:v 3 -c:v mjpeg"},
                                                             {"m-mpeg4.avi", "-frames:v 3 -c:v mpeg4 -g 2"},
                                                             {"m-huffyuv.avi", "-frames:v 3 -c:v huffyuv"},
                                                             {"m-ffv1.avi", "-frames:v 3 -c:v ffv1"},
                                                             {"m-utvideo.avi", "-frames:v 3 -c:v utvideo"}});
  const auto sound =
      ffmpegFiles("-f lavfi -i sine=sample_rate=8000:duration=1.5", {{"m-pcm.avi", "-c:a pcm_s16le"},
                                                                     {"m-ima.avi", "-c:a adpcm_ima_wav"},
                                                                     {"m-ima.wav", "-c:a adpcm_ima_wav"},
                                                                     {"m-ms.wav", "-c:a adpcm_ms"},
                                                                     {"m-mp3.wav", "-c:a libmp3lame -f wav"},
                                                                     {"m-pcm.wav", "-c:a pcm_s16le"}});
  Services services;
  // Thousands of small files: in memory where the system offers it, not on the disk.
  const std::filesystem::path memory = "/dev/shm";
  TestSupport::TempDir dir(std::filesystem::is_directory(memory) ? (memory / "tavrin2-sweep").string()
                                                                 : std::string("tavrin2-sweep"));
  Sweep sweep{services, dir.path()};
  for (const auto& file : video) {
    sweep.run(TestSupport::readFile(file), "avi", file.filename().string());
  }
  for (const auto& file : sound) {
    // The extension comes with its dot, which substr(1) drops: ".wav" becomes "wav".
    sweep.run(TestSupport::readFile(file), file.extension().string().substr(1), file.filename().string());
  }
  AviSpec pieces;
  for (int k = 0; k < 5; ++k) {
    pieces.frames.push_back(rawFrame(8, 4, 24, k, true));
  }
  pieces.index = AviSpec::OpenDml;
  // Five frames at two per piece need three pieces, the last holding one frame.
  pieces.framesPerPiece = 2;
  pieces.audioFormat = waveFormat(1, 1, 8000, 16);
  pieces.audioRate = 16000;
  // The audio fields agree with each other: 16000 / 2 is 8000 samples a second, and the 3000 +
  // 5000 bytes below at 2 bytes a sample make the length of 4000. Only the sweep's own change is
  // then wrong in a file.
  pieces.audioScale = 2;
  pieces.audioSampleSize = 2;
  pieces.audioLength = 4000;
  pieces.audioChunks = {std::string(3000, '\x10'), std::string(5000, '\x20')};
  sweep.run(buildAvi(pieces), "avi", "opendml");
  for (const char* still : {"old24.bmp", "bottomleft32.tga", "topleft32.tga"}) {
    const std::string bytes = TestSupport::readFile(TestSupport::fixture(std::string("images/") + still));
    sweep.run(bytes, std::filesystem::path(still).extension().string().substr(1), still);
  }
  // Both totals must be above zero: a sweep where everything opened, or nothing did, would have
  // exercised only one of the two outcomes.
  EXPECT_GT(sweep.opened, 0);
  EXPECT_GT(sweep.refused, 0);
  RecordProperty("opened", sweep.opened);
  RecordProperty("refused", sweep.refused);
}
