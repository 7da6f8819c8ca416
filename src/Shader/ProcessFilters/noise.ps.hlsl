// ノイズ types 0 to 2 (and any other but 3 to 5, which give no noise).
#include "ProcessFilters/NoiseLattice.hlsli"
