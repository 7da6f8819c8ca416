#define BOX_PIXEL
#define AXIS 0
#define MODE 2
#include "BlurFilters/BoxBlur.hlsli"
