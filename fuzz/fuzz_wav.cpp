// RIFF WAVE files through the built-in WAV reader.
#include "MediaHarness.h"
#include "Plugin/File/WaveFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Plugin::WaveFileReader reader;
  Fuzz::readMedia(reader, L"input.wav", data, size);
  return 0;
}
