// ノイズ types 0 to 2 with the table's texels loaded instead of sampled (NoiseFilter::setSampledTable(false)).
#define NOISE_TABLE_LOADED
#include "ProcessFilters/NoiseLattice.hlsli"
