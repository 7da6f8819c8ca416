// ノイズ types 0 to 2 over a copy of the image in the target.
#define NOISE_IN_PLACE
#include "ProcessFilters/NoiseLattice.hlsli"
