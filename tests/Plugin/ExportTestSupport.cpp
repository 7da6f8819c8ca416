/*
 * Generates picture and sound that depend only on position and frame number, and reads exported
 * files back so that the two can be compared. ToneSource answers frame requests from its task
 * queues with makeFrame and makeAudio, while expectedAudio and rawFrame flatten the same material
 * into plain bytes. probe and decode both go through run and need ffprobe and ffmpeg on the search
 * path; walkRiff instead parses the chunk structure itself.
 */
#include "ExportTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "Media/Image/PixelFormat.h"
#include "TestSupport.h"

namespace ExportTest {

Plugin::OutputScene scene(std::int32_t width, std::int32_t height, std::int32_t last)
{
  Plugin::OutputScene s;
  s.width = width;
  s.height = height;
  // 30000/1001 is about 29.97 frames per second. At 48000 Hz that makes 1601.6 samples per frame,
  // so frames cannot all hold the same number of samples.
  s.rate = 30000;
  s.scale = 1001;
  s.audioRate = 48000;
  s.lastFrame = last;
  return s;
}

std::shared_ptr<Media::ImageBuffer> makeFrame(std::int32_t frame, std::uint32_t format, std::int32_t width,
                                              std::int32_t height, bool opaque)
{
  auto image = Media::createImageBuffer(format, std::uint32_t(width), std::uint32_t(height));
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = image->row(std::uint32_t(y));
    for (std::int32_t x = 0; x < width; ++x) {
      // Each value mixes position with frame number, so a shifted picture or a wrong frame shows.
      // The casts wrap at 256: x 200, y 50, frame 1 gives r = 261, stored as 5.
      const std::uint8_t b = std::uint8_t(3 * x + frame), g = std::uint8_t(5 * y + 7 * frame),
                         r = std::uint8_t(x + y + 11 * frame);
      switch (format) {
      case Media::FORMAT_B8G8R8A8_UNORM: {
        // Premultiplied: no colour above its alpha.
        const int a = opaque ? 255 : 128 + ((x + 2 * y + frame) & 127);
        std::uint8_t* p = row + 4 * x;
        p[0] = std::uint8_t(b * a / 255);
        p[1] = std::uint8_t(g * a / 255);
        p[2] = std::uint8_t(r * a / 255);
        p[3] = std::uint8_t(a);
        break;
      }
      case Media::FORMAT_YUY2:
        row[2 * x] = std::uint8_t(16 + x + 2 * y + frame);
        // Two pixels share one chroma pair: the even pixel carries U, which varies by row, and the
        // odd one V, which varies by frame.
        row[2 * x + 1] = (x & 1) ? std::uint8_t(128 + frame) : std::uint8_t(64 + y);
        break;
      default: { // 88
        std::uint8_t* p = row + 4 * x;
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 0;
      }
      }
    }
  }
  return image;
}

std::unique_ptr<Media::AudioBuffer> makeAudio(std::int32_t frame, const Plugin::OutputScene& s)
{
  // Both ends come from absolute frame positions, so one frame's end is the next one's first
  // sample and no rounding error builds up.
  const std::int64_t first = Plugin::frameToSample(frame, s);
  const std::int64_t end = Plugin::frameToSample(frame + 1, s);
  auto audio = std::make_unique<Media::AudioBuffer>(std::uint32_t(end - first), 2);
  for (std::int64_t n = first; n < end; ++n) {
    // The phase uses the absolute sample number, which keeps the 1000 Hz tone continuous across
    // frames. The channels differ in level and sign, so swapping them is noticed.
    const double v = std::sin(2.0 * M_PI * 1000.0 * double(n) / double(s.audioRate));
    audio->channel(0)[n - first] = float(0.5 * v);
    audio->channel(1)[n - first] = float(-0.25 * v);
  }
  return audio;
}

void ToneSource::requestVideo(std::int32_t frame, std::uint32_t format, bool straight, VideoStore store)
{
  // The task runs later and uses this object, so the source must outlive its queued work.
  video_.pushTask(3, [this, frame, format, store] {
    {
      // The lock covers the count alone. onVideo runs outside it and may therefore call
      // videoRequests without deadlocking.
      std::lock_guard<std::mutex> lock(mutex_);
      ++videoCounts_[frame];
    }
    if (onVideo)
      onVideo(frame);
    // A frame listed as missing is counted, but its store is never called, so the receiver sees a
    // picture that does not arrive.
    if (!missingVideo.count(frame))
      store(frame, makeFrame(frame, format, scene_.width, scene_.height, opaqueVideo.count(frame) != 0));
  });
}

void ToneSource::requestAudio(std::int32_t frame, AudioStore store)
{
  audio_.pushTask(3, [this, frame, store] { store(frame, *makeAudio(frame, scene_)); });
}

int ToneSource::videoRequests(std::int32_t frame) const
{
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = videoCounts_.find(frame);
  // Looking up with find leaves the map unchanged, so asking about an unrequested frame does not
  // raise distinctVideoRequests.
  return it == videoCounts_.end() ? 0 : it->second;
}

std::size_t ToneSource::distinctVideoRequests() const
{
  std::lock_guard<std::mutex> lock(mutex_);
  return videoCounts_.size();
}

