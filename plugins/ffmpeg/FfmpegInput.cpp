// The input plug-in for MP4, MOV, MKV and WebM (and MP3, M4A sound) on libavformat, libavcodec,
// libswscale and libswresample. Frames are exact: every video packet's time is indexed once at
// open, and frame N is decoded from the key frame at or before it (the decoder is kept for N + 1).
// Sound is read sample-exact: a jump seeks with pre-roll and discards up to the wanted sample.
//
// Video and sound read through separate demuxers of the same file, each under its own lock, so
// the host may call them from several threads at once.
//
// A damaged or cut file never ends the program: every decoded frame is checked before the scaler
// or the resampler reads it, a picture that cannot be had gives the last good one (a clear one
// before the first), missing sound is silence, and the file's log gets one line about it. A file
// whose container cannot be read is refused at open with the reason, as a WARN line that the host
// takes for the refusal.
//
// Only the local file is read. Playlists and stream descriptions (HLS, DASH, concat, SDP...) name
// further files and network addresses that the library would open without asking; a file named
// as a movie may be one. So only the containers this reader is for are opened, the library may
// open no name of its own, and every call into it has a time limit on reading the file.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

#include "Media/Codec/FfmpegFrames.h"
#include "Media/Codec/FfmpegLibrary.h"
#include "Plugin/Host/PluginTables.h"

namespace {

LOG_HANDLE* g_log = nullptr;

void logWarn(const std::string& text)
{
  if (g_log) {
    std::wstring wide(text.begin(), text.end());
    g_log->warn(g_log, wide.c_str());
  }
}

// FFmpeg's functions; the library is loaded by the first file this plug-in opens (an entry point
// checks Ffmpeg::load() before anything reaches here).
const Ffmpeg::Functions& av() { return *Ffmpeg::load(); }

// FFmpeg's text for an error code.
std::string errorText(int code)
{
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av().av_strerror(code, text, sizeof text) < 0) {
    return "error " + std::to_string(code);
  }
  return text;
}

// The one line a file's log gets about what of it cannot be read, from either stream.
struct Damage {
  std::string path;
  std::atomic<bool> said{false};

  void note(const std::string& what)
  {
    if (!said.exchange(true)) {
      logWarn("parts of the file cannot be read and are left out (" + what + "): " + path);
    }
  }
};

// False, and the loader's reason in the log, when FFmpeg cannot be loaded.
bool ffmpegLoaded()
{
  if (Ffmpeg::load()) {
    return true;
  }
  logWarn("FFmpeg not loaded: " + Ffmpeg::loadError());
  return false;
}

std::string narrowPath(const wchar_t* path)
{
  // File names are UTF-8 on disk.
  std::string out;
  for (const wchar_t* p = path; *p; ++p) {
    const std::uint32_t c = std::uint32_t(*p);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The file's bytes for libavformat come from one descriptor, opened and checked once: opened by
// name, the library would follow whatever was swapped in after the check (a FIFO would hang it).
//
// Each call into the library (an open with its look at the streams, one step of the index, one
// picture, one block of sound) is given a time limit: a file on a stalled mount, or one made to
// keep the demuxer reading without end (a huge empty tail), ends there instead of holding the
// program. Reads of the file and the library's own checks end the call when it is over.
std::atomic<int> g_timeLimitMs{10000};

struct FileSource {
  using Clock = std::chrono::steady_clock;
  int fd = -1;
  Clock::time_point deadline = Clock::time_point::max();
  bool late = false;   // a call ran past its time limit
  bool nested = false; // the container asked to open another name
  ~FileSource()
  {
    if (fd >= 0)
      ::close(fd);
  }
  void arm()
  {
    deadline = Clock::now() + std::chrono::milliseconds(g_timeLimitMs.load());
    late = false;
  }
  bool over()
  {
    if (!late && Clock::now() > deadline)
      late = true;
    return late;
  }
};

FileSource& sourceOf(AVFormatContext* f) { return *static_cast<FileSource*>(f->opaque); }

// The library's check between steps of its own.
int interrupted(void* opaque) { return static_cast<FileSource*>(opaque)->over() ? 1 : 0; }

// Every name the library would open besides the file itself (a playlist's entries, a reference
// to outside data) is refused.
int refuseOpen(AVFormatContext* s, AVIOContext**, const char*, int, AVDictionary**)
{
  if (s->opaque)
    sourceOf(s).nested = true;
  return AVERROR(EPERM);
}

int readSource(void* opaque, std::uint8_t* buffer, int size)
{
  FileSource& source = *static_cast<FileSource*>(opaque);
  if (source.over())
    return AVERROR_EXIT;
  const int fd = source.fd;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, std::size_t(size));
    if (n > 0)
      return int(n);
    if (n == 0)
      return AVERROR_EOF;
    if (errno != EINTR)
      return AVERROR(errno);
  }
}

std::int64_t seekSource(void* opaque, std::int64_t offset, int whence)
{
  const int fd = static_cast<FileSource*>(opaque)->fd;
  if (whence & AVSEEK_SIZE) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? std::int64_t(st.st_size) : AVERROR(errno);
  }
  const off_t at = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : std::int64_t(at);
}

// Frees the reading context of a container opened on a FileSource, and closes the file.
void freeSource(AVIOContext* io)
{
  if (!io)
    return;
  delete static_cast<FileSource*>(io->opaque);
  av().av_freep(&io->buffer);
  av().avio_context_free(&io);
}

