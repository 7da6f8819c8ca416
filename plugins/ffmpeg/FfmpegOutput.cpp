// The output plug-in for MP4: H.264 (libx264) and AAC through libavcodec and libavformat. The
// settings dialog chooses the quality (x264's constant rate factor) and the speed preset; they
// are kept in "ffmpeg-output.ini" of the per-user configuration folder.
//
// The picture keeps the scene's size: yuv420p where both sides are even, else yuv444p (x264's
// High 4:4:4 profile), whose chroma takes odd sizes; 4:2:0 cannot (H.264 crops it in steps of 2).
// The picture is converted with the matrix the readers assume for its size (BT.709 from 720 rows
// on, else BT.601), limited range, and the stream is tagged so.
//
// A cancel ends the file at the last frame handed to the encoder: x264's delayed frames are
// flushed and the sound stops at the same point, so the file holds what the footer counted.
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Media/Codec/FfmpegLibrary.h"
#include "Plugin/Host/PluginTables.h"

namespace {

LOG_HANDLE* g_log = nullptr;

void logError(const std::string& text)
{
  if (g_log) {
    const std::wstring wide(text.begin(), text.end());
    g_log->error(g_log, wide.c_str());
  }
}

// FFmpeg's functions; the library is loaded by the first file this plug-in opens (an entry point
// checks Ffmpeg::load() before anything reaches here).
const Ffmpeg::Functions& av() { return *Ffmpeg::load(); }

// False, and the loader's reason in the log, when FFmpeg cannot be loaded.
bool ffmpegLoaded()
{
  if (Ffmpeg::load()) {
    return true;
  }
  logError("FFmpeg not loaded: " + Ffmpeg::loadError());
  return false;
}

const char* const kPresets[] = {"ultrafast", "superfast", "veryfast", "faster",  "fast",
                                "medium",    "slow",      "slower",   "veryslow"};

struct Settings {
  int quality = 20;
  std::string preset = "veryfast";
};

QString settingsPath()
{
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/tavrin2/ffmpeg-output.ini";
}

Settings loadSettings()
{
  QSettings ini(settingsPath(), QSettings::IniFormat);
  Settings s;
  s.quality = std::clamp(ini.value("quality", s.quality).toInt(), 0, 51);
  const std::string preset = ini.value("preset", QString::fromStdString(s.preset)).toString().toStdString();
  if (std::find(std::begin(kPresets), std::end(kPresets), preset) != std::end(kPresets)) {
    s.preset = preset;
  }
  return s;
}

void saveSettings(const Settings& s)
{
  QSettings ini(settingsPath(), QSettings::IniFormat);
  ini.setValue("quality", s.quality);
  ini.setValue("preset", QString::fromStdString(s.preset));
}

std::string narrowPath(const wchar_t* path) { return QString::fromWCharArray(path).toUtf8().toStdString(); }

std::string errorText(int code)
{
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av().av_strerror(code, text, sizeof text);
  return text;
}

struct Writer {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* sound = nullptr;
  AVPacket* packet = nullptr;
  bool opened = false;
  bool headerWritten = false;
  std::int64_t samplesWritten = 0;
  std::vector<float> pending; // interleaved stereo not yet in an AAC frame

  ~Writer()
  {
    if (headerWritten) {
      av().av_write_trailer(format);
    }
    if (opened) {
      av().avio_closep(&format->pb);
    }
    av().sws_freeContext(sws);
    av().av_frame_free(&picture);
    av().av_frame_free(&sound);
    av().av_packet_free(&packet);
    av().avcodec_free_context(&video);
    av().avcodec_free_context(&audio);
    av().avformat_free_context(format);
  }

  // Sends a frame (null: the end) and writes every packet it gives.
  bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame)
  {
    int result = av().avcodec_send_frame(codec, frame);
    if (result < 0) {
      logError("avcodec_send_frame: " + errorText(result));
      return false;
    }
    while ((result = av().avcodec_receive_packet(codec, packet)) >= 0) {
      av().av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      result = av().av_interleaved_write_frame(format, packet);
      if (result < 0) {
        logError("av_interleaved_write_frame: " + errorText(result));
        return false;
      }
    }
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF;
  }
};

