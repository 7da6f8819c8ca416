#define RANGE 8
#include "KeyFilters/ChromaKeyEdge.hlsli"
