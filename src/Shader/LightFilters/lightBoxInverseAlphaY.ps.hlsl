#define ALPHA
#define INVERSE
#define AXIS 1
#include "LightFilters/LightBox.hlsli"