bool openVideo(Writer& w, const OUTPUT_INFO& info, const Settings& settings)
{
  const AVCodec* codec = av().avcodec_find_encoder_by_name("libx264");
  if (!codec) {
    codec = av().avcodec_find_encoder(AV_CODEC_ID_H264);
  }
  if (!codec) {
    logError("no H.264 encoder");
    return false;
  }
  w.video = av().avcodec_alloc_context3(codec);
  w.video->width = info.w;
  w.video->height = info.h;
  w.video->pix_fmt = (info.w | info.h) & 1 ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
  w.video->time_base = AVRational{info.scale, info.rate};
  w.video->framerate = AVRational{info.rate, info.scale};
  w.video->sample_aspect_ratio = AVRational{1, 1};
  const bool hd = w.video->height >= 720;
  w.video->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
  w.video->color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
  w.video->color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
  w.video->color_range = AVCOL_RANGE_MPEG;
  if (w.format->oformat->flags & AVFMT_GLOBALHEADER) {
    w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  w.video->thread_count = 0; // x264's own threads, as many as it finds cores
  av().av_opt_set(w.video->priv_data, "preset", settings.preset.c_str(), 0);
  av().av_opt_set_double(w.video->priv_data, "crf", settings.quality, 0);
  int result = av().avcodec_open2(w.video, codec, nullptr);
  if (result < 0) {
    logError("avcodec_open2 (video): " + errorText(result));
    return false;
  }
  w.videoStream = av().avformat_new_stream(w.format, nullptr);
  av().avcodec_parameters_from_context(w.videoStream->codecpar, w.video);
  w.videoStream->time_base = w.video->time_base;
  w.videoStream->avg_frame_rate = w.video->framerate;
  w.picture = av().av_frame_alloc();
  w.picture->format = w.video->pix_fmt;
  w.picture->width = w.video->width;
  w.picture->height = w.video->height;
  if (av().av_frame_get_buffer(w.picture, 0) < 0) {
    return false;
  }
  w.sws = av().sws_getContext(w.video->width, w.video->height, AV_PIX_FMT_BGR24, w.video->width, w.video->height,
                              w.video->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!w.sws) {
    return false;
  }
  const int* matrix = av().sws_getCoefficients(hd ? SWS_CS_ITU709 : SWS_CS_ITU601);
  av().sws_setColorspaceDetails(w.sws, matrix, 1, matrix, 0, 0, 1 << 16, 1 << 16);
  return true;
}

bool openAudio(Writer& w, const OUTPUT_INFO& info)
{
  const AVCodec* codec = av().avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) {
    logError("no AAC encoder");
    return false;
  }
  w.audio = av().avcodec_alloc_context3(codec);
  w.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
  w.audio->sample_rate = info.audio_rate;
  av().av_channel_layout_default(&w.audio->ch_layout, 2);
  w.audio->bit_rate = 192000;
  w.audio->time_base = AVRational{1, info.audio_rate};
  if (w.format->oformat->flags & AVFMT_GLOBALHEADER) {
    w.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  const int result = av().avcodec_open2(w.audio, codec, nullptr);
  if (result < 0) {
    logError("avcodec_open2 (audio): " + errorText(result));
    return false;
  }
  w.audioStream = av().avformat_new_stream(w.format, nullptr);
  av().avcodec_parameters_from_context(w.audioStream->codecpar, w.audio);
  w.audioStream->time_base = w.audio->time_base;
  w.sound = av().av_frame_alloc();
  w.sound->format = w.audio->sample_fmt;
  w.sound->nb_samples = w.audio->frame_size > 0 ? w.audio->frame_size : 1024;
  w.sound->sample_rate = w.audio->sample_rate;
  av().av_channel_layout_copy(&w.sound->ch_layout, &w.audio->ch_layout);
  return av().av_frame_get_buffer(w.sound, 0) >= 0;
}

// The frame in the encoder's layout, from the host's 24-bit picture (bottom row first).
bool putPicture(Writer& w, const OUTPUT_INFO& info, const std::uint8_t* bgr)
{
  const int rowBytes = (info.w * 3 + 3) & ~3;
  if (av().av_frame_make_writable(w.picture) < 0) {
    return false;
  }
  // Straight from the host's rows, the top one last.
  const std::uint8_t* planes[1] = {bgr + std::size_t(info.h - 1) * std::size_t(rowBytes)};
  const int strides[1] = {-rowBytes};
  av().sws_scale(w.sws, planes, strides, 0, info.h, w.picture->data, w.picture->linesize);
  return true;
}

// The sound up to sample `until` in whole AAC frames; with `last` the rest too, as a short frame.
bool putSound(Writer& w, const OUTPUT_INFO& info, std::int64_t until, bool last)
{
  const std::int64_t have = w.samplesWritten + std::int64_t(w.pending.size() / 2);
  if (until > have) {
    int read = 0;
    const auto* samples = static_cast<const float*>(info.func_get_audio(int(have), int(until - have), &read, 3));
    if (samples && read > 0) {
      w.pending.insert(w.pending.end(), samples, samples + std::size_t(std::min<std::int64_t>(read, until - have)) * 2);
    }
    // A short read (the end of the scene) is made up with silence.
    w.pending.resize(std::size_t(until - w.samplesWritten) * 2, 0.0f);
  }
  const int size = w.sound->nb_samples;
  while (int(w.pending.size() / 2) >= size || (last && !w.pending.empty())) {
    const int n = std::min<int>(size, int(w.pending.size() / 2));
    if (av().av_frame_make_writable(w.sound) < 0) {
      return false;
    }
    auto* left = reinterpret_cast<float*>(w.sound->data[0]);
    auto* right = reinterpret_cast<float*>(w.sound->data[1]);
    for (int i = 0; i < size; ++i) {
      left[i] = i < n ? w.pending[std::size_t(2 * i)] : 0.0f;
      right[i] = i < n ? w.pending[std::size_t(2 * i + 1)] : 0.0f;
    }
    w.sound->nb_samples = n;
    w.sound->pts = w.samplesWritten;
    const bool sent = w.encode(w.audio, w.audioStream, w.sound);
    w.sound->nb_samples = size;
    if (!sent) {
      return false;
    }
    w.samplesWritten += n;
    w.pending.erase(w.pending.begin(), w.pending.begin() + std::ptrdiff_t(n) * 2);
  }
  return true;
}

bool output(OUTPUT_INFO* info)
{
  if (!info || info->w <= 0 || info->h <= 0 || info->rate <= 0 || info->scale <= 0 || info->n <= 0 ||
      info->audio_rate <= 0 || !info->savefile) {
    return false;
  }
  const Settings settings = loadSettings();
  const std::string path = narrowPath(info->savefile);
  Writer w;
  if (av().avformat_alloc_output_context2(&w.format, nullptr, "mp4", path.c_str()) < 0 || !w.format) {
    logError("avformat_alloc_output_context2 failed");
    return false;
  }
  w.packet = av().av_packet_alloc();
  const bool withAudio = info->audio_n > 0;
  if (!openVideo(w, *info, settings) || (withAudio && !openAudio(w, *info))) {
    return false;
  }
  // The name is a file's, whatever it looks like: a name such as "rtmp://..." is not a network
  // address to send the movie to.
  av().av_opt_set(w.format, "protocol_whitelist", "file", 0);
  int result = av().avio_open(&w.format->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE);
  if (result < 0) {
    logError("avio_open: " + errorText(result));
    return false;
  }
  w.opened = true;
  result = av().avformat_write_header(w.format, nullptr);
  if (result < 0) {
    logError("avformat_write_header: " + errorText(result));
    return false;
  }
  w.headerWritten = true;
  info->func_set_buffer_size(8, 8);

  // The sound that goes with the first `frames` frames.
  const auto soundOf = [info](int frames) {
    return std::min<std::int64_t>(info->audio_n,
                                  std::int64_t(frames) * info->scale * std::int64_t(info->audio_rate) / info->rate);
  };
  int written = 0;
  while (written < info->n && !info->func_is_abort()) {
    const auto* bgr = static_cast<const std::uint8_t*>(info->func_get_video(written, 0));
    // Cancelled while the frame was awaited: it may not have been rendered.
    if (info->func_is_abort()) {
      break;
    }
    if (!bgr || !putPicture(w, *info, bgr)) {
      return false;
    }
    w.picture->pts = written;
    if (!w.encode(w.video, w.videoStream, w.picture)) {
      return false;
    }
    ++written;
    if (withAudio && !putSound(w, *info, soundOf(written), false)) {
      return false;
    }
    info->func_rest_time_disp(written, info->n);
  }
  // Finished or cancelled, the file ends with the last frame written.
  if ((withAudio && !putSound(w, *info, soundOf(written), true)) || !w.encode(w.video, w.videoStream, nullptr) ||
      (withAudio && !w.encode(w.audio, w.audioStream, nullptr))) {
    return false;
  }
  w.headerWritten = false;
  result = av().av_write_trailer(w.format);
  if (result < 0) {
    logError("av_write_trailer: " + errorText(result));
    return false;
  }
  return true;
}

bool funcOutput(OUTPUT_INFO* info)
{
  try {
    return ffmpegLoaded() && output(info);
  } catch (...) {
    logError("output failed");
    return false;
  }
}

bool funcConfig(void*, void*)
{
  try {
    Settings settings = loadSettings();
    QDialog dialog;
    dialog.setObjectName("Mp4OutputSettings");
    dialog.setWindowTitle(QString::fromUtf8("MP4 出力の設定"));
    auto* form = new QFormLayout(&dialog);
    auto* quality = new QSpinBox(&dialog);
    quality->setObjectName("quality");
    quality->setRange(0, 51);
    quality->setValue(settings.quality);
    quality->setToolTip(QString::fromUtf8("小さいほど高画質 (0-51)"));
    auto* preset = new QComboBox(&dialog);
    preset->setObjectName("preset");
    for (const char* p : kPresets) {
      preset->addItem(p);
    }
    preset->setCurrentText(QString::fromStdString(settings.preset));
    form->addRow(QString::fromUtf8("品質"), quality);
    form->addRow(QString::fromUtf8("プリセット"), preset);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) {
      return false;
    }
    settings.quality = quality->value();
    settings.preset = preset->currentText().toStdString();
    saveSettings(settings);
    return true;
  } catch (...) {
    return false;
  }
}

const wchar_t* funcGetConfigText()
{
  static thread_local std::wstring text;
  try {
    const Settings s = loadSettings();
    text = L"H.264 (crf " + std::to_wstring(s.quality) + L", " + std::wstring(s.preset.begin(), s.preset.end()) +
           L") / AAC 192kbps";
  } catch (...) {
    text.clear();
  }
  return text.c_str();
}

OUTPUT_PLUGIN_TABLE g_table = {
    3,
    L"MP4 File Output (H.264/AAC)",
    L"MP4 File (*.mp4)\0*.mp4\0",
    L"MP4 File Output: H.264 through libx264 and AAC, written by libavformat",
    funcOutput,
    funcConfig,
    funcGetConfigText,
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) void InitializeLogger(LOG_HANDLE* handle) { g_log = handle; }

__attribute__((visibility("default"))) OUTPUT_PLUGIN_TABLE* GetOutputPluginTable() { return &g_table; }

__attribute__((visibility("default"))) void UninitializePlugin() { g_log = nullptr; }
}
