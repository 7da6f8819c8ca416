// 色調補正 over a copy of the source, each pixel read from the target (framebuffer fetch): the
// rasterizer reads the target's pixels for its store anyway, where a texel load costs more than the
// copy. The constants come from colorCorrectionVertex.
#include "ColorFilters/ColorCorrection.hlsli"
[[vk::input_attachment_index(0)]] SubpassInput<float4> frame : register(t0);
float4 main(CorrectionRows k) : SV_Target { return correctColor(frame.SubpassLoad(), k); }
