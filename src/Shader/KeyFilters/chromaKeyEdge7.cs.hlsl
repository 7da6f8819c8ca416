#define RANGE 7
#include "KeyFilters/ChromaKeyEdge.hlsli"
