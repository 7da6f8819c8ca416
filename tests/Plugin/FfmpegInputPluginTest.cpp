// The shipped media plug-in (Plugin/ffmpeg.tvi2 beside the program) through the input service:
// files made by ffmpeg with a frame counter drawn into every picture give frame N for N in any
// order, and their sound matches ffmpeg's own decode sample for sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <thread>
#include <unistd.h>

#include "Dialog/MessageBox.h"
#include "FifoFile.h"
#include "LogCapture.h"
#include "Media/Audio/AudioBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "MediaTestSupport.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputPlugin.h"
#include "Plugin/InputService.h"
#include "SilentServer.h"
#include "TestSupport.h"

using namespace MediaTest;

namespace {
// 64 x 16, 30 fps, 4 s: eight blocks of 8 pixels, block k white when bit k of the frame number is
// set; a chirp on the left channel and a tone on the right, so every sample position differs.
const std::string kCounter = "-f lavfi -i nullsrc=s=64x16:r=30:d=4,format=gray,"
                             "geq=lum='if(bitand(N\\,pow(2\\,floor(X/8)))\\,235\\,16)',format=yuv420p "
                             "-f lavfi -i aevalsrc='0.4*sin(2*PI*(200+300*t)*t)|0.3*sin(2*PI*330*t)':s=48000:d=4";
constexpr int kFrames = 120;

int counterOf(const Media::ImageBuffer& image)
{
  int n = 0;
  for (int k = 0; k < 8; ++k) {
    const std::uint8_t* pixel = image.row(8) + (8 * k + 4) * 4;
    n |= (pixel[1] > 128 ? 1 : 0) << k;
  }
  return n;
}

struct Case {
  const char* name;
  const char* arguments;
  // How far the sound may sit from its place: MKV keeps the MP3 encoder's delay in whole
  // nanoseconds (FFmpeg's own decode is one sample short), WebM times are whole milliseconds.
  int offsetTolerance;
};
const Case kCases[] = {
    {"h264-aac.mp4", "-c:v libx264 -g 12 -bf 3 -crf 12 -c:a aac -b:a 192k", 0},
    {"hevc-aac.mov", "-c:v libx265 -x265-params keyint=12:bframes=3:log-level=none -crf 14 -c:a aac -b:a 192k", 0},
    {"h264-mp3.mkv", "-c:v libx264 -g 12 -bf 3 -crf 12 -c:a libmp3lame -b:a 192k", 1},
    {"vp9-opus.webm", "-c:v libvpx-vp9 -g 12 -crf 20 -b:v 0 -deadline realtime -c:a libopus -b:a 256k", 24},
};
} // namespace

TEST(FfmpegInputPlugin, FramesInAnyOrderAreTheFramesAsked)
{
  std::vector<Output> outputs;
  for (const Case& c : kCases) {
    outputs.push_back({c.name, c.arguments});
  }
  const auto paths = ffmpegFiles(kCounter, outputs);
  Services services;
  // Forward steps, jumps back inside and across groups of pictures, the ends, past the end.
  const int order[] = {0, 1, 2, 3, 50, 13, 14, 119, 118, 60, 59, 5, 6, 7, 12, 11, 200, -4};
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].name);
    auto file = services.input().getInputFile(wide(paths[i]), 1);
    ASSERT_TRUE(file) << std::string(Plugin::InputService::lastFailure().begin(),
                                     Plugin::InputService::lastFailure().end());
    EXPECT_EQ(file->plugin->name, L"FFmpeg Media File Reader");
    EXPECT_EQ(file->videoFrameCount, kFrames);
    EXPECT_EQ(file->width, 64);
    EXPECT_EQ(file->height, 16);
    EXPECT_EQ(double(file->rate) / file->scale, 30.0);
    EXPECT_EQ(file->timeToFrame(2.0), 60);
    for (int n : order) {
      auto image = file->readVideo(n);
      ASSERT_TRUE(image);
      EXPECT_EQ(counterOf(*image), std::clamp(n, 0, kFrames - 1)) << "frame " << n;
    }
    ASSERT_TRUE(file->hasAudio());
    EXPECT_EQ(file->audioSampleRate, 48000);
    EXPECT_EQ(file->audioChannels, 2);
    EXPECT_NEAR(double(file->audioSampleCount), 4.0 * 48000, 48000 * 0.03);
  }
}

