// Uncompressed BMP and TGA files through the built-in image reader: input that starts like a
// bitmap ("BM") is read as one, anything else as a TGA file (which has no mark of its own).
#include "MediaHarness.h"
#include "Plugin/File/ImageFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Plugin::ImageFileReader reader;
  const bool bitmap = size >= 2 && data[0] == 'B' && data[1] == 'M';
  Fuzz::readMedia(reader, bitmap ? L"input.bmp" : L"input.tga", data, size);
  return 0;
}
