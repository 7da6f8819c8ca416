#define AXIS 0
#define MODE 1
#include "BlurFilters/BoxBlur.hlsli"
