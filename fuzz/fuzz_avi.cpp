// AVI 1.0 and OpenDML files through the built-in AVI reader.
#include "MediaHarness.h"
#include "Plugin/File/AviFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Plugin::AviFileReader reader;
  Fuzz::readMedia(reader, L"input.avi", data, size);
  return 0;
}
