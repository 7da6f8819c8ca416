#define RANGE 3
#include "KeyFilters/ChromaKeyEdge.hlsli"