std::vector<std::uint8_t> expectedAudio(const Plugin::OutputScene& s, std::int32_t first, std::int32_t count,
                                        std::int32_t formatTag)
{
  std::vector<std::uint8_t> bytes;
  for (std::int32_t f = first; f < first + count; ++f) {
    Media::RawAudioBuffer raw;
    raw.formatTag = formatTag;
    // Tag 1 means 16-bit samples, any other tag 32-bit ones; the block is two channels of that
    // size, 4 or 8 bytes.
    raw.bitsPerSample = formatTag == 1 ? 16 : 32;
    raw.blockAlign = formatTag == 1 ? 4 : 8;
    raw.channels = 2;
    makeAudio(f, s)->convertTo(raw);
    bytes.insert(bytes.end(), raw.data.data, raw.data.data + raw.data.size);
  }
  return bytes;
}

std::vector<std::uint8_t> rawFrame(const Media::ImageBuffer& image)
{
  std::vector<std::uint8_t> out;
  // Copies pixel by pixel so that row padding stays out. The default case also drops the unused
  // fourth byte, leaving three bytes per pixel.
  for (std::uint32_t y = 0; y < image.height(); ++y) {
    const std::uint8_t* row = image.row(y);
    for (std::uint32_t x = 0; x < image.width(); ++x) {
      switch (image.format()) {
      case Media::FORMAT_B8G8R8A8_UNORM:
        out.insert(out.end(), row + 4 * x, row + 4 * x + 4);
        break;
      case Media::FORMAT_YUY2:
        out.insert(out.end(), row + 2 * x, row + 2 * x + 2);
        break;
      default:
        out.insert(out.end(), row + 4 * x, row + 4 * x + 3);
      }
    }
  }
  return out;
}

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
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  const int status = pclose(pipe);
  // A non-zero exit fails the test but does not stop it; the caller still gets whatever was
  // printed.
  EXPECT_EQ(status, 0) << command;
  return out;
}

namespace {
std::string quote(const std::filesystem::path& p)
{
  std::string q = "'";
  q += p.string();
  q += "'";
  return q;
}
} // namespace

std::vector<Stream> probe(const std::filesystem::path& file)
{
  std::vector<Stream> streams;
  std::istringstream lines(run("ffprobe -v error -count_frames -show_streams " + quote(file)));
  for (std::string line; std::getline(lines, line);) {
    if (line == "[STREAM]")
      streams.emplace_back();
    // Splits at the first equals sign, so a value may contain more of them. Lines before the first
    // [STREAM] are dropped.
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos && !streams.empty())
      streams.back()[line.substr(0, eq)] = line.substr(eq + 1);
  }
  // Descending order puts "video" before "audio" whatever the file's order; the stable sort keeps
  // streams of one type in sequence.
  std::stable_sort(streams.begin(), streams.end(),
                   [](const Stream& a, const Stream& b) { return a.at("codec_type") > b.at("codec_type"); });
  return streams;
}

// An empty format skips that stream, and its byte vector comes back empty.
Decoded decode(const std::filesystem::path& file, const std::string& pixelFormat, const std::string& sampleFormat)
{
  const std::filesystem::path video = file.string() + ".video.raw", audio = file.string() + ".audio.raw";
  std::string command = "ffmpeg -v error -y -i " + quote(file);
  if (!pixelFormat.empty())
    command +=
        " -map 0:v:0 -sws_flags accurate_rnd+full_chroma_int -f rawvideo -pix_fmt " + pixelFormat + " " + quote(video);
  if (!sampleFormat.empty())
    command += " -map 0:a:0 -f " + sampleFormat + " -c:a pcm_" + sampleFormat + " " + quote(audio);
  run(command);
  auto bytes = [](const std::filesystem::path& p) {
    std::error_code ec;
    if (!std::filesystem::exists(p, ec))
      return std::vector<std::uint8_t>();
    const std::string b = TestSupport::readFile(p);
    // The raw file is removed once read, so a later decode cannot pick up old data.
    std::filesystem::remove(p, ec);
    return std::vector<std::uint8_t>(b.begin(), b.end());
  };
  return {bytes(video), bytes(audio)};
}

const Chunk* Chunk::find(const std::string& code, int nth) const
{
  for (const Chunk& c : children)
    if ((c.id == code || (!c.type.empty() && c.type == code)) && nth-- == 0)
      return &c;
  return nullptr;
}

namespace {

void walk(const std::string& bytes, std::uint64_t begin, std::uint64_t end, std::vector<Chunk>& out)
{
  std::uint64_t pos = begin;
  while (pos + 8 <= end) {
    Chunk c;
    c.id.assign(bytes.data() + pos, 4);
    c.size = read<std::uint32_t>(bytes, pos + 4);
    c.offset = pos;
    // The stored size leaves out the 8-byte header.
    const std::uint64_t dataEnd = pos + 8 + c.size;
    if (dataEnd > end) {
      ADD_FAILURE() << c.id << " at " << pos << " passes its parent (" << dataEnd << " > " << end << ")";
      return;
    }
    if (c.id == "RIFF" || c.id == "LIST") {
      c.type.assign(bytes.data() + pos + 8, 4);
      // A RIFF or LIST starts with a four-character type, so its children begin 12 bytes in.
      walk(bytes, pos + 12, dataEnd, c.children);
    }
    // Chunks are padded to even length: one at 12 with size 5 ends at 25, and the next starts at
    // 26.
    const std::uint64_t next = dataEnd + (c.size & 1);
    out.push_back(std::move(c));
    pos = next;
  }
  EXPECT_EQ(pos, end) << "chunks do not fill their parent";
}

} // namespace

std::vector<Chunk> walkRiff(const std::string& bytes)
{
  std::vector<Chunk> pieces;
  walk(bytes, 0, bytes.size(), pieces);
  return pieces;
}

} // namespace ExportTest
