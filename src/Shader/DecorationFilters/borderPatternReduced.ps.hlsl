#define PATTERN
#define REDUCED
#include "DecorationFilters/Border.hlsli"
