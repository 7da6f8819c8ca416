#define RANGE 1
#include "KeyFilters/ChromaKeyEdge.hlsli"
