/*
 * Makes and decodes media files for tests. One half runs ffmpeg or other shell commands and keeps
 * the results on disk, so a file is built when it is missing and reused afterwards; the work
 * happens in a private directory and the finished file is renamed into place. The other half
 * builds WAV and AVI files byte by byte in strings, with sizes patched in once the content is laid
 * out. buildAvi uses findChunk to locate its own index chunks again. Services holds the input and
 * cache services while it lives.
 */
#include "MediaTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "Cache/CacheService.h"
#include "Plugin/InputService.h"
#include "TestSupport.h"

namespace MediaTest {

// Returns what the command wrote to standard output. A failure is recorded with ADD_FAILURE, which
// does not end the test, so the caller still gets whatever was read up to then.
std::string run(const std::string& command)
{
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run: " << command;
    return out;
  }
  char buffer[65536];
  std::size_t n;
  // Reading to the end before pclose keeps a command with much output from blocking on a full pipe
  // while pclose waits for it.
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    out.append(buffer, n);
  }
  const int rc = pclose(pipe);
  if (rc != 0) {
    ADD_FAILURE() << "command failed (" << rc << "): " << command;
  }
  return out;
}

namespace {
// Makes the path one shell word even with spaces in it. Nothing is escaped, so the path must not
// contain a single quote.
std::string quoted(const std::filesystem::path& p)
{
  std::string q = "'";
  q += p.string();
  q += '\'';
  return q;
}

// Puts a hash of the arguments before the extension, as in clip.avi to clip-0012ab34.avi, or at
// the end of a name without a dot. Changed arguments thus give a new name and an older file is not
// taken for the result.
std::string hashed(const std::string& name, const std::string& arguments)
{
  const std::size_t h = std::hash<std::string>{}(arguments);
  char tag[20];
  std::snprintf(tag, sizeof tag, "-%08x", unsigned(h & 0xFFFFFFFFu));
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name + tag : name.substr(0, dot) + tag + name.substr(dot);
}

// Runs ffmpeg with outputs named in a private folder, then moves them into place, so that test
// processes running at the same time never see half-written files.
void make(const std::string& arguments, const std::vector<std::pair<std::string, std::filesystem::path>>& outputs)
{
  const std::filesystem::path work = TestSupport::makeTempDir((folder() / "work").string());
  std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
  for (const auto& [outputArguments, target] : outputs) {
    command += " " + outputArguments + " " + quoted(work / target.filename());
  }
  run(command);
  for (const auto& [outputArguments, target] : outputs) {
    std::error_code ec;
    // The error code form keeps a missing output from throwing here; a failing command has already
    // been reported by run.
    std::filesystem::rename(work / target.filename(), target, ec);
  }
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
}
} // namespace

const std::filesystem::path& folder()
{
  static const std::filesystem::path path = [] {
    const std::filesystem::path p = TestSupport::programFolder().parent_path() / "test-media";
    std::filesystem::create_directories(p);
    return p;
  }();
  return path;
}

// Returns the paths in the order of the outputs. All missing files are made by a single ffmpeg
// run, so the shared input is processed once; files that exist are left as they are.
std::vector<std::filesystem::path> ffmpegFiles(const std::string& input, const std::vector<Output>& outputs)
{
  std::vector<std::filesystem::path> paths;
  std::vector<std::pair<std::string, std::filesystem::path>> missing;
  for (const Output& o : outputs) {
    paths.push_back(folder() / hashed(o.name, input + "|" + o.arguments));
    if (!std::filesystem::exists(paths.back())) {
      missing.emplace_back(o.arguments, paths.back());
    }
  }
  if (!missing.empty()) {
    make(input, missing);
  }
  return paths;
}

// The command must contain {} where the output path belongs; without it, replace throws
// std::out_of_range. Only the first {} is filled in. The name is hashed from the command before
// that, so the changing work folder does not affect it.
std::filesystem::path madeFile(const std::string& name, const std::string& command)
{
  const std::filesystem::path target = folder() / hashed(name, command);
  if (!std::filesystem::exists(target)) {
    const std::filesystem::path work = TestSupport::makeTempDir((folder() / "work").string());
    std::string line = command;
    const std::size_t at = line.find("{}");
    line.replace(at, 2, quoted(work / target.filename()));
    run(line);
    std::error_code ec;
    std::filesystem::rename(work / target.filename(), target, ec);
    std::filesystem::remove_all(work, ec);
  }
  return target;
}

std::filesystem::path ffmpegFile(const std::string& name, const std::string& arguments)
{
  return ffmpegFiles("", {{name, arguments}}).front();
}

