#define AXIS 1
#define MODE 2
#include "BlurFilters/BoxBlur.hlsli"
