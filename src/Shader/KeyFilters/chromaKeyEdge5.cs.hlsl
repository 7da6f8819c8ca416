#define RANGE 5
#include "KeyFilters/ChromaKeyEdge.hlsli"
