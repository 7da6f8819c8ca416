#define OBJECT_TEXTURED
#define OBJECT_DEPTH
#define OBJECT_SAMPLES_X 2
#define OBJECT_SAMPLES_Y 2
#define OBJECT_BLEND_NONE
#include "ObjectPixel.hlsli"
