#define GROW
#define AXIS 0
#include "LightFilters/LightBox.hlsli"
