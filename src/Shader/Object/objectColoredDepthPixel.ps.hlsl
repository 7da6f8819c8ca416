#define OBJECT_DEPTH
#include "ObjectPixel.hlsli"