TEST(FfmpegInputPlugin, SoundIsAtItsSamplePositionAfterEverySeek)
{
  std::vector<Output> outputs;
  for (const Case& c : kCases) {
    outputs.push_back({c.name, c.arguments});
  }
  const auto paths = ffmpegFiles(kCounter, outputs);
  Services services;
  TestSupport::LogCapture log;
  // The signal as made: sample n of the file is the chirp and the tone at n / 48000 s.
  auto made = [](std::int64_t n, int channel) {
    const double t = double(n) / 48000;
    return channel == 0 ? 0.4 * std::sin(2 * M_PI * (200 + 300 * t) * t) : 0.3 * std::sin(2 * M_PI * 330 * t);
  };
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].name);
    auto file = services.input().getInputFile(wide(paths[i]), 2);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->audioChannels, 2);
    // Blocks read out of order: each seek lands on the sample asked, and block 2 read after a
    // jump is the same as block 2 read on from block 1.
    std::vector<float> jumped;
    for (int block : {2, 0, 3, 1, 2}) {
      SCOPED_TRACE("block " + std::to_string(block));
      auto audio = file->readAudio(block);
      ASSERT_TRUE(audio);
      ASSERT_EQ(audio->samples(), 48000u);
      const std::uint32_t from = block == 0 ? 4800 : 0, to = block == 3 ? 40000 : 48000;
      int bestOffset = 0;
      double best = 1e30;
      for (int offset = -48; offset <= 48; ++offset) {
        double error = 0;
        for (std::uint32_t s = from; s < to; s += 3) {
          for (int c = 0; c < 2; ++c) {
            error += std::fabs(audio->channel(c)[s] - made(std::int64_t(block) * 48000 + s + offset, c));
          }
        }
        if (error < best) {
          best = error;
          bestOffset = offset;
        }
      }
      EXPECT_LE(std::abs(bestOffset), kCases[i].offsetTolerance);
      if (block == 2) {
        const float* left = audio->channel(0);
        if (jumped.empty()) {
          jumped.assign(left, left + 48000);
        } else {
          double worst = 0;
          for (int s = 0; s < 48000; ++s) {
            worst = std::max(worst, double(std::fabs(left[s] - jumped[std::size_t(s)])));
          }
          EXPECT_LT(worst, 1e-3); // decoders rebuild their state after the pre-roll, nearly bit for bit
        }
      }
    }
    // Past the end: silence, not an error.
    auto after = file->readAudio(10);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->channel(0)[100], 0.0f);
  }
  // Whole files read to their end and past it are no damaged ones.
  for (const auto& line : log.at("WARN")) {
    EXPECT_NE(line.place, "Plugin::ffmpeg.tvi2") << line.text;
  }
}

TEST(FfmpegInputPlugin, TheTrackOfAMultiTrackFileIsChosenAndTenBitVideoIsRead)
{
  // Two sound tracks of different loudness beside a 10-bit picture of the counter.
  const auto path =
      ffmpegFile("tracks-10bit.mkv",
                 kCounter + " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=4 -map 0:v -map 1:a -map 2:a "
                            "-filter:a:1 volume=0.25 -c:v libx264 -profile:v high10 -pix_fmt yuv420p10le -g 12 "
                            "-crf 12 -c:a aac -b:a 192k");
  Services services;
  auto peakOf = [](Plugin::InputFile& file) {
    float peak = 0;
    for (int block = 0; block < 3; ++block) {
      const auto sound = file.readAudio(block);
      for (std::uint32_t i = 0; sound && i < sound->samples(); ++i)
        peak = std::max(peak, std::fabs(sound->channel(0)[i]));
    }
    return peak;
  };
  float peaks[2] = {};
  for (int track = 0; track < 2; ++track) {
    SCOPED_TRACE(track);
    std::wstring name = wide(path);
    if (track > 0)
      name = std::wstring(L":") + wchar_t(L'0' + track) + name;
    auto file = services.input().getInputFile(name, 2);
    ASSERT_TRUE(file) << std::string(Plugin::InputService::lastFailure().begin(),
                                     Plugin::InputService::lastFailure().end());
    EXPECT_EQ(file->audioTrackCount, 2);
    EXPECT_EQ(file->videoTrackCount, 1);
    peaks[track] = peakOf(*file);
  }
  // Track 0 is the loud chirp and tone; track 1 the sine of 1/8 at a quarter of its volume.
  EXPECT_GT(peaks[0], 0.3);
  EXPECT_NEAR(peaks[1], 0.125 * 0.25, 0.01);

  // The 10-bit picture comes as 8-bit BGRA with the counter intact.
  auto video = services.input().getInputFile(wide(path), 1);
  ASSERT_TRUE(video);
  for (int n : {0, 37, 5}) {
    auto image = video->readVideo(n);
    ASSERT_TRUE(image);
    EXPECT_EQ(counterOf(*image), n);
  }
}

