#define REDUCED
#include "DecorationFilters/Border.hlsli"
