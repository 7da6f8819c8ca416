// bench_render PROJECT.tvp2 [--frames A-B] [--out DIR]: the scene's frames through the render
// service, with frames per second and CPU seconds per frame (RenderBench.h).
#include "RenderBench.h"

int main(int argc, char** argv) { return RenderBench::run(argc, argv, "bench_render"); }
