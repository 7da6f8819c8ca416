#include "BlurFilters/Bokeh.hlsli"
