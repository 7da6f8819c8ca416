#define RANGE 4
#include "KeyFilters/ChromaKeyEdge.hlsli"
