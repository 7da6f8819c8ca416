#define AXIS 1
#define MODE 0
#include "BlurFilters/BoxBlur.hlsli"
