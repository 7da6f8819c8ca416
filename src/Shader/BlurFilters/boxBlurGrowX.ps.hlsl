#define BOX_PIXEL
#define AXIS 0
#define MODE 0
#include "BlurFilters/BoxBlur.hlsli"
