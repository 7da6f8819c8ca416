// The key with edge correction in one pass, for the radius RANGE (1 .. 8, fixed per shader so the
// loops unroll and the rows stay in registers). Each invocation walks down a strip of STRIP
// columns of one band of rows: it makes the map of each pixel of a row (and of RANGE pixels on
// either side) once, sums the weights along the row, and keeps the last 2 RANGE + 1 row sums, so
// each output pixel adds its column of row sums without loading anything again. Coordinates are
// clamped to the image (outside counts as the edge pixel), so borders without key colour stay
// whole. The sums are added in the order the square's sum is defined in: the pixel's own value,
// then the pairs at distance 1, 2, ..
#include "KeyFilters/ChromaKeyCombine.hlsli"
RWTexture2D<float4> destination : register(u0);
#define STRIP 8 // columns per invocation; 8 invocations a group: 64 columns
#define BAND 120 // rows per group
#define RING (2 * RANGE + 1)

[numthreads(8, 1, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
  uint width, height;
  texture0.GetDimensions(width, height);
  int w = int(width), h = int(height);
  int x0 = int(id.x) * STRIP;
  int y0 = int(id.y) * BAND;
  if (x0 >= w || y0 >= h)
    return;
  int y1 = min(y0 + BAND, h);
  float sums[RING][STRIP]; // row sums of the last 2 RANGE + 1 rows
  float4 maps[RANGE + 1][STRIP]; // the maps and the pixels of the last RANGE + 1 rows
  float4 pixels[RANGE + 1][STRIP];
  int slot = 0, own = 0; // where the row being made goes
  for (int y = y0 - RANGE; y < y1 + RANGE; ++y) {
    int row = clamp(y, 0, h - 1);
    float weights[STRIP + 2 * RANGE];
    [unroll] for (int i = 0; i < RANGE; ++i) {
      weights[i] = keyMap(texture0.Load(int3(max(x0 - RANGE + i, 0), row, 0))).w;
      weights[STRIP + RANGE + i] = keyMap(texture0.Load(int3(min(x0 + STRIP + i, w - 1), row, 0))).w;
    }
    [unroll] for (int c = 0; c < STRIP; ++c) {
      float4 p = texture0.Load(int3(min(x0 + c, w - 1), row, 0));
      float4 m = keyMap(p);
      weights[RANGE + c] = m.w;
      maps[own][c] = m;
      pixels[own][c] = p;
    }
    [unroll] for (int c = 0; c < STRIP; ++c) {
      float s = weights[c + RANGE];
      [unroll] for (int d = 1; d <= RANGE; ++d)
        s += weights[c + RANGE - d] + weights[c + RANGE + d];
      sums[slot][c] = s;
    }
    // The row RANGE rows up has its whole square now.
    int finished = y - RANGE;
    if (finished >= y0) {
      int centre = slot - RANGE + (slot < RANGE ? RING : 0);
      int at = own == RANGE ? 0 : own + 1;
      [unroll] for (int c = 0; c < STRIP; ++c) {
        if (x0 + c >= w)
          break;
        float s = sums[centre][c];
        int up = centre, down = centre;
        [unroll] for (int d = 1; d <= RANGE; ++d) {
          up = up == 0 ? RING - 1 : up - 1;
          down = down == RING - 1 ? 0 : down + 1;
          s += sums[up][c] + sums[down][c];
        }
        float4 m = maps[at][c];
        float4 p = pixels[at][c];
        float4 result;
        if (correct == 0.0) {
          // The pixel times its kept share (a transparent pixel keeps 0 of itself).
          float f = m.w < 0.001 ? 0.0 : erodedWeight(s, m.w) * min(max(m.x, transparent), 1.0);
          result = p * f;
        } else {
          result = m.w < 0.001 ? float4(0, 0, 0, 0) : combineKey(p, m, erodedWeight(s, m.w));
        }
        destination[int2(x0 + c, finished)] = result;
      }
    }
    slot = slot == RING - 1 ? 0 : slot + 1;
    own = own == RANGE ? 0 : own + 1;
  }
}