namespace {
// The kernel's figure of this process in kB ("VmRSS", "VmHWM"); -1 when it has none.
long statusKb(const std::string& key)
{
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) {
      return std::stol(line.substr(key.size() + 1));
    }
  }
  return -1;
}

// How far the resident memory of the process rose above its size before, while `run` ran (the
// peak counts: the library frees most of what it makes on the way); -1 when the kernel cannot
// set its high-water mark back.
long peakGrowthKb(const std::function<void()>& run)
{
  malloc_trim(0);
  const long before = statusKb("VmRSS");
  if (!(std::ofstream("/proc/self/clear_refs") << "5") || before < 0) {
    return -1;
  }
  run();
  const long peak = statusKb("VmHWM");
  return peak < 0 ? -1 : peak - before;
}
} // namespace

// A file whose header lists a track two hundred times: the reader makes nothing for the tracks it
// does not read, so opening it and reading a track costs about what a file of one track costs
// (it was half a megabyte for every track), and the track asked for gives its own sound.
TEST(FfmpegInputPlugin, AFileOfManyTracksCostsWhatItsOneTrackCosts)
{
  // 0.2 s of sound: track 37 is a tone of 440 Hz, the other tracks one of 1000 Hz.
  constexpr int kTracks = 200, kAsked = 37;
  std::string maps;
  for (int i = 0; i < kTracks; ++i) {
    maps += i == kAsked ? "-map 0:a " : "-map 1:a ";
  }
  const auto paths = ffmpegFiles("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=0.2 "
                                 "-f lavfi -i sine=frequency=1000:sample_rate=48000:duration=0.2",
                                 {{"one-track.mp4", "-map 0:a -c:a aac"}, {"many-tracks.mp4", maps + "-c:a aac"}});
  Services services;
  const auto& readers = services.input().getReaderList();
  const auto media = std::find_if(readers.begin(), readers.end(),
                                  [](const auto& r) { return r->name == L"FFmpeg Media File Reader"; });
  ASSERT_NE(media, readers.end());
  std::shared_ptr<Plugin::InputFile> one, many, other;
  std::shared_ptr<Media::AudioBlockBuffer> sound;
  auto openAndRead = [&](const std::filesystem::path& path, int track, std::shared_ptr<Plugin::InputFile>& file) {
    file = (*media)->open(wide(path), track);
    sound = file ? file->readAudio(0) : nullptr;
  };
  openAndRead(paths[0], 0, one); // loads the libraries before anything is measured
  ASSERT_TRUE(one && sound);
  const long oneKb = peakGrowthKb([&] { openAndRead(paths[0], 0, one); });
  if (oneKb < 0) {
    GTEST_SKIP() << "the peak of resident memory cannot be set back here";
  }
  const long manyKb = peakGrowthKb([&] { openAndRead(paths[1], kAsked, many); });
  ASSERT_TRUE(many && sound);
  EXPECT_LT(manyKb, oneKb + 16 * 1024) << "one track: " << oneKb << " kB, " << kTracks << " tracks: " << manyKb
                                       << " kB";

  // The track asked for and another one: each its own tone, sample for sample (ffmpeg's sine is
  // at 1/8), past the first frame the encoder fades in.
  auto errorFrom = [](const Media::AudioBlockBuffer& got, double frequency) {
    double error = 0;
    for (std::uint32_t s = 1024; s < 9000; ++s) {
      error += std::fabs(got.channel(0)[s] - std::sin(2 * M_PI * frequency * s / 48000) / 8);
    }
    return error / (9000 - 1024);
  };
  EXPECT_LT(errorFrom(*sound, 440), 0.005);
  openAndRead(paths[1], 0, other);
  ASSERT_TRUE(other && sound);
  EXPECT_LT(errorFrom(*sound, 1000), 0.005);
  EXPECT_GT(errorFrom(*sound, 440), 0.05);
}

