#pragma once
// BMP files whose pixels are run-length codes (8 or 4 bits a pixel), decoded straight into the
// straight-alpha RGBA8 image the image service hands out. A few bytes of codes may rightly stand
// for a large picture (the end of a line or of the bitmap and the jumps leave pixels unset), so
// the image's memory is taken as untouched zero pages and only what the codes write costs memory:
// a 1 KB file that claims 16384 x 16384 costs a few megabytes, not the gigabytes of a decode that
// fills the whole picture (and converts it) before anything is drawn.
#include <cstdint>
#include <memory>

namespace System {
class File;
}

namespace Media {

class ImageBuffer;

// The picture of a run-length BMP of the given size (format 28): pixels the codes leave unset are
// transparent black, indices past the colour table opaque black, runs past a line's end are cut
// there, and codes that stop early (a cut file) leave the rest unset. Empty when the file is not
// a run-length BMP of that size (the caller decodes it otherwise).
std::shared_ptr<ImageBuffer> decodeRunLengthBmp(const System::File& file, std::uint64_t fileSize, std::uint32_t width,
                                                std::uint32_t height);

} // namespace Media
