#pragma once
// The checks a decoded frame passes before the scaler or the resampler reads it. A damaged or cut
// file can make a decoder hand on a frame that holds no picture or sound (no format, missing
// planes); libswscale and libswresample take such a frame on trust and abort or read out of
// bounds. Header only, like the function table, so that the shipped plug-ins use the same checks.
#include "Media/Codec/FfmpegLibrary.h"

namespace Ffmpeg {

inline constexpr int kMaxPictureSide = 16384;
inline constexpr int kMaxSoundChannels = 64;
inline constexpr int kMaxSoundRate = 768000;
inline constexpr int kMaxFrameSamples = 1 << 20;

// Why the picture cannot be converted; null when it can. Every plane of its format must be there
// with rows at least as wide as the picture.
inline const char* pictureFault(const Functions& av, const AVFrame* f)
{
  if (!f || f->format < 0) {
    return "the decoder gave a frame without a picture";
  }
  if (f->width <= 0 || f->height <= 0 || f->width > kMaxPictureSide || f->height > kMaxPictureSide) {
    return "the decoder gave a picture size out of range";
  }
  const auto format = AVPixelFormat(f->format);
  const AVPixFmtDescriptor* d = av.av_pix_fmt_desc_get(format);
  if (!d || (d->flags & AV_PIX_FMT_FLAG_HWACCEL) || av.sws_isSupportedInput(format) <= 0) {
    return "the decoder gave a pixel format that cannot be converted";
  }
  const int planes = av.av_pix_fmt_count_planes(format);
  if (planes <= 0 || planes > AV_NUM_DATA_POINTERS) {
    return "the decoder gave a pixel format that cannot be converted";
  }
  for (int p = 0; p < planes; ++p) {
    const int row = av.av_image_get_linesize(format, f->width, p);
    const int stride = f->linesize[p] < 0 ? -f->linesize[p] : f->linesize[p];
    if (!f->data[p] || row <= 0 || stride < row) {
      return "the decoder gave a picture with a plane missing or too narrow";
    }
  }
  if ((d->flags & AV_PIX_FMT_FLAG_PAL) && !f->data[1]) {
    return "the decoder gave a picture without its palette";
  }
  return nullptr;
}

// Why the sound cannot be resampled; null when it can. Every channel's plane (one plane for
// interleaved formats) must hold the frame's samples.
inline const char* soundFault(const Functions& av, const AVFrame* f)
{
  if (!f || f->nb_samples <= 0 || f->nb_samples > kMaxFrameSamples) {
    return "the decoder gave a sound frame without samples";
  }
  const int channels = f->ch_layout.nb_channels;
  if (channels <= 0 || channels > kMaxSoundChannels || f->sample_rate <= 0) {
    return "the decoder gave sound channels or a rate out of range";
  }
  const int size =
      f->format >= 0 && f->format < AV_SAMPLE_FMT_NB ? av.av_get_bytes_per_sample(AVSampleFormat(f->format)) : 0;
  if (size <= 0) {
    return "the decoder gave a sample format that cannot be converted";
  }
  const bool planar = av.av_sample_fmt_is_planar(AVSampleFormat(f->format)) != 0;
  const long long bytes = (long long)f->nb_samples * size * (planar ? 1 : channels);
  if (!f->extended_data || f->linesize[0] < bytes) {
    return "the decoder gave sound planes that do not hold its samples";
  }
  for (int p = 0; p < (planar ? channels : 1); ++p) {
    if (!f->extended_data[p]) {
      return "the decoder gave sound planes that do not hold its samples";
    }
  }
  return nullptr;
}

} // namespace Ffmpeg
