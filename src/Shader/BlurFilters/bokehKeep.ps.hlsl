#define KEEP
#include "BlurFilters/Bokeh.hlsli"
