#define RANGE 2
#include "KeyFilters/ChromaKeyEdge.hlsli"