// Returns the raw frames of the files in the order given. The decoded data is kept beside its
// source, as in clip.avi.bgr24.raw, and is found again by path and pixel format alone, so the
// content under a path must not change between calls.
std::vector<std::string> ffmpegVideo(const std::vector<Decode>& files)
{
  std::string inputs;
  std::vector<std::pair<std::string, std::filesystem::path>> missing;
  std::vector<std::filesystem::path> decoded;
  for (const auto& [file, pixelFormat] : files) {
    decoded.push_back(file.string() + "." + pixelFormat + ".raw");
    if (!std::filesystem::exists(decoded.back())) {
      // Counts just the inputs added to this command, as ffmpeg numbers them from 0: with the
      // first of three files already decoded, the second is input 0 and the third is input 1.
      const std::string index = std::to_string(missing.size());
      inputs += " -i " + quoted(file);
      missing.emplace_back("-map " + index + ":v -f rawvideo -pix_fmt " + pixelFormat, decoded.back());
    }
  }
  if (!missing.empty()) {
    make("-threads 1" + inputs, missing);
  }
  std::vector<std::string> frames;
  for (const auto& d : decoded) {
    frames.push_back(TestSupport::readFile(d));
  }
  return frames;
}

std::string ffmpegVideo(const std::filesystem::path& file, const std::string& pixelFormat)
{
  return ffmpegVideo(std::vector<Decode>{{file, pixelFormat}}).front();
}

std::string ffmpegAudio(const std::filesystem::path& file, int channels)
{
  const std::filesystem::path decoded = file.string() + ".s16-" + std::to_string(channels) + ".raw";
  if (!std::filesystem::exists(decoded)) {
    make("-i " + quoted(file), {{"-f s16le -ac " + std::to_string(channels), decoded}});
  }
  return TestSupport::readFile(decoded);
}

Services::Services()
{
  Plugin::InputService::acquire();
  Cache::CacheService::acquire();
}

Services::~Services()
{
  // Released in the reverse order of the constructor.
  Cache::CacheService::release();
  Plugin::InputService::release();
}

Cache::CacheService& Services::caches() { return Cache::CacheService::require(); }

Plugin::InputService& Services::input() { return Plugin::InputService::require(); }

std::wstring wide(const std::filesystem::path& path) { return path.wstring(); }

void put16(std::string& s, std::uint16_t v)
{
  s += char(v & 0xFF);
  s += char(v >> 8);
}
void put32(std::string& s, std::uint32_t v)
{
  for (int i = 0; i < 4; ++i) {
    s += char((v >> (8 * i)) & 0xFF);
  }
}
// Overwrites four bytes in place, low byte first; the string must already reach to at + 4.
void set32(std::string& s, std::size_t at, std::uint32_t v)
{
  for (int i = 0; i < 4; ++i) {
    s[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
  }
}
std::uint32_t get32(const std::string& s, std::size_t at)
{
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    // The step through uint8_t stops sign extension: where char is signed, a byte 0xFF would
    // otherwise set all the higher bits too.
    v |= std::uint32_t(std::uint8_t(s[at + std::size_t(i)])) << (8 * i);
  }
  return v;
}