namespace {
// A moving test picture with sound, 10 s; the second file keeps its index at the end.
const std::string kPlay = "-f lavfi -i testsrc2=s=320x180:r=30:d=10 -f lavfi -i sine=frequency=440:duration=10";
const char* const kFastStart = "-c:v libx264 -g 30 -c:a aac -movflags +faststart";
const char* const kIndexAtEnd = "-c:v libx264 -g 30 -c:a aac";

// The first bytes of a file, as a download or a copy that stopped there leaves it.
std::filesystem::path cutFile(const TestSupport::TempDir& dir, const std::filesystem::path& from, std::size_t bytes)
{
  const std::string all = TestSupport::readFile(from);
  const std::filesystem::path to = dir / ("cut-" + from.filename().string());
  TestSupport::writeFile(to, all.substr(0, std::min(bytes, all.size())));
  return to;
}
} // namespace

TEST(FfmpegInputPlugin, AFileCutInItsPicturesPlaysToItsEnd)
{
  const auto full = ffmpegFiles(kPlay, {{"play-faststart.mp4", kFastStart}}).front();
  TestSupport::TempDir dir;
  const auto cut = cutFile(dir, full, std::filesystem::file_size(full) / 2);
  Services services;
  TestSupport::LogCapture log;
  auto file = services.input().getInputFile(wide(cut), 1);
  ASSERT_TRUE(file) << std::string(Plugin::InputService::lastFailure().begin(),
                                   Plugin::InputService::lastFailure().end());
  const int frames = file->videoFrameCount;
  EXPECT_GT(frames, 60);
  // Played to the end and past it, then the last second again from a jump: every frame gives a
  // picture (the last good one where the file holds none) and the process lives.
  std::shared_ptr<Media::ImageBuffer> last;
  for (int n = 0; n < frames + 30; ++n) {
    auto image = file->readVideo(n);
    ASSERT_TRUE(image) << "frame " << n;
    last = image;
  }
  for (int n = frames - 30; n < frames + 5; ++n) {
    ASSERT_TRUE(file->readVideo(n)) << "frame " << n;
  }
  EXPECT_EQ(0, std::memcmp(file->readVideo(frames + 100)->data(), last->data(), last->size()));
  // The sound to its stated end and past it: silence where the file holds none, no hang.
  auto sound = services.input().getInputFile(wide(cut), 2);
  ASSERT_TRUE(sound);
  for (int block : {0, 9, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
    ASSERT_TRUE(sound->readAudio(block)) << "block " << block;
  }
  // What was left out is said once for the file, not once a frame.
  int said = 0;
  for (const auto& line : log.at("WARN")) {
    said += line.place == "Plugin::ffmpeg.tvi2" ? 1 : 0;
  }
  EXPECT_EQ(said, 1);
}

TEST(FfmpegInputPlugin, AFileCutInItsIndexIsRefusedWithTheReadersReason)
{
  const auto full = ffmpegFiles(kPlay, {{"play-index-at-end.mp4", kIndexAtEnd}}).front();
  TestSupport::TempDir dir;
  // The index is the last few kilobytes: the cut keeps half of it.
  const auto cut = cutFile(dir, full, std::filesystem::file_size(full) - 3000);
  Services services;
  std::vector<std::wstring> posted;
  Dialog::setReportPoster({[&](std::wstring text) {
                             posted.push_back(std::move(text));
                             return true;
                           },
                           {}});
  EXPECT_FALSE(services.input().getMediaFile(wide(cut)));
  // The plug-in's reason reaches the refusal box below the file's name.
  Plugin::InputService::postUnsupported(wide(cut));
  Dialog::setReportPoster({});
  ASSERT_EQ(posted.size(), 1u);
  const std::wstring shown = L"このファイルには対応していません\n\n" + wide(cut) +
                             L"\ncan not open file.\nthe file cannot be read as a media file: ";
  EXPECT_EQ(posted[0].substr(0, shown.size()), shown) << std::string(posted[0].begin(), posted[0].end());
}

// The plug-in checks that the file is a regular one and reads it through one open: a FIFO swapped
// in at the name after the check (here by a link flipped between the two all the time) is never
// opened for reading, so no open waits for a writer.
TEST(FfmpegInputPlugin, AFifoSwappedInAtTheNameNeverBlocksAnOpen)
{
  const auto clip = ffmpegFiles(kCounter, {{kCases[0].name, kCases[0].arguments}}).front();
  TestSupport::TempDir dir;
  TestSupport::FifoFile fifo(dir / "pipe.mp4");
  const auto link = dir / "clip.mp4";
  std::filesystem::create_symlink(clip, link);
  Services services;
  const auto& readers = services.input().getReaderList();
  const auto media = std::find_if(readers.begin(), readers.end(),
                                  [](const auto& r) { return r->name == L"FFmpeg Media File Reader"; });
  ASSERT_NE(media, readers.end());
  std::atomic<bool> stop{false};
  std::thread flipper([&] {
    for (int i = 0; !stop.load(); ++i) {
      const auto next = dir / ("next" + std::to_string(i & 1));
      ::symlink((i & 1 ? fifo.path() : clip).c_str(), next.c_str());
      ::rename(next.c_str(), link.c_str());
    }
  });
  for (int i = 0; i < 150 && !fifo.readerBlocked(); ++i) {
    Plugin::InputPlugin::clearOpenFailure();
    if (!(*media)->open(wide(link), 0)) {
      // The plug-in opens the name again for each stream: the swap may come between those.
      const std::wstring why = Plugin::InputPlugin::openFailure();
      EXPECT_TRUE(why == L"not a regular file" || why == L"the plugin did not select the track.")
          << std::string(why.begin(), why.end());
    }
  }
  stop = true;
  flipper.join();
  EXPECT_FALSE(fifo.readerBlocked());
  // Which side each open of the race met depends on the machine's load: the link held still
  // shows that the clip opens through it and the FIFO is refused, without a wait.
  const auto pointAt = [&](const std::filesystem::path& target) {
    const auto next = dir / "still";
    ::symlink(target.c_str(), next.c_str());
    ::rename(next.c_str(), link.c_str());
  };
  pointAt(clip);
  EXPECT_TRUE((*media)->open(wide(link), 0));
  pointAt(fifo.path());
  Plugin::InputPlugin::clearOpenFailure();
  EXPECT_FALSE((*media)->open(wide(link), 0));
  EXPECT_EQ(Plugin::InputPlugin::openFailure(), L"not a regular file");
  EXPECT_FALSE(fifo.readerBlocked());
}

// Called directly (not through the input service's own check), the plug-in refuses a file of
// procfs, also through a link: it looks regular but a read of one may wait without end.
TEST(FfmpegInputPlugin, AKernelFileIsRefusedAlsoThroughALink)
{
  TestSupport::TempDir dir;
  const auto link = dir / "status.mp4";
  std::filesystem::create_symlink("/proc/self/status", link);
  Services services;
  const auto& readers = services.input().getReaderList();
  const auto media = std::find_if(readers.begin(), readers.end(),
                                  [](const auto& r) { return r->name == L"FFmpeg Media File Reader"; });
  ASSERT_NE(media, readers.end());
  for (const std::filesystem::path& path : {std::filesystem::path("/proc/self/status"), link}) {
    Plugin::InputPlugin::clearOpenFailure();
    EXPECT_FALSE((*media)->open(wide(path), 0)) << path;
    EXPECT_EQ(Plugin::InputPlugin::openFailure(), L"a kernel file (procfs or sysfs)") << path;
  }
}

// A playlist or a stream description saved under a movie's name is refused before anything it
// names is opened: no connection reaches the address, and the refusal comes at once with the
// reason.
TEST(FfmpegInputPlugin, APlaylistUnderAMoviesNameOpensNoAddress)
{
  TestSupport::SilentServer server;
  ASSERT_GT(server.port(), 0);
  const std::string at = "127.0.0.1:" + std::to_string(server.port());
  const struct {
    const char* name;
    std::string text;
    // The refusal; a playlist the library itself does not take for one is no media file either.
    const wchar_t* why = L"playlists and network addresses are not opened";
  } kLists[] = {
      {"hls.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\nhttp://" + at + "/seg0.ts\n#EXT-X-ENDLIST\n"},
      {"hls-variants.mkv", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\nhttp://" + at + "/v.m3u8\n"},
      {"hls-plain.mov", "#EXTM3U\n#EXTINF:10.0,\nhttp://" + at + "/seg0.ts\n#EXT-X-ENDLIST\n",
       L"the file cannot be read as a media file: Invalid data found when processing input"},
      {"concat.mp4", "ffconcat version 1.0\nfile 'http://" + at + "/a.mp4'\n"},
      {"dash.mkv", "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
                   "profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\" type=\"static\" "
                   "mediaPresentationDuration=\"PT10S\"><BaseURL>http://" +
                       at +
                       "/</BaseURL><Period><AdaptationSet mimeType=\"video/mp4\"><Representation id=\"1\" "
                       "bandwidth=\"1000\" codecs=\"avc1.4d401e\" width=\"64\" height=\"16\"><BaseURL>v.mp4"
                       "</BaseURL></Representation></AdaptationSet></Period></MPD>\n"},
      {"session.mov", "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\nm=video " +
                          std::to_string(server.port()) + " RTP/AVP 96\na=rtpmap:96 H264/90000\n"},
  };
  TestSupport::TempDir dir;
  Services services;
  const auto& readers = services.input().getReaderList();
  const auto media = std::find_if(readers.begin(), readers.end(),
                                  [](const auto& r) { return r->name == L"FFmpeg Media File Reader"; });
  ASSERT_NE(media, readers.end());
  for (const auto& list : kLists) {
    SCOPED_TRACE(list.name);
    const auto path = dir / list.name;
    TestSupport::writeFile(path, list.text);
    const auto started = std::chrono::steady_clock::now();
    Plugin::InputPlugin::clearOpenFailure();
    EXPECT_FALSE((*media)->open(wide(path), 0));
    EXPECT_EQ(Plugin::InputPlugin::openFailure(), list.why);
    // Through the input service, for the picture and for the sound.
    EXPECT_FALSE(services.input().getInputFile(wide(path), 1));
    EXPECT_FALSE(services.input().getInputFile(wide(path), 2));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  }
  EXPECT_EQ(server.connections(), 0);
}

// A file that would hold a call into the library without end (here a movie followed by a huge
// empty tail, which the index would scan to its end) is refused when the time limit of the call
// is over, with the reason. Under the usual limit the containers the reader is for open.
TEST(FfmpegInputPlugin, AFileThatKeepsTheLibraryReadingIsRefusedAtTheTimeLimit)
{
  const auto paths = ffmpegFiles(
      kCounter,
      {{"limit.mkv", "-c:v libx264 -g 12 -an"}, {"limit.mp3", "-vn -c:a libmp3lame"}, {"limit.m4a", "-vn -c:a aac"}});
  TestSupport::TempDir dir;
  const auto tail = dir / "tail.mkv";
  std::filesystem::copy_file(paths[0], tail);
  if (::truncate(tail.c_str(), off_t(1) << 40) != 0) {
    GTEST_SKIP() << "no sparse file of 1 TiB here";
  }
  Services services;
  const auto& readers = services.input().getReaderList();
  const auto media = std::find_if(readers.begin(), readers.end(),
                                  [](const auto& r) { return r->name == L"FFmpeg Media File Reader"; });
  ASSERT_NE(media, readers.end());
  void* plugin = dlopen((TestSupport::programFolder() / "Plugin" / "ffmpeg.tvi2").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_TRUE(plugin);
  const auto setLimit = reinterpret_cast<int (*)(int)>(dlsym(plugin, "Tavrin2SetReadTimeLimit"));
  dlclose(plugin); // the loader's own reference stays
  ASSERT_TRUE(setLimit);
  // Set back however the test ends.
  struct Limit {
    int (*set)(int);
    int usual;
    ~Limit() { set(usual); }
  } limit{setLimit, setLimit(300)};
  const auto started = std::chrono::steady_clock::now();
  Plugin::InputPlugin::clearOpenFailure();
  EXPECT_FALSE((*media)->open(wide(tail), 0));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(Plugin::InputPlugin::openFailure(), L"the file cannot be read within the time limit");
  EXPECT_LT(took, std::chrono::seconds(10));
  setLimit(limit.usual);
  for (const auto& path : paths) {
    SCOPED_TRACE(path.filename().string());
    auto file = services.input().getInputFile(wide(path), path.extension() == ".mkv" ? 1 : 2);
    ASSERT_TRUE(file) << std::string(Plugin::InputService::lastFailure().begin(),
                                     Plugin::InputService::lastFailure().end());
    if (path.extension() == ".mkv") {
      EXPECT_EQ(file->videoFrameCount, kFrames);
      EXPECT_EQ(counterOf(*file->readVideo(77)), 77);
    } else {
      EXPECT_NEAR(double(file->audioSampleCount), 4.0 * 48000, 48000 * 0.05);
      EXPECT_TRUE(file->readAudio(2));
    }
  }
}
