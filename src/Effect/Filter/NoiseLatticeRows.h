#pragma once
// ノイズ's lattice shapings (types 0 to 2) on the CPU, over rows of 16-bit float RGBA texels. A
// pixel's place in the lattice is its column's in x and its row's in y, so each octave's cells are
// mixed down a row once (its two depth layers and the weight of the row) and a pixel only blends
// two neighbours of that row: where the device's drawing runs on this machine's cores, this costs
// a fraction of the pixel pass, which loads and weighs the four corners of every cell at every
// pixel.
#include <cstdint>
#include <vector>

namespace Effect {

// The filter's constants for a frame, in the layout of its shaders' constant buffer.
struct NoiseConstants {
  float offset[2];
  float cycle[2];
  float step[2];
  std::int32_t type, keepAlpha;
  float level, limit, limitRatio, shuffledDepth;
  std::int32_t layers[8]; // per octave: the table shift of its lower layer
  float depthWeights[8];  // per octave: the weight of its upper layer
};

class NoiseLatticeRows {
public:
  static constexpr int kOctaves = 6;

  // For images `width` texels wide under the constants of a lattice type (0 to 2).
  NoiseLatticeRows(const NoiseConstants& constants, std::uint32_t width);
  // Multiplies `rows` rows of the image from row `y` on (four halves a texel, rows packed) by the
  // noise's coverage, as the lattice pass does: every channel, or the colour only. Safe to call
  // from several threads at once.
  void apply(std::uint16_t* texels, std::uint32_t y, std::uint32_t rows) const;

private:
  struct RowCells;
  void cellsOfRow(RowCells& cells, std::uint32_t y) const;
  void applyRowScalar(std::uint16_t* texels, const RowCells& cells, std::uint32_t x0) const;
  void applyRowVector(std::uint16_t* texels, const RowCells& cells) const;
  void applyRowVector512(std::uint16_t* texels, const RowCells& cells) const;

  NoiseConstants k_;
  std::uint32_t width_;
  bool absolute_;
  // The coverage before its clamp is (shapeBase + shapeScale * sum - limit) * limitRatio.
  float shapeBase_, shapeScale_;
  // Each octave's cell (0 to 255) and weight across it, per column.
  std::vector<std::int32_t> columnCells_;
  std::vector<float> columnWeights_;
  // Per octave: whether every 16 columns from a multiple of 16 on span at most 31 cells, so that a
  // run of 32 cells from the first column's holds the cells of all and their right neighbours.
  bool spansFit_[kOctaves];
};

} // namespace Effect
