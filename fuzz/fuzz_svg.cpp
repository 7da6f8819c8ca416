// SVG figures: a document that opens is recoloured, resized and drawn without a fault or a hang
// (the paint and style parsing of the recolouring, the XML reader, librsvg on the edited tree).
#include <vector>

#include "FuzzSupport.h"
#include "Media/Image/SvgDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Fuzz::initialise();
  const std::wstring path = Fuzz::writeInput(L"", L"input.svg", data, size);
  try {
    Media::SvgDocument document(path);
    document.setColor({0.2f, 0.4f, 0.6f, 1.0f});
    if (document.explicitSize())
      document.setSize(8, 8);
    std::vector<unsigned char> pixels(8 * 8 * 4);
    try {
      document.render(8, 8, pixels.data(), 32);
    } catch (const std::exception&) {
      // librsvg may refuse what the XML reader took: the figure then draws nothing.
    }
  } catch (const std::exception&) {
    // Not an SVG document: refused.
  }
  return 0;
}
