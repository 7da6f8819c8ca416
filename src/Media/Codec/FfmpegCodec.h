#pragma once
// What the two decompressors share of FFmpeg: its libraries, loaded by the first decoder opened,
// the RIFF tag tables that name a decoder for an AVI FourCC or a WAVE format tag, and the guard
// around calls into a decoder (a fault inside it becomes the structured exception of the call,
// and the decoder is not used again).
#include <cstdint>
#include <functional>

#include "Media/Codec/FfmpegLibrary.h"

namespace Media {

// Loads the libraries on the first call; false (and one ERROR line with the loader's reason)
// when they cannot be loaded, and then no decoder opens. Once loaded, FFmpeg's own messages of
// level error and above go to the log as VERBOSE lines (place "FFmpeg"), the rest are dropped.
bool prepareFfmpeg();

// The functions, once prepareFfmpeg() answered true.
const Ffmpeg::Functions& ffmpeg();

// AV_CODEC_ID_NONE when FFmpeg knows no decoder for the code (case-insensitive FourCCs).
AVCodecID findVideoCodec(std::uint32_t fourcc);
AVCodecID findAudioCodec(std::uint32_t formatTag);

// An FFmpeg error in the HRESULT slot (0x8FF0 and the low 16 bits of -error).
std::int32_t ffmpegHresult(int error);

// Runs fn inside the fault guard. A fault throws the structured exception naming call and place.
// fn must keep no C++ objects alive across the foreign calls it makes.
void runDecoderGuarded(const std::function<void()>& fn, const char* call, const char* place);

} // namespace Media