namespace {
// Walks the chunk headers between begin and end and returns the position of the first match at or
// after from. A RIFF or LIST chunk matches by its own code or by the type behind its size. Lists
// that start before from are still entered, since a later match may lie inside them.
std::size_t findIn(const std::string& f, const std::string& code, std::size_t begin, std::size_t end, std::size_t from)
{
  std::size_t p = begin;
  while (p + 8 <= end) {
    const std::string c = f.substr(p, 4);
    const std::uint32_t size = get32(f, p + 4);
    const bool list = c == "RIFF" || c == "LIST";
    if (p >= from && (c == code || (list && f.substr(p + 8, 4) == code))) {
      return p;
    }
    if (list) {
      // The content begins 12 bytes in, after code, size and type. The end is clamped to the
      // parent's, so a list with too large a size cannot lead the search outside it.
      const std::size_t inner = findIn(f, code, p + 12, std::min<std::size_t>(end, p + 8 + size), from);
      if (inner != std::string::npos) {
        return inner;
      }
    }
    // Chunks start at even offsets: one with 3 data bytes takes 8 + 3 + 1 = 12.
    p += 8 + std::size_t(size) + (size & 1);
  }
  return std::string::npos;
}

void chunk(std::string& out, const char code[4], const std::string& data)
{
  out.append(code, 4);
  // The size leaves out the padding byte, which readers infer from an odd size.
  put32(out, std::uint32_t(data.size()));
  out += data;
  if (data.size() & 1) {
    out += '\0';
  }
}

std::string list(const char type[4], const std::string& body)
{
  std::string out = "LIST";
  // The list's size covers the four type bytes as well as the body.
  put32(out, std::uint32_t(body.size() + 4));
  out.append(type, 4);
  out += body;
  return out;
}

// Builds the 56-byte content of a strh chunk. Rate divided by scale gives the units per second, so
// 30000 and 1001 mean about 29.97 frames.
std::string streamHeader(const char type[4], std::uint32_t handler, std::uint32_t scale, std::uint32_t rate,
                         std::uint32_t length, std::uint32_t sampleSize, std::uint32_t w, std::uint32_t h)
{
  std::string s(type, 4);
  put32(s, handler);
  put32(s, 0);
  put32(s, 0);
  put32(s, 0);
  put32(s, scale);
  put32(s, rate);
  put32(s, 0);
  put32(s, length);
  put32(s, 0);
  put32(s, 0xFFFFFFFFu);
  put32(s, sampleSize);
  put16(s, 0);
  put16(s, 0);
  put16(s, std::uint16_t(w));
  put16(s, std::uint16_t(h));
  return s;
}
} // namespace

// Returns the position of the chunk's header, not of its data. Passing the last hit plus one as
// from finds the next one.
std::size_t findChunk(const std::string& file, const char code[4], std::size_t from)
{
  return findIn(file, std::string(code, 4), 0, file.size(), from);
}

// A block alignment or byte rate of 0 is derived from the other values: 2 channels of 16 bits at
// 44100 Hz give 4 and 176400. Other values are written as given, even if they do not fit together.
std::string waveFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                       std::uint16_t blockAlign, std::uint32_t bytesPerSecond, const std::string& extra)
{
  if (blockAlign == 0) {
    blockAlign = std::uint16_t(channels * bits / 8);
  }
  if (bytesPerSecond == 0) {
    bytesPerSecond = blockAlign * rate;
  }
  std::string s;
  put16(s, tag);
  put16(s, channels);
  put32(s, rate);
  put32(s, bytesPerSecond);
  put16(s, blockAlign);
  put16(s, bits);
  put16(s, std::uint16_t(extra.size()));
  s += extra;
  return s;
}

// The between text goes in unchanged, so it must consist of whole, padded chunks.
std::string buildWav(const std::string& format, const std::string& data, const std::string& between, bool formatLast)
{
  std::string fmt, body;
  chunk(fmt, "fmt ", format);
  chunk(body, "data", data);
  std::string file = "RIFF____WAVE";
  file += formatLast ? body + between + fmt : fmt + between + body;
  // The RIFF size does not count its own code and size field, hence the 8.
  set32(file, 4, std::uint32_t(file.size() - 8));
  return file;
}

std::string pcm16(std::uint32_t samples, int channels, std::int16_t (*value)(std::uint32_t sample, int channel))
{
  std::string s;
  s.reserve(std::size_t(samples) * std::size_t(channels) * 2);
  for (std::uint32_t i = 0; i < samples; ++i) {
    for (int c = 0; c < channels; ++c) {
      put16(s, std::uint16_t(value(i, c)));
    }
  }
  return s;
}

// Makes a test picture whose first byte follows x, the second y and the third the frame number, so
// shifted, flipped or swapped frames can be told apart. Pixels need at least 24 bits, as three
// bytes are written for each.
std::string rawFrame(std::uint32_t width, std::uint32_t height, std::uint32_t bits, int frame, bool topDown)
{
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
  const std::uint32_t row = (width * bits / 8 + 3) & ~3u;
  std::string s(std::size_t(row) * height, '\0');
  for (std::uint32_t y = 0; y < height; ++y) {
    // Bottom-up storage puts the top line last: with height 4, y = 0 goes to row 3.
    const std::uint32_t stored = topDown ? y : height - 1 - y;
    for (std::uint32_t x = 0; x < width; ++x) {
      char* p = &s[std::size_t(stored) * row + x * (bits / 8)];
      p[0] = char(x * 16 + std::uint32_t(frame));
      p[1] = char(y * 32);
      p[2] = char(200 - frame);
      if (bits == 32) {
        p[3] = char(255 - x);
      }
    }
  }
  return s;
}

