#include "DecorationFilters/Border.hlsli"
