#define OBJECT_DEPTH
#define OBJECT_NORMAL
#include "ObjectPixel.hlsli"
