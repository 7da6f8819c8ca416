#define REDUCED
#include "BlurFilters/Bokeh.hlsli"
