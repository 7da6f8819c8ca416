#define AXIS 1
#define MODE 1
#include "BlurFilters/BoxBlur.hlsli"
