/*
 * Opens five shared libraries with dlopen and fills a table of function pointers from them with
 * dlsym. One macro list drives both the declaration of the table and its filling, so the two
 * cannot drift apart. load() and loadError() both go through detail::loaded(), whose static holds
 * the result of the single detail::open() call. The load is all or nothing: one missing library or
 * function makes load() answer null, and loadError() then holds the reason.
 */
#pragma once
// FFmpeg's functions, taken from its libraries when a file first needs them instead of linked at
// program start: with what they pull in, the five libraries are about 130 shared objects that the
// loader would map and relocate before main (about 0.2 s) even in a run that decodes nothing.
// Header only, so that the shipped plug-ins use the same table (each shared object holds its own
// copy; the libraries are loaded once per process).
//
//   const Ffmpeg::Functions* av = Ffmpeg::load(); // null, and Ffmpeg::loadError() says why
//   av->avcodec_open2(...);
#include <dlfcn.h>

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace Ffmpeg {

// The list of functions the table offers, expanded once to declare the members and once to bind
// them. To use another FFmpeg function, add an X(name) line here; one of the included headers must
// declare it. Each entry is also a requirement: if the libraries lack it, the whole load fails,
// even for callers that would not have used that function. The order only decides which missing
// function is named in the error.
#define TAVRIN2_FFMPEG_FUNCTIONS(X)                                                                                    \
  X(av_buffer_create)                                                                                                  \
  X(av_channel_layout_copy)                                                                                            \
  X(av_channel_layout_default)                                                                                         \
  X(av_channel_layout_uninit)                                                                                          \
  X(av_codec_get_id)                                                                                                   \
  X(av_d2q)                                                                                                            \
  X(av_find_best_stream)                                                                                               \
  X(av_frame_alloc)                                                                                                    \
  X(av_frame_free)                                                                                                     \
  X(av_frame_get_buffer)                                                                                               \
  X(av_frame_make_writable)                                                                                            \
  X(av_frame_unref)                                                                                                    \
  X(av_freep)                                                                                                          \
  X(av_get_bytes_per_sample)                                                                                           \
  X(av_image_get_linesize)                                                                                             \
  X(av_interleaved_write_frame)                                                                                        \
  X(av_log_format_line2)                                                                                               \
  X(av_log_set_callback)                                                                                               \
  X(av_malloc)                                                                                                         \
  X(av_mallocz)                                                                                                        \
  X(av_new_packet)                                                                                                     \
  X(av_opt_set)                                                                                                        \
  X(av_opt_set_double)                                                                                                 \
  X(av_opt_set_int)                                                                                                    \
  X(av_packet_alloc)                                                                                                   \
  X(av_packet_free)                                                                                                    \
  X(av_packet_rescale_ts)                                                                                              \
  X(av_packet_unref)                                                                                                   \
  X(av_parser_close)                                                                                                   \
  X(av_parser_init)                                                                                                    \
  X(av_parser_parse2)                                                                                                  \
  X(av_pix_fmt_desc_get)                                                                                               \
  X(av_pix_fmt_count_planes)                                                                                           \
  X(av_probe_input_buffer2)                                                                                            \
  X(av_read_frame)                                                                                                     \
  X(av_sample_fmt_is_planar)                                                                                           \
  X(av_seek_frame)                                                                                                     \
  X(av_strerror)                                                                                                       \
  X(av_write_trailer)                                                                                                  \
  X(avcodec_alloc_context3)                                                                                            \
  X(avcodec_find_decoder)                                                                                              \
  X(avcodec_find_encoder)                                                                                              \
  X(avcodec_find_encoder_by_name)                                                                                      \
  X(avcodec_flush_buffers)                                                                                             \
  X(avcodec_free_context)                                                                                              \
  X(avcodec_open2)                                                                                                     \
  X(avcodec_parameters_alloc)                                                                                          \
  X(avcodec_parameters_copy)                                                                                           \
  X(avcodec_parameters_free)                                                                                           \
  X(avcodec_parameters_from_context)                                                                                   \
  X(avcodec_parameters_to_context)                                                                                     \
  X(avcodec_receive_frame)                                                                                             \
  X(avcodec_receive_packet)                                                                                            \
  X(avcodec_send_frame)                                                                                                \
  X(avcodec_send_packet)                                                                                               \
  X(avformat_alloc_context)                                                                                            \
  X(avformat_alloc_output_context2)                                                                                    \
  X(avformat_close_input)                                                                                              \
  X(avformat_find_stream_info)                                                                                         \
  X(avformat_free_context)                                                                                             \
  X(avformat_get_riff_audio_tags)                                                                                      \
  X(avformat_get_riff_video_tags)                                                                                      \
  X(avformat_new_stream)                                                                                               \
  X(avformat_open_input)                                                                                               \
  X(avformat_write_header)                                                                                             \
  X(avio_alloc_context)                                                                                                \
  X(avio_closep)                                                                                                       \
  X(avio_context_free)                                                                                                 \
  X(avio_open)                                                                                                         \
  X(swr_alloc_set_opts2)                                                                                               \
  X(swr_convert)                                                                                                       \
  X(swr_free)                                                                                                          \
  X(swr_get_out_samples)                                                                                               \
  X(swr_init)                                                                                                          \
  X(sws_alloc_context)                                                                                                 \
  X(sws_freeContext)                                                                                                   \
  X(sws_getCachedContext)                                                                                              \
  X(sws_getCoefficients)                                                                                               \
  X(sws_getColorspaceDetails)                                                                                          \
  X(sws_getContext)                                                                                                    \
  X(sws_init_context)                                                                                                  \
  X(sws_isSupportedInput)                                                                                              \
  X(sws_scale)                                                                                                         \
  X(sws_scale_frame)                                                                                                   \
  X(sws_setColorspaceDetails)

// One pointer per function, named and typed as the function.
struct Functions {
// decltype takes the pointer type from the FFmpeg header without evaluating the operand, so no
// link-time reference to the function arises. The leading :: names the global function rather than
// the member of the same name being declared. The semicolon belongs to the macro because the list
// puts no separator between its entries.
#define TAVRIN2_FFMPEG_SLOT(name) decltype(&::name) name = nullptr;
  // The entry X(av_d2q), for example, becomes decltype(&::av_d2q) av_d2q = nullptr; and so a call
  // reads av->av_d2q(...), with arguments checked as for the real function.
  TAVRIN2_FFMPEG_FUNCTIONS(TAVRIN2_FFMPEG_SLOT)
#undef TAVRIN2_FFMPEG_SLOT
};

namespace detail {
// The result of the one load attempt, kept whole so that the table and the reason for a failure
// share one lifetime.
struct Loaded {
  // Filled in list order; after a failed bind the entries from the missing one onwards are still
  // null, so the table is of use only together with ok.
  Functions functions;
  // Starts false and is set only after the last bind, so the early returns in open() report
  // failure without touching it.
  bool ok = false;
  // Stays empty on success. On failure it holds the loader's message, the name of the library, or
  // the first symbol that was not found.
  std::string error;
};

// Works in two passes: first all five libraries are opened, then each listed function is looked up
// in them. It throws nothing of its own and reports failure through the returned value. No handle
// is closed, since the pointers in the table are valid only while their libraries stay mapped.
inline Loaded open()
{
  // The names built below carry the major version the code was compiled against: a
  // LIBAVCODEC_VERSION_MAJOR of 61 would give libavcodec.so.61. Another major version may lay out
  // its structures differently, and the decoders read and write fields of AVCodecContext and
  // AVFrame directly, so a plain libavcodec.so would not do.
  Loaded l;
  // The sonames of the major versions the headers describe; each handle also reaches the
  // libraries its library depends on.
  const std::string names[] = {
      "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR),
      "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR),
      "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR),
      "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR),
      "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR),
  };
  // One handle per entry of names, in the same order. The size here and the bound of the loop
  // below are written out, so a sixth library means changing both along with the list.
  void* handles[5] = {};
  for (int i = 0; i < 5; ++i) {
    // RTLD_NOW resolves the library's undefined symbols at once, so an incomplete installation
    // shows up here as an error instead of ending the program at some later call. RTLD_LOCAL keeps
    // the symbols out of the global scope, where libraries loaded afterwards could bind to them;
    // the table reaches them through the handles.
    handles[i] = dlopen(names[i].c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handles[i]) {
      // dlerror clears its message as it returns it, so a second call would answer null. It is
      // therefore read once into a variable, and the library's name stands in if there is no
      // message.
      const char* reason = dlerror();
      l.error = reason ? reason : names[i];
      // The first library that fails ends the load, and the ones after it are not tried; the error
      // therefore names one library even when several are absent.
      return l;
    }
  }
  // Searches the handles in turn, so the function list need not say which library a function lives
  // in. swr_init, for example, is found once the search reaches a handle that leads to
  // libswresample.
  auto find = [&](const char* name) -> void* {
    for (void* h : handles)
      if (void* s = dlsym(h, name))
        return s;
    // Reached only when all the handles lack the symbol. The text goes into l, which the caller
    // returns right after, so it survives as the reason of the failed load.
    l.error = std::string("undefined symbol: ") + name;
    return nullptr;
  };
// #name turns the entry into the string dlsym needs, and the cast gives the untyped address the
// type of its slot. The assignment is also the test: a null address ends the load. The return
// statement leaves open() itself, which works only because the macro is expanded directly in its
// body; inside a lambda or helper it would leave just that.
#define TAVRIN2_FFMPEG_BIND(name)                                                                                      \
  if (!(l.functions.name = reinterpret_cast<decltype(&::name)>(find(#name))))                                          \
    return l;
  // Expands to one if statement per function. Control gets past this line only when every slot
  // holds an address, which is what lets callers use the members without testing them for null.
  TAVRIN2_FFMPEG_FUNCTIONS(TAVRIN2_FFMPEG_BIND)
#undef TAVRIN2_FFMPEG_BIND
  l.ok = true;
  // On this path the error text is still empty, because find() writes it only for a symbol that is
  // missing and such a miss has already returned.
  return l;
}

// Hands out a reference to the stored result rather than a copy, so the pointer load() takes into
// it and the string loadError() returns stay valid after the call.
inline const Loaded& loaded()
{
  // A failed result is kept just like a good one: libraries installed while the program runs are
  // not noticed until it is started again.
  static const Loaded l = open(); // the first caller loads, the others wait for it
  return l;
}
} // namespace detail

// The functions, loading the libraries on the first call; null when a library or a function is
// missing (then every call answers null).
inline const Functions* load()
{
  // Only the first call does the loading. Later ones cost little more than the check that the
  // static is ready, so it is cheap enough to call before each FFmpeg function.
  const detail::Loaded& l = detail::loaded();
  // ok is tested here so that a partly filled table does not reach a caller; a non-null answer
  // means every member can be called.
  return l.ok ? &l.functions : nullptr;
}

// The loader's reason after load() answered null.
inline const std::string& loadError() { return detail::loaded().error; }

} // namespace Ffmpeg
