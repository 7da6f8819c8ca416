#pragma once
// A band of the rows ImageBuffer::convertTo writes, for writers that store a frame's DIB a band at
// a time instead of converting it whole first.
#include <cstdint>

#include "Media/ImageBuffer.h"

namespace Media {

// Rows first .. first + count - 1 of what image.convertTo(header, ...) writes, in its order (the
// bottom row first for 24 and 32 bits), stored from `pixels` on.
void convertDibRows(const ImageBuffer& image, const BitmapInfoHeader& header, void* pixels, std::uint32_t first,
                    std::uint32_t count);

} // namespace Media
