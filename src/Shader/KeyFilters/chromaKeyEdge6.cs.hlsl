#define RANGE 6
#include "KeyFilters/ChromaKeyEdge.hlsli"
