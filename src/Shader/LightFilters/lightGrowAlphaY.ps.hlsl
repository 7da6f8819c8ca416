#define GROW
#define ALPHA
#define AXIS 1
#include "LightFilters/LightBox.hlsli"
