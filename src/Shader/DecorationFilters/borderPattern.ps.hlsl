#define PATTERN
#include "DecorationFilters/Border.hlsli"
