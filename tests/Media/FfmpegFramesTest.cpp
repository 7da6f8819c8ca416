// The checks a decoded frame passes before the scaler or the resampler reads it: a good frame of
// FFmpeg's own making passes, and each kind of damage a decoder of a damaged file may hand on is
// caught.
#include <gtest/gtest.h>

#include <functional>

#include "Media/Codec/FfmpegCodec.h"
#include "Media/Codec/FfmpegFrames.h"

namespace {

struct FrameDeleter {
  // av_frame_free takes the address of the pointer and nulls it, which here is only the by-value
  // parameter. It releases the buffers through the frame's own references in buf, so a case that
  // nulls or changes data and linesize still leaks nothing.
  void operator()(AVFrame* f) const { Media::ffmpeg().av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

FramePtr picture(int format, int width, int height)
{
  // Format, width and height must be set before av_frame_get_buffer, which sizes the planes from
  // them; an alignment of 0 lets FFmpeg choose one. The result is checked with EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  FramePtr f(Media::ffmpeg().av_frame_alloc());
  f->format = format;
  f->width = width;
  f->height = height;
  EXPECT_GE(Media::ffmpeg().av_frame_get_buffer(f.get(), 0), 0);
  return f;
}

FramePtr sound(int format, int channels, int samples)
{
  FramePtr f(Media::ffmpeg().av_frame_alloc());
  f->format = format;
  f->nb_samples = samples;
  // The allocation needs the format, the sample count and the channel layout, but not the rate.
  // The rate is set because soundFault rejects a frame whose rate is 0.
  f->sample_rate = 48000;
  Media::ffmpeg().av_channel_layout_default(&f->ch_layout, channels);
  EXPECT_GE(Media::ffmpeg().av_frame_get_buffer(f.get(), 0), 0);
  return f;
}

} // namespace

TEST(FfmpegFrames, PicturesWithoutAFormatOrPlanesAreCaught)
{
  ASSERT_TRUE(Media::prepareFfmpeg());
  const Ffmpeg::Functions& av = Media::ffmpeg();
  struct Case {
    const char* name;
    int format;
    std::function<void(AVFrame&)> damage;
    bool good;
  };
  // Each damage changes one field after the buffers were made for 64 x 36, so the fields no longer
  // agree with the memory. In the last case linesize counts bytes: a BGRA row of 64 pixels has at
  // least 256, and a width of 256 would need 1024. A negative linesize is valid, so row length has
  // to be judged by its magnitude.
  const Case cases[] = {
      {"yuv420p as made", AV_PIX_FMT_YUV420P, [](AVFrame&) {}, true},
      {"nv12 as made", AV_PIX_FMT_NV12, [](AVFrame&) {}, true},
      {"pal8 as made", AV_PIX_FMT_PAL8, [](AVFrame&) {}, true},
      {"flipped rows", AV_PIX_FMT_YUV420P, [](AVFrame& f) { f.linesize[0] = -f.linesize[0]; }, true},
      // What a decoder call that gave nothing leaves in the frame it was given.
      {"no format", AV_PIX_FMT_YUV420P, [](AVFrame& f) { f.format = AV_PIX_FMT_NONE; }, false},
      {"a format past the table", AV_PIX_FMT_YUV420P, [](AVFrame& f) { f.format = 100000; }, false},
      {"a hardware surface", AV_PIX_FMT_YUV420P, [](AVFrame& f) { f.format = AV_PIX_FMT_VAAPI; }, false},
      {"no width", AV_PIX_FMT_YUV420P, [](AVFrame& f) { f.width = 0; }, false},
      {"a side past the bound", AV_PIX_FMT_YUV420P, [](AVFrame& f) { f.height = 20000; }, false},
      {"chroma plane missing", AV_PIX_FMT_YUV420P, [](AVFrame& f) { f.data[2] = nullptr; }, false},
      {"interleaved chroma missing", AV_PIX_FMT_NV12, [](AVFrame& f) { f.data[1] = nullptr; }, false},
      {"rows narrower than the picture", AV_PIX_FMT_YUV420P, [](AVFrame& f) { f.linesize[0] = 10; }, false},
      {"no palette", AV_PIX_FMT_PAL8, [](AVFrame& f) { f.data[1] = nullptr; }, false},
      {"wider than its rows", AV_PIX_FMT_BGRA, [](AVFrame& f) { f.width = f.linesize[0]; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new frame for each case keeps one case's damage out of the next.
    FramePtr f = picture(c.format, 64, 36);
    c.damage(*f);
    // A null result means no fault, so one comparison checks both that good frames pass and that
    // damaged ones are reported.
    EXPECT_EQ(Ffmpeg::pictureFault(av, f.get()) == nullptr, c.good);
  }
  EXPECT_NE(Ffmpeg::pictureFault(av, nullptr), nullptr);
}

TEST(FfmpegFrames, SoundWithoutSamplesOrPlanesIsCaught)
{
  ASSERT_TRUE(Media::prepareFfmpeg());
  const Ffmpeg::Functions& av = Media::ffmpeg();
  struct Case {
    const char* name;
    int format;
    std::function<void(AVFrame&)> damage;
    bool good;
  };
  // The sizes follow from 2 channels of 1024 samples. A float plane needs 4096 bytes, and four
  // times the samples need 16384, well past any alignment padding. Interleaved 16-bit stereo also
  // takes 4096 bytes, while 6 channels would take 12288.
  const Case cases[] = {
      {"planar float as made", AV_SAMPLE_FMT_FLTP, [](AVFrame&) {}, true},
      {"interleaved 16 bits as made", AV_SAMPLE_FMT_S16, [](AVFrame&) {}, true},
      {"no samples", AV_SAMPLE_FMT_FLTP, [](AVFrame& f) { f.nb_samples = 0; }, false},
      {"no format", AV_SAMPLE_FMT_FLTP, [](AVFrame& f) { f.format = AV_SAMPLE_FMT_NONE; }, false},
      {"a format past the table", AV_SAMPLE_FMT_FLTP, [](AVFrame& f) { f.format = 1000; }, false},
      {"no rate", AV_SAMPLE_FMT_FLTP, [](AVFrame& f) { f.sample_rate = 0; }, false},
      {"a channel's plane missing", AV_SAMPLE_FMT_FLTP, [](AVFrame& f) { f.extended_data[1] = nullptr; }, false},
      {"more samples than the planes hold", AV_SAMPLE_FMT_FLTP, [](AVFrame& f) { f.nb_samples *= 4; }, false},
      // Interleaved: one plane holds every channel, so the stated channels must fit it.
      {"more channels than the plane holds", AV_SAMPLE_FMT_S16, [](AVFrame& f) { f.ch_layout.nb_channels = 6; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramePtr f = sound(c.format, 2, 1024);
    c.damage(*f);
    EXPECT_EQ(Ffmpeg::soundFault(av, f.get()) == nullptr, c.good);
  }
}
