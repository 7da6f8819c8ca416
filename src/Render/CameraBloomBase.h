#pragma once
// The frame as it was before the objects of a camera's closing when an earlier closing of the same
// range (for a control that reads the frame) has bloomed what lies there already: the closing job
// finds it in its context's pre-input slot, and its blooms take only the pixels changed since.
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/PreInputBuffer.h"

namespace Render {

class CameraBloomBase : public PreInputBuffer {
public:
  Media::ResourceBuffer image;
};

} // namespace Render