// Lays out the headers first, then one RIFF piece after another with its frames, sound and index.
// Positions known only later are written over placeholders of the same size, so nothing already
// placed moves.
std::string buildAvi(const AviSpec& spec)
{
  const bool audio = !spec.audioFormat.empty();
  const bool odml = spec.index == AviSpec::OpenDml;
  const std::size_t frames = spec.frames.size();
  const std::size_t perPiece = odml && spec.framesPerPiece > 0 ? std::size_t(spec.framesPerPiece) : frames;
  // Rounds up: 10 frames at 4 per piece make 3 pieces. No frames still give one piece, which also
  // avoids dividing by a perPiece of 0.
  const std::size_t pieces = frames == 0 ? 1 : (frames + perPiece - 1) / perPiece;
  // Frames beyond the end of keyFrames count as key frames, so an empty list makes them all key
  // frames.
  auto isKey = [&](std::size_t i) { return i >= spec.keyFrames.size() || spec.keyFrames[i]; };

  // Super indexes: fixed size, patched once the pieces are laid out.
  auto superIndex = [&](const char id[4]) {
    std::string s;
    put16(s, 4);
    s += '\0';
    s += '\0';
    put32(s, std::uint32_t(pieces));
    s.append(id, 4);
    s.append(12, '\0');
    // Room for 16 bytes per piece behind a 24-byte head; patch fills it in at the end.
    s.append(16 * pieces, '\0');
    return s;
  };

  std::string bih;
  put32(bih, 40);
  put32(bih, spec.width);
  // A negative height marks a picture stored from the top line down.
  put32(bih, spec.topDown ? std::uint32_t(-std::int32_t(spec.height)) : spec.height);
  put16(bih, 1);
  put16(bih, std::uint16_t(spec.bits));
  put32(bih, spec.compression);
  put32(bih, 0);
  bih.append(16, '\0');

  // headerFrames replaces the count in the stream header alone; avih and dmlh still get the real
  // number, so the two can be made to disagree.
  const std::uint32_t length = spec.headerFrames ? spec.headerFrames : std::uint32_t(frames);
  std::string strl;
  chunk(strl, "strh", streamHeader("vids", spec.handler, spec.scale, spec.rate, length, 0, spec.width, spec.height));
  chunk(strl, "strf", bih);
  if (odml) {
    chunk(strl, "indx", superIndex("00dc"));
  }
  std::string hdrlBody;
  std::string avih;
  // Microseconds per frame: scale 1 and rate 25 give 40000.
  put32(avih, 1000000 * spec.scale / spec.rate);
  put32(avih, 0);
  put32(avih, 0);
  put32(avih, spec.index == AviSpec::RelativeIdx1 || spec.index == AviSpec::AbsoluteIdx1 ? 0x10 : 0);
  put32(avih, std::uint32_t(frames));
  put32(avih, 0);
  put32(avih, audio ? 2 : 1);
  put32(avih, 0);
  put32(avih, spec.width);
  put32(avih, spec.height);
  avih.append(16, '\0');
  chunk(hdrlBody, "avih", avih);
  hdrlBody += list("strl", strl);
  if (audio) {
    std::string astrl;
    chunk(astrl, "strh",
          streamHeader("auds", 0, spec.audioScale, spec.audioRate, spec.audioLength, spec.audioSampleSize, 0, 0));
    chunk(astrl, "strf", spec.audioFormat);
    if (odml) {
      chunk(astrl, "indx", superIndex("01wb"));
    }
    hdrlBody += list("strl", astrl);
  }
  if (odml) {
    std::string dmlh;
    put32(dmlh, std::uint32_t(frames));
    dmlh.append(244, '\0');
    std::string body;
    chunk(body, "dmlh", dmlh);
    hdrlBody += list("odml", body);
  }

  struct Entry {
    std::string id;
    std::size_t header; // absolute position of the chunk header
    std::uint32_t size;
    bool key;
  };
  std::string file;
  std::vector<Entry> all;
  std::vector<std::size_t> videoIx, audioIx; // positions of the standard index chunks
  std::vector<std::uint32_t> videoIxSize, audioIxSize;
  std::size_t moviFourcc = 0;
  std::size_t audioNext = 0;
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    const std::size_t riffAt = file.size();
    file += piece == 0 ? "RIFF____AVI " : "RIFF____AVIX";
    if (piece == 0) {
      file += list("hdrl", hdrlBody);
    }
    const std::size_t moviAt = file.size();
    file += "LIST____movi";
    if (piece == 0) {
      moviFourcc = moviAt + 8;
    }
    std::vector<Entry> video, sound;
    const std::size_t last = std::min(frames, (piece + 1) * perPiece);
    for (std::size_t i = piece * perPiece; i < last; ++i) {
      video.push_back({"00dc", file.size(), std::uint32_t(spec.frames[i].size()), isKey(i)});
      chunk(file, "00dc", spec.frames[i]);
      // One sound chunk follows each frame while there are any left.
      if (audio && audioNext < spec.audioChunks.size()) {
        sound.push_back({"01wb", file.size(), std::uint32_t(spec.audioChunks[audioNext].size()), true});
        chunk(file, "01wb", spec.audioChunks[audioNext++]);
      }
    }
    // Sound left over after the last frame goes into the last piece, so no chunk is dropped.
    if (piece + 1 == pieces) {
      while (audio && audioNext < spec.audioChunks.size()) {
        sound.push_back({"01wb", file.size(), std::uint32_t(spec.audioChunks[audioNext].size()), true});
        chunk(file, "01wb", spec.audioChunks[audioNext++]);
      }
    }
    if (odml) {
      auto standard = [&](const char id[4], const std::vector<Entry>& entries, std::vector<std::size_t>& at,
                          std::vector<std::uint32_t>& sizes) {
        const std::uint64_t base = moviAt;
        std::string s;
        put16(s, 2);
        s += '\0';
        s += '\x01';
        put32(s, std::uint32_t(entries.size()));
        s.append(id, 4);
        put32(s, std::uint32_t(base));
        put32(s, std::uint32_t(base >> 32));
        put32(s, 0);
        for (const Entry& e : entries) {
          // Offsets count from the start of the movi list and point at the data, past the 8-byte
          // header: a header at 1012 with base 1000 is stored as 20.
          put32(s, std::uint32_t(e.header + 8 - base));
          // The top bit of the size marks a frame that is not a key frame.
          put32(s, e.size | (e.key ? 0u : 0x80000000u));
        }
        at.push_back(file.size());
        // The super index wants the whole chunk, so the 8 header bytes are added.
        sizes.push_back(std::uint32_t(s.size() + 8));
        chunk(file, id[1] == '0' ? "ix00" : "ix01", s);
      };
      standard("00dc", video, videoIx, videoIxSize);
      if (audio) {
        standard("01wb", sound, audioIx, audioIxSize);
      }
    }
    // Set after the standard indexes are written, because they lie inside the movi list and count
    // towards its size.
    set32(file, moviAt + 4, std::uint32_t(file.size() - moviAt - 8));
    for (auto& e : video) {
      all.push_back(e);
    }
    for (auto& e : sound) {
      all.push_back(e);
    }
    if (piece == 0 && (spec.index == AviSpec::RelativeIdx1 || spec.index == AviSpec::AbsoluteIdx1)) {
      // The video entries were added ahead of the sound, so sorting by position restores the
      // interleaved order of the file.
      std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.header < b.header; });
      std::string idx;
      for (const Entry& e : all) {
        idx += e.id;
        put32(idx, e.key ? 0x10 : 0);
        // Relative offsets count from the movi type code, which makes the first chunk 4; absolute
        // ones count from the start of the file.
        put32(idx, std::uint32_t(spec.index == AviSpec::RelativeIdx1 ? e.header - moviFourcc : e.header));
        put32(idx, e.size);
      }
      chunk(file, "idx1", idx);
    }
    set32(file, riffAt + 4, std::uint32_t(file.size() - riffAt - 8));
  }
  if (odml) {
    auto patch = [&](const char id[4], const std::vector<std::size_t>& at, const std::vector<std::uint32_t>& sizes) {
      std::size_t indx = findChunk(file, "indx");
      // The stream id lies 8 bytes into the data, after the entry size, two type bytes and the
      // entry count; it tells the video index from the sound index.
      while (indx != std::string::npos && file.substr(indx + 8 + 8, 4) != std::string(id, 4)) {
        indx = findChunk(file, "indx", indx + 1);
      }
      // There is one standard index per piece, so the entries exactly fill the space superIndex
      // reserved.
      for (std::size_t k = 0; k < at.size(); ++k) {
        const std::size_t e = indx + 8 + 24 + 16 * k;
        set32(file, e, std::uint32_t(at[k]));
        set32(file, e + 4, std::uint32_t(std::uint64_t(at[k]) >> 32));
        set32(file, e + 8, sizes[k]);
      }
    };
    patch("00dc", videoIx, videoIxSize);
    if (audio) {
      patch("01wb", audioIx, audioIxSize);
    }
  }
  return file;
}

} // namespace MediaTest
