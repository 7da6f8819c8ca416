// 色調補正 over a copy of the source, each pixel read from the target (framebuffer fetch): the
// rasterizer reads the target's pixels for its store anyway, where a texel load costs more than the
// copy.
#include "ColorFilters/ColorCorrection.hlsli"
[[vk::input_attachment_index(0)]] SubpassInput<float4> frame : register(t0);
float4 main(float4 pos : SV_Position) : SV_Target { return correctColor(frame.SubpassLoad()); }