struct FormatDeleter {
  void operator()(AVFormatContext* c) const
  {
    AVIOContext* io = c->pb;
    av().avformat_close_input(&c);
    freeSource(io);
  }
};
struct CodecDeleter {
  void operator()(AVCodecContext* c) const { av().avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av().av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av().av_packet_free(&p); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// The demuxers of the containers this reader is for (MP4, MOV, M4A; MKV, WebM; MP3). None of
// them opens another name unless asked to.
constexpr const char* kFormats = "mov,matroska,mp3";

std::vector<std::string> namesIn(const std::string& list)
{
  std::vector<std::string> out;
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t end = std::min(list.find(',', at), list.size());
    out.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Whether a demuxer (named by its list of names, "mov,mp4,m4a,...") is one of kFormats.
bool allowedFormat(const char* names)
{
  const std::vector<std::string> allowed = namesIn(kFormats);
  for (const std::string& name : namesIn(names)) {
    if (std::find(allowed.begin(), allowed.end(), name) != allowed.end())
      return true;
  }
  return false;
}

// Formats that are lists of other files or addresses to read.
bool namesOthers(const AVInputFormat* format)
{
  const std::string name = format->name;
  for (const char* list : {"hls", "dash", "concat", "sdp", "rtsp", "rtp", "imf", "image2", "webm_dash_manifest"}) {
    if (name == list)
      return true;
  }
  return (format->flags & AVFMT_NOFILE) != 0;
}

// The file's usable streams of a kind, in file order (cover pictures are no video).
std::vector<int> streamsOf(const AVFormatContext* f, AVMediaType type)
{
  std::vector<int> out;
  for (unsigned i = 0; i < f->nb_streams; ++i) {
    const AVStream* s = f->streams[i];
    if (s->codecpar->codec_type == type && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      out.push_back(int(i));
    }
  }
  return out;
}

// The ordinal of a stream among those of its kind; 0 when it is not one of them.
int ordinalOf(const AVFormatContext* f, AVMediaType type, int stream)
{
  const std::vector<int> list = streamsOf(f, type);
  const auto it = std::find(list.begin(), list.end(), stream);
  return it == list.end() ? 0 : int(it - list.begin());
}

// The tracks a file is read with: each an ordinal among the streams of its kind, or -1 for the
// one the library takes for the best.
struct Tracks {
  int video = -1;
  int audio = -1;
};

// The streams of those tracks (-1: the file has none such).
struct Streams {
  int video = -1;
  int audio = -1;
};

// The stream of a track, chosen from the header before anything is made for any stream: the
// track-th of its kind, or the library's best by the header (dispositions, bit rates), or else
// the first of its kind (a header without the sound's rate or channels, as MP3's).
int chooseStream(AVFormatContext* f, AVMediaType type, int track)
{
  const std::vector<int> list = streamsOf(f, type);
  if (track >= 0) {
    return std::size_t(track) < list.size() ? list[std::size_t(track)] : -1;
  }
  const int best = av().av_find_best_stream(f, type, -1, -1, nullptr, 0);
  if (std::find(list.begin(), list.end(), best) != list.end()) {
    return best;
  }
  return list.empty() ? -1 : list.front();
}

struct ParametersDeleter {
  void operator()(AVCodecParameters* p) const { av().avcodec_parameters_free(&p); }
};
using ParametersPtr = std::unique_ptr<AVCodecParameters, ParametersDeleter>;

// The library's look at the streams (codec details, start times, frame rates), for the used ones
// only. It opens a decoder and a parser for every stream it has a codec for, discarded or not
// (half a megabyte for each AAC track), so a file that lists one track a thousand times would cost
// a gigabyte. The others are discarded and, while it looks, shown to it as data without a codec:
// nothing is made for them and no packet of theirs is waited for. Their parameters are put back.
int probeStreams(AVFormatContext* f, const Streams& used)
{
  std::vector<std::pair<AVStream*, ParametersPtr>> hidden;
  for (unsigned i = 0; i < f->nb_streams; ++i) {
    if (int(i) == used.video || int(i) == used.audio) {
      continue;
    }
    AVStream* s = f->streams[i];
    s->discard = AVDISCARD_ALL;
    ParametersPtr saved(av().avcodec_parameters_alloc());
    if (!saved || av().avcodec_parameters_copy(saved.get(), s->codecpar) < 0) {
      continue; // looked at as it is
    }
    s->codecpar->codec_type = AVMEDIA_TYPE_DATA;
    s->codecpar->codec_id = AV_CODEC_ID_NONE;
    hidden.emplace_back(s, std::move(saved));
  }
  const int result = av().avformat_find_stream_info(f, nullptr);
  for (const auto& [s, saved] : hidden) {
    av().avcodec_parameters_copy(s->codecpar, saved.get());
  }
  return result;
}

constexpr const char* kNamesOthers = "playlists and network addresses are not opened";
constexpr const char* kTooSlow = "the file cannot be read within the time limit";

// The container with the streams of the tracks chosen and looked at, or none and why not. When
// the file has no stream of the kind the caller reads, nothing is looked at.
FormatPtr openFormat(const std::string& path, const Tracks& tracks, AVMediaType kind, Streams& streams,
                     std::string& why)
{
  // Opening a FIFO would wait for a writer, and a device reads without end: the open does not
  // wait, and only a regular file is read (then with blocking reads).
  auto source = std::make_unique<FileSource>();
  source->fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (source->fd < 0) {
    why = "the file cannot be read as a media file: " + errorText(AVERROR(errno));
    return nullptr;
  }
  struct stat st {};
  if (::fstat(source->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a regular file";
    return nullptr;
  }
  // Files of procfs and sysfs look regular, but a read of one may wait without end.
  struct statfs fs {};
  if (::fstatfs(source->fd, &fs) == 0 &&
      (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC || fs.f_type == DEBUGFS_MAGIC ||
       fs.f_type == TRACEFS_MAGIC)) {
    why = "a kernel file (procfs or sysfs)";
    return nullptr;
  }
  ::fcntl(source->fd, F_SETFL, ::fcntl(source->fd, F_GETFL) & ~O_NONBLOCK);
  constexpr int kBufferSize = 1 << 16;
  auto* buffer = static_cast<std::uint8_t*>(av().av_malloc(kBufferSize));
  AVIOContext* io =
      buffer ? av().avio_alloc_context(buffer, kBufferSize, 0, source.get(), readSource, nullptr, seekSource) : nullptr;
  AVFormatContext* raw = io ? av().avformat_alloc_context() : nullptr;
  if (!raw) {
    if (io)
      av().av_freep(&io->buffer);
    else
      av().av_freep(&buffer);
    av().avio_context_free(&io);
    why = "the file cannot be read as a media file: " + errorText(AVERROR(ENOMEM));
    return nullptr;
  }
  FileSource* file = source.release(); // the reading context owns it from here
  file->arm();
  raw->pb = io;
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  raw->opaque = file;
  raw->io_open = refuseOpen;
  raw->interrupt_callback = {interrupted, file};
  if (av().av_opt_set(raw, "format_whitelist", kFormats, 0) < 0 ||
      av().av_opt_set(raw, "protocol_whitelist", "none", 0) < 0) {
    av().avformat_free_context(raw);
    freeSource(io);
    why = "the file cannot be read as a media file: " + errorText(AVERROR(ENOMEM));
    return nullptr;
  }
  // What the file is, told before the library opens anything it names. The name still goes
  // along: formats are also told by the file's extension.
  const AVInputFormat* detected = nullptr;
  int result = av().av_probe_input_buffer2(io, &detected, path.c_str(), raw, 0, 0);
  if (result >= 0 && detected && !allowedFormat(detected->name)) {
    why = namesOthers(detected)
              ? std::string(kNamesOthers)
              : std::string("the file cannot be read as a media file: not a container this reader opens (") +
                    detected->name + ")";
    av().avformat_free_context(raw);
    freeSource(io);
    return nullptr;
  }
  if (result >= 0) {
    result = av().avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
  } else {
    av().avformat_free_context(raw);
  }
  if (result < 0) {
    // The library freed the container but not a reading context of the caller's.
    why = file->late     ? kTooSlow
          : file->nested ? kNamesOthers
                         : "the file cannot be read as a media file: " + errorText(result);
    freeSource(io);
    return nullptr;
  }
  FormatPtr format(raw);
  streams.video = chooseStream(raw, AVMEDIA_TYPE_VIDEO, tracks.video);
  streams.audio = chooseStream(raw, AVMEDIA_TYPE_AUDIO, tracks.audio);
  if ((kind == AVMEDIA_TYPE_VIDEO ? streams.video : streams.audio) < 0) {
    return format;
  }
  result = probeStreams(raw, streams);
  if (result < 0 || file->late) {
    why = file->late ? kTooSlow : "the streams of the file cannot be read: " + errorText(result);
    return nullptr;
  }
  return format;
}

CodecPtr openDecoder(const AVStream* stream, bool threads)
{
  const AVCodec* codec = av().avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) {
    return nullptr;
  }
  CodecPtr context(av().avcodec_alloc_context3(codec));
  if (!context || av().avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) {
    return nullptr;
  }
  context->pkt_timebase = stream->time_base;
  context->thread_count = threads ? 0 : 1;
  if (av().avcodec_open2(context.get(), codec, nullptr) < 0) {
    return nullptr;
  }
  return context;
}

std::int64_t frameTime(const AVFrame* f)
{
  return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
}

struct Video {
  std::mutex mutex;
  FormatPtr format;
  CodecPtr decoder;
  int stream = -1;
  AVRational timeBase{1, 1};
  std::vector<std::int64_t> pts;    // every shown frame, ascending
  std::vector<std::int64_t> keyPts; // the key frames, ascending
  int width = 0, height = 0;
  int rate = 0, scale = 1;
  bool variable = false;
  FramePtr frame{av().av_frame_alloc()}; // the last checked picture the decoder gave
  FramePtr next{av().av_frame_alloc()};  // where the decoder's next frame goes until it is checked
  bool haveFrame = false;                // frame is where the decoder stands (cleared by a seek)
  bool picture = false;                  // frame holds a picture (kept across seeks)
  bool drained = false;                  // the decoder has given everything after the end
  std::shared_ptr<Damage> damage;
  PacketPtr packet{av().av_packet_alloc()};
  SwsContext* sws = nullptr;
  int swsSpace = -1, swsFull = -1;                   // the matrix and range the context was last set to
  int swsFormat = -1, swsWidth = -1, swsHeight = -1; // the pictures it was made for
  BITMAPINFOHEADER header{};

  ~Video() { av().sws_freeContext(sws); }
};

struct Audio {
  std::mutex mutex;
  FormatPtr format;
  CodecPtr decoder;
  int stream = -1;
  AVRational timeBase{1, 1};
  int rate = 0, channels = 0;
  std::int64_t sampleCount = 0;
  double origin = 0; // seconds of sample 0 in the stream's clock
  SwrContext* swr = nullptr;
  int swrKey[3] = {-1, 0, 0}; // sample format, rate and channels the resampler takes
  std::shared_ptr<Damage> damage;
  FramePtr frame{av().av_frame_alloc()};
  PacketPtr packet{av().av_packet_alloc()};
  std::vector<float> pending;     // decoded, interleaved, from pendingStart on
  std::int64_t pendingStart = -1; // sample of pending[0]; -1: nothing decoded since the seek
  bool eof = false;
  WAVEFORMATEX wave{};

  ~Audio() { av().swr_free(&swr); }
};

struct File {
  std::unique_ptr<Video> video;
  std::unique_ptr<Audio> audio;
  std::shared_ptr<Damage> damage;
  std::string path;
  int videoTrack = 0, audioTrack = 0; // ordinal among the file's streams of that kind
};

// ---- video ----

bool indexVideo(Video& v)
{
  AVFormatContext* f = v.format.get();
  for (unsigned i = 0; i < f->nb_streams; ++i) {
    if (int(i) != v.stream) {
      f->streams[i]->discard = AVDISCARD_ALL;
    }
  }
  AVPacket* p = v.packet.get();
  // Each packet has the time limit: the whole file is read, however long it is.
  FileSource& source = sourceOf(f);
  for (source.arm(); av().av_read_frame(f, p) >= 0; source.arm()) {
    if (p->stream_index == v.stream && !(p->flags & AV_PKT_FLAG_DISCARD)) {
      const std::int64_t t = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
      if (t != AV_NOPTS_VALUE) {
        v.pts.push_back(t);
        if (p->flags & AV_PKT_FLAG_KEY) {
          v.keyPts.push_back(t);
        }
      }
    }
    av().av_packet_unref(p);
  }
  std::sort(v.pts.begin(), v.pts.end());
  v.pts.erase(std::unique(v.pts.begin(), v.pts.end()), v.pts.end());
  std::sort(v.keyPts.begin(), v.keyPts.end());
  if (v.pts.empty() || source.late) {
    return false;
  }
  source.arm();
  av().av_seek_frame(f, v.stream, v.pts.front(), AVSEEK_FLAG_BACKWARD);
  av().avcodec_flush_buffers(v.decoder.get());
  return true;
}

void chooseRate(Video& v, const AVStream* s)
{
  // Constant spacing of the frames: the stream's rate; otherwise the average, so that the
  // length matches the duration, and times go through the frame index.
  bool constant = true;
  if (v.pts.size() > 2) {
    const std::int64_t step = v.pts[1] - v.pts[0];
    for (std::size_t i = 2; i < v.pts.size() && constant; ++i) {
      constant = std::llabs((v.pts[i] - v.pts[i - 1]) - step) <= 1;
    }
  }
  AVRational r = constant && s->r_frame_rate.num > 0 && s->r_frame_rate.den > 0 ? s->r_frame_rate : s->avg_frame_rate;
  if (r.num <= 0 || r.den <= 0) {
    if (v.pts.size() > 1) {
      const double span = double(v.pts.back() - v.pts.front()) * av_q2d(v.timeBase);
      r = av().av_d2q(span > 0 ? double(v.pts.size() - 1) / span : 30.0, 1001000);
    } else {
      r = {30, 1};
    }
  }
  v.rate = r.num;
  v.scale = r.den;
  v.variable = !constant;
}

bool receive(Video& v)
{
  for (;;) {
    // Into the spare frame: a call that gives nothing empties the frame it is given.
    const int got = av().avcodec_receive_frame(v.decoder.get(), v.next.get());
    if (got == 0) {
      if (const char* fault = Ffmpeg::pictureFault(av(), v.next.get())) {
        v.damage->note(fault);
        av().av_frame_unref(v.next.get());
        continue;
      }
      std::swap(v.frame, v.next);
      v.haveFrame = true;
      v.picture = true;
      return true;
    }
    if (got == AVERROR_EOF) {
      v.drained = true;
      return false;
    }
    if (got != AVERROR(EAGAIN)) {
      return false;
    }
    AVPacket* p = v.packet.get();
    int read = 0;
    while ((read = av().av_read_frame(v.format.get(), p)) >= 0 && p->stream_index != v.stream) {
      av().av_packet_unref(p);
    }
    if (read < 0) {
      av().avcodec_send_packet(v.decoder.get(), nullptr);
    } else {
      av().avcodec_send_packet(v.decoder.get(), p);
      av().av_packet_unref(p);
    }
  }
}

void seekVideo(Video& v, std::int64_t target)
{
  av().av_seek_frame(v.format.get(), v.stream, target, AVSEEK_FLAG_BACKWARD);
  av().avcodec_flush_buffers(v.decoder.get());
  v.haveFrame = false;
  v.drained = false;
}

// Decodes forward to the frame shown at the target time; false when the decoder gave none.
bool decodeTo(Video& v, std::int64_t target)
{
  while (!v.drained) {
    if (v.haveFrame && frameTime(v.frame.get()) >= target) {
      return true;
    }
    if (!receive(v)) {
      break;
    }
  }
  return v.haveFrame;
}

bool readFrame(Video& v, int n)
{
  const std::int64_t target = v.pts[std::size_t(n)];
  if (v.haveFrame && frameTime(v.frame.get()) == target) {
    return true;
  }
  // Forward from where the decoder is when no key frame lies nearer before the target.
  const auto key = std::upper_bound(v.keyPts.begin(), v.keyPts.end(), target);
  const std::int64_t keyTime = key == v.keyPts.begin() ? v.pts.front() : *(key - 1);
  const bool forward =
      v.haveFrame && !v.drained && frameTime(v.frame.get()) < target && frameTime(v.frame.get()) >= keyTime;
  if (!forward) {
    seekVideo(v, target);
  }
  if (!decodeTo(v, target)) {
    return false;
  }
  // A seek that landed past the target (open groups of pictures): start further back.
  for (std::int64_t back = target; frameTime(v.frame.get()) > target && back > v.pts.front();) {
    const auto earlier = std::lower_bound(v.keyPts.begin(), v.keyPts.end(), back);
    back = earlier == v.keyPts.begin() ? v.pts.front() : *(earlier - 1);
    seekVideo(v, back);
    if (!decodeTo(v, target)) {
      return false;
    }
  }
  return true;
}

// The picture into the BGRA frame; false when the scaler cannot be made for it.
bool convertFrame(Video& v, void* out)
{
  const AVFrame* f = v.frame.get();
  if (f->format != v.swsFormat || f->width != v.swsWidth || f->height != v.swsHeight) {
    // a new context: its tables are the defaults
    v.swsSpace = v.swsFull = -1;
    v.swsFormat = f->format;
    v.swsWidth = f->width;
    v.swsHeight = f->height;
  }
  v.sws = av().sws_getCachedContext(v.sws, f->width, f->height, AVPixelFormat(f->format), v.width, v.height,
                                    AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!v.sws) {
    v.swsFormat = -1;
    return false;
  }
  // The matrix and range the file is tagged with; untagged HD is BT.709, smaller sizes BT.601.
  int space = f->colorspace;
  if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RESERVED) {
    space = f->height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
  }
  const int full = f->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
  int* inv = nullptr;
  int* table = nullptr;
  int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
  // The tables are made again only when the frame's tags change.
  if ((space != v.swsSpace || full != v.swsFull) &&
      av().sws_getColorspaceDetails(v.sws, &inv, &srcRange, &table, &dstRange, &brightness, &contrast, &saturation) >=
          0) {
    av().sws_setColorspaceDetails(v.sws, av().sws_getCoefficients(space), full, table, 1, brightness, contrast,
                                  saturation);
    v.swsSpace = space;
    v.swsFull = full;
  }
  // A BI_RGB picture is stored bottom row first.
  const int stride = v.width * 4;
  std::uint8_t* last = static_cast<std::uint8_t*>(out) + std::size_t(v.height - 1) * std::size_t(stride);
  std::uint8_t* planes[4] = {last, nullptr, nullptr, nullptr};
  const int strides[4] = {-stride, 0, 0, 0};
  return av().sws_scale(v.sws, f->data, f->linesize, 0, f->height, planes, strides) > 0;
}

// The video of the tracks (the sound's stream is looked at alongside, as the file's start and
// length count it).
std::unique_ptr<Video> openVideo(const std::string& path, const std::shared_ptr<Damage>& damage, std::string& why,
                                 const Tracks& tracks)
{
  auto v = std::make_unique<Video>();
  v->damage = damage;
  Streams streams;
  v->format = openFormat(path, tracks, AVMEDIA_TYPE_VIDEO, streams, why);
  if (!v->format) {
    return nullptr;
  }
  v->stream = streams.video;
  if (v->stream < 0) {
    return nullptr;
  }
  const AVStream* s = v->format->streams[v->stream];
  v->timeBase = s->time_base;
  v->width = s->codecpar->width;
  v->height = s->codecpar->height;
  if (v->width <= 0 || v->height <= 0 || v->width > Ffmpeg::kMaxPictureSide || v->height > Ffmpeg::kMaxPictureSide) {
    why = "the picture size of the video is out of range";
    return nullptr;
  }
  v->decoder = openDecoder(s, true);
  if (!v->decoder) {
    why = "no decoder opens the video";
    return nullptr;
  }
  if (!indexVideo(*v)) {
    why = sourceOf(v->format.get()).late ? kTooSlow : "the video holds no frame that can be read";
    return nullptr;
  }
  chooseRate(*v, s);
  v->header.biSize = sizeof(BITMAPINFOHEADER);
  v->header.biWidth = v->width;
  v->header.biHeight = v->height;
  v->header.biPlanes = 1;
  v->header.biBitCount = 32;
  v->header.biCompression = 0;
  v->header.biSizeImage = std::uint32_t(v->width) * 4u * std::uint32_t(v->height);
  return v;
}

// ---- audio ----

// The resampler for sound of that layout, format and rate (the decoder's as opened, later each
// frame's: a decoder may change them in the middle of a stream).
bool setupResampler(Audio& a, AVChannelLayout* layout, int format, int rate)
{
  av().swr_free(&a.swr);
  a.swrKey[0] = -1;
  AVChannelLayout out{};
  av().av_channel_layout_default(&out, a.channels);
  const int failed = av().swr_alloc_set_opts2(&a.swr, &out, AV_SAMPLE_FMT_FLT, a.rate, layout, AVSampleFormat(format),
                                              rate, 0, nullptr);
  av().av_channel_layout_uninit(&out);
  if (failed < 0 || !a.swr || av().swr_init(a.swr) < 0) {
    av().swr_free(&a.swr);
    return false;
  }
  a.swrKey[0] = format;
  a.swrKey[1] = rate;
  a.swrKey[2] = layout->nb_channels;
  return true;
}

bool setupResampler(Audio& a)
{
  return setupResampler(a, &a.decoder->ch_layout, a.decoder->sample_fmt, a.decoder->sample_rate);
}

// The sound of the tracks (the video's stream is looked at alongside, as for the video).
std::unique_ptr<Audio> openAudio(const std::string& path, const double* videoStart,
                                 const std::shared_ptr<Damage>& damage, std::string& why, const Tracks& tracks)
{
  auto a = std::make_unique<Audio>();
  a->damage = damage;
  Streams streams;
  a->format = openFormat(path, tracks, AVMEDIA_TYPE_AUDIO, streams, why);
  if (!a->format) {
    return nullptr;
  }
  a->stream = streams.audio;
  if (a->stream < 0) {
    return nullptr;
  }
  AVFormatContext* f = a->format.get();
  for (unsigned i = 0; i < f->nb_streams; ++i) {
    if (int(i) != a->stream) {
      f->streams[i]->discard = AVDISCARD_ALL;
    }
  }
  const AVStream* s = f->streams[a->stream];
  a->timeBase = s->time_base;
  a->decoder = openDecoder(s, false);
  if (!a->decoder) {
    why = "no decoder opens the sound";
    return nullptr;
  }
  if (a->decoder->sample_rate <= 0 || a->decoder->sample_rate > Ffmpeg::kMaxSoundRate ||
      a->decoder->ch_layout.nb_channels <= 0 || a->decoder->ch_layout.nb_channels > Ffmpeg::kMaxSoundChannels) {
    why = "the sound's rate or channels are out of range";
    return nullptr;
  }
  a->rate = a->decoder->sample_rate;
  a->channels = std::min(a->decoder->ch_layout.nb_channels, 2);
  if (!setupResampler(*a)) {
    why = "the sound cannot be converted";
    return nullptr;
  }
  const double start = s->start_time != AV_NOPTS_VALUE ? double(s->start_time) * av_q2d(s->time_base) : 0.0;
  // Sample 0 is the video's first frame when there is video, so both keep their offset.
  a->origin = videoStart ? *videoStart : start;
  double end = 0;
  if (s->duration != AV_NOPTS_VALUE && s->duration > 0) {
    end = start + double(s->duration) * av_q2d(s->time_base);
  } else if (f->duration != AV_NOPTS_VALUE && f->duration > 0) {
    end = double(f->duration) / AV_TIME_BASE +
          (f->start_time != AV_NOPTS_VALUE ? double(f->start_time) / AV_TIME_BASE : 0.0);
  }
  a->sampleCount = std::max<std::int64_t>(0, std::llround((end - a->origin) * a->rate));
  if (a->sampleCount > INT32_MAX) {
    a->sampleCount = INT32_MAX;
  }
  a->wave.wFormatTag = 3;
  a->wave.nChannels = std::uint16_t(a->channels);
  a->wave.nSamplesPerSec = std::uint32_t(a->rate);
  a->wave.wBitsPerSample = 32;
  a->wave.nBlockAlign = std::uint16_t(a->channels * 4);
  a->wave.nAvgBytesPerSec = a->wave.nSamplesPerSec * a->wave.nBlockAlign;
  a->wave.cbSize = 0;
  return a;
}

// Decodes the next frame into pending; false at the end.
bool decodeAudio(Audio& a)
{
  for (;;) {
    const int got = av().avcodec_receive_frame(a.decoder.get(), a.frame.get());
    if (got == 0) {
      AVFrame* fr = a.frame.get();
      const char* fault = Ffmpeg::soundFault(av(), fr);
      if (!fault &&
          (fr->format != a.swrKey[0] || fr->sample_rate != a.swrKey[1] || fr->ch_layout.nb_channels != a.swrKey[2])) {
        if (!setupResampler(a, &fr->ch_layout, fr->format, fr->sample_rate)) {
          fault = "the decoder gave sound that cannot be converted";
        }
      }
      if (fault) {
        a.damage->note(fault);
        av().av_frame_unref(fr);
        continue;
      }
      const std::int64_t t = frameTime(fr);
      std::int64_t position = a.pendingStart >= 0 ? a.pendingStart + std::int64_t(a.pending.size()) / a.channels : 0;
      if (t != AV_NOPTS_VALUE && (a.pendingStart < 0 || a.pending.empty())) {
        position = std::llround((double(t) * av_q2d(a.timeBase) - a.origin) * a.rate);
      }
      if (a.pendingStart < 0 || a.pending.empty()) {
        a.pendingStart = position;
        a.pending.clear();
      }
      const std::size_t old = a.pending.size();
      const int room = av().swr_get_out_samples(a.swr, fr->nb_samples);
      a.pending.resize(old + std::size_t(std::max(room, 0)) * std::size_t(a.channels));
      std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(a.pending.data() + old)};
      const int n =
          av().swr_convert(a.swr, out, room, const_cast<const std::uint8_t**>(fr->extended_data), fr->nb_samples);
      a.pending.resize(old + std::size_t(std::max(n, 0)) * std::size_t(a.channels));
      av().av_frame_unref(fr);
      return true;
    }
    if (got == AVERROR_EOF || a.eof) {
      a.eof = true;
      return false;
    }
    if (got != AVERROR(EAGAIN)) {
      return false;
    }
    AVPacket* p = a.packet.get();
    int read = 0;
    while ((read = av().av_read_frame(a.format.get(), p)) >= 0 && p->stream_index != a.stream) {
      av().av_packet_unref(p);
    }
    if (read < 0) {
      av().avcodec_send_packet(a.decoder.get(), nullptr);
    } else {
      av().avcodec_send_packet(a.decoder.get(), p);
      av().av_packet_unref(p);
    }
  }
}

void seekAudio(Audio& a, std::int64_t sample)
{
  // A pre-roll before the wanted sample: decoders need the frames before it to rebuild it.
  const double seconds = a.origin + double(sample) / a.rate - 0.25;
  const AVStream* s = a.format->streams[a.stream];
  std::int64_t ts = std::int64_t(std::floor(seconds / av_q2d(a.timeBase)));
  // Nothing lies before the stream's start: a seek there would fail and leave the demuxer where
  // it was.
  if (s->start_time != AV_NOPTS_VALUE) {
    ts = std::max(ts, s->start_time);
  }
  if (av().av_seek_frame(a.format.get(), a.stream, ts, AVSEEK_FLAG_BACKWARD) < 0) {
    av().av_seek_frame(a.format.get(), a.stream, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
  }
  av().avcodec_flush_buffers(a.decoder.get());
  av().swr_free(&a.swr);
  setupResampler(a);
  a.pending.clear();
  a.pendingStart = -1;
  a.eof = false;
}

void readAudio(Audio& a, int start, int length, float* out)
{
  const std::int64_t want = start;
  const std::int64_t end = std::min<std::int64_t>(want + length, a.sampleCount);
  if (end <= want) {
    return;
  }
  const std::int64_t have = a.pendingStart >= 0 ? a.pendingStart + std::int64_t(a.pending.size()) / a.channels : -1;
  // Sequential reads go on from the decoded samples; anything else seeks.
  if (a.pendingStart < 0 || want < a.pendingStart || want > have + a.rate / 4) {
    seekAudio(a, want);
  }
  std::int64_t next = want;
  while (next < end) {
    const std::int64_t pendingEnd = a.pendingStart + std::int64_t(a.pending.size()) / a.channels;
    if (a.pendingStart >= 0 && next >= a.pendingStart && next < pendingEnd) {
      const std::int64_t n = std::min(end, pendingEnd) - next;
      std::memcpy(out + (next - want) * a.channels, a.pending.data() + (next - a.pendingStart) * a.channels,
                  std::size_t(n) * std::size_t(a.channels) * sizeof(float));
      next += n;
      continue;
    }
    if (a.pendingStart >= 0 && a.pendingStart > next) {
      next = std::min(end, a.pendingStart); // a gap in the stream stays silent
      continue;
    }
    // Drop what lies before the wanted sample, then decode on.
    if (a.pendingStart >= 0 && pendingEnd <= next) {
      a.pendingStart = pendingEnd;
      a.pending.clear();
    }
    if (!decodeAudio(a)) {
      // Sound that ends well before its stated length: a cut or damaged file.
      if (end - next > a.rate / 4) {
        a.damage->note("the sound ends before its stated length");
      }
      break;
    }
  }
  // Keep only what the next sequential read needs.
  const std::int64_t pendingEnd = a.pendingStart + std::int64_t(a.pending.size()) / a.channels;
  if (a.pendingStart >= 0 && end > a.pendingStart && end <= pendingEnd) {
    a.pending.erase(a.pending.begin(), a.pending.begin() + (end - a.pendingStart) * a.channels);
    a.pendingStart = end;
  }
}

// ---- the table ----

INPUT_HANDLE funcOpen(const wchar_t* file)
{
  try {
    if (!file || !ffmpegLoaded()) {
      return nullptr;
    }
    const std::string path = narrowPath(file);
    auto handle = std::make_unique<File>();
    handle->damage = std::make_shared<Damage>();
    handle->damage->path = path;
    std::string videoWhy, audioWhy;
    handle->video = openVideo(path, handle->damage, videoWhy, Tracks{});
    double videoStart = 0;
    if (handle->video) {
      videoStart = double(handle->video->pts.front()) * av_q2d(handle->video->timeBase);
    }
    handle->audio = openAudio(path, handle->video ? &videoStart : nullptr, handle->damage, audioWhy, Tracks{});
    if (!handle->video && !handle->audio) {
      // The reason for the refusal: the host takes this line for it.
      const std::string& why = !videoWhy.empty() ? videoWhy : audioWhy;
      logWarn(why.empty() ? "the file holds no video or sound that can be read" : why);
      return nullptr;
    }
    handle->path = path;
    if (handle->video) {
      handle->videoTrack = ordinalOf(handle->video->format.get(), AVMEDIA_TYPE_VIDEO, handle->video->stream);
    }
    if (handle->audio) {
      handle->audioTrack = ordinalOf(handle->audio->format.get(), AVMEDIA_TYPE_AUDIO, handle->audio->stream);
    }
    return handle.release();
  } catch (...) {
    logWarn("open failed");
    return nullptr;
  }
}

bool funcClose(INPUT_HANDLE ih)
{
  delete static_cast<File*>(ih);
  return true;
}

bool funcInfoGet(INPUT_HANDLE ih, INPUT_INFO* info)
{
  File* file = static_cast<File*>(ih);
  if (!file || !info) {
    return false;
  }
  if (Video* v = file->video.get()) {
    info->flag |= INPUT_INFO_FLAG_VIDEO;
    if (v->variable) {
      info->flag |= INPUT_INFO_FLAG_TIME_TO_FRAME;
    }
    info->rate = v->rate;
    info->scale = v->scale;
    info->n = int32_t(std::min<std::size_t>(v->pts.size(), INT32_MAX));
    info->format = &v->header;
    info->format_size = sizeof(BITMAPINFOHEADER);
  }
  if (Audio* a = file->audio.get()) {
    info->flag |= INPUT_INFO_FLAG_AUDIO;
    info->audio_n = int32_t(a->sampleCount);
    info->audio_format = &a->wave;
    info->audio_format_size = sizeof(WAVEFORMATEX);
  }
  return true;
}

int funcReadVideo(INPUT_HANDLE ih, int frame, void* buf)
{
  File* file = static_cast<File*>(ih);
  if (!file || !file->video || !buf) {
    return 0;
  }
  Video& v = *file->video;
  try {
    std::lock_guard<std::mutex> lock(v.mutex);
    sourceOf(v.format.get()).arm();
    const int n = std::clamp(frame, 0, int(v.pts.size()) - 1);
    if (!readFrame(v, n)) {
      v.damage->note("frame " + std::to_string(n) + " cannot be decoded");
    }
    // The last good picture stands in for a frame that cannot be had; before the first, a clear one.
    if (!v.picture || !convertFrame(v, buf)) {
      std::memset(buf, 0, v.header.biSizeImage);
    }
    return int(v.header.biSizeImage);
  } catch (...) {
    return 0;
  }
}

int funcReadAudio(INPUT_HANDLE ih, int start, int length, void* buf)
{
  File* file = static_cast<File*>(ih);
  if (!file || !file->audio || !buf || start < 0 || length <= 0) {
    return 0;
  }
  Audio& a = *file->audio;
  try {
    std::lock_guard<std::mutex> lock(a.mutex);
    sourceOf(a.format.get()).arm();
    readAudio(a, start, length, static_cast<float*>(buf));
    return length;
  } catch (...) {
    return 0;
  }
}

// Type 0 video, 1 audio: index -1 gives the number of tracks; else the track is chosen (opened
// anew unless it is the one open) and the index comes back, or -1 when it cannot be opened.
int funcSetTrack(INPUT_HANDLE ih, int type, int index)
{
  File* file = static_cast<File*>(ih);
  if (!file || (type != 0 && type != 1)) {
    return -1;
  }
  try {
    const AVFormatContext* f = file->video ? file->video->format.get() : file->audio->format.get();
    const AVMediaType kind = type == 0 ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    const int count = int(streamsOf(f, kind).size());
    if (index < 0) {
      return count;
    }
    if (index >= count) {
      return -1;
    }
    if (type == 0) {
      if (file->video && file->videoTrack == index) {
        return index;
      }
      std::string why;
      auto video = openVideo(file->path, file->damage, why, {index, file->audio ? file->audioTrack : -1});
      if (!video) {
        return -1;
      }
      file->video = std::move(video);
      file->videoTrack = index;
      return index;
    }
    if (file->audio && file->audioTrack == index) {
      return index;
    }
    double videoStart = 0;
    if (file->video) {
      videoStart = double(file->video->pts.front()) * av_q2d(file->video->timeBase);
    }
    std::string why;
    auto audio = openAudio(file->path, file->video ? &videoStart : nullptr, file->damage, why,
                           {file->video ? file->videoTrack : -1, index});
    if (!audio) {
      return -1;
    }
    file->audio = std::move(audio);
    file->audioTrack = index;
    return index;
  } catch (...) {
    return -1;
  }
}

int funcTimeToFrame(INPUT_HANDLE ih, double time)
{
  File* file = static_cast<File*>(ih);
  if (!file || !file->video) {
    return 0;
  }
  const Video& v = *file->video;
  // The frame shown at the time: the last one that starts at or before it.
  const double t = time / av_q2d(v.timeBase) + double(v.pts.front());
  const auto it = std::upper_bound(v.pts.begin(), v.pts.end(), std::int64_t(std::floor(t + 1e-6)));
  return it == v.pts.begin() ? 0 : int(it - v.pts.begin() - 1);
}

INPUT_PLUGIN_TABLE g_table = {
    INPUT_PLUGIN_FLAG_VIDEO | INPUT_PLUGIN_FLAG_AUDIO | INPUT_PLUGIN_FLAG_CONCURRENT | INPUT_PLUGIN_FLAG_MULTI_TRACK,
    L"FFmpeg Media File Reader",
    L"MediaFile (*.mp4;*.mov;*.mkv;*.webm;*.m4a;*.mp3)\0*.mp4;*.mov;*.mkv;*.webm;*.m4a;*.mp3\0",
    L"FFmpeg Media File Reader: MP4, MOV, MKV, WebM through libavformat and libavcodec",
    funcOpen,
    funcClose,
    funcInfoGet,
    funcReadVideo,
    funcReadAudio,
    nullptr,
    funcSetTrack,
    funcTimeToFrame,
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) void InitializeLogger(LOG_HANDLE* handle) { g_log = handle; }

__attribute__((visibility("default"))) INPUT_PLUGIN_TABLE* GetInputPluginTable() { return &g_table; }

__attribute__((visibility("default"))) void UninitializePlugin() { g_log = nullptr; }

// For tests: sets the time limit of one call into the library, so that a file that would hold a
// call for long shows its end quickly; gives the limit it replaces.
__attribute__((visibility("default"))) int Tavrin2SetReadTimeLimit(int milliseconds)
{
  return g_timeLimitMs.exchange(std::max(milliseconds, 1));
}
}
