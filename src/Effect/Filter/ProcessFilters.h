#pragma once
// The processing filters ("加工"): ノイズ除去, モザイク and ノイズ.
#include "Effect/EffectClass.h"
#include "Effect/Item/EffectItemInteger.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemSelect.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/PixelShader.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Gpu/VertexShader.h"

#include <memory>
#include <mutex>

namespace Effect {

class NoiseReductionFilter : public EffectClass<NoiseReductionFilter> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader reduce; // range, level, limit in the shared small constants
  };
  NoiseReductionFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  EffectItemNumber strength{&items, L"強さ", 100, 0, 100, 0.1};
  EffectItemNumber range{&items, L"範囲", 2, 1, 8, 1};
  EffectItemNumber threshold{&items, L"しきい値", 20, 0, 200, 1};
};

class MosaicFilter : public EffectClass<MosaicFilter> {
public:
  struct CommonResource {
    CommonResource();
    Media::PixelShader mosaic; // offset, block length per axis in the shared small constants
    // The block means in one pass, written as one row per block row (RGBA16F images).
    Media::ComputeShader blockRows;
    Media::ConstantBufferCommon blockConstants; // length, origin x and y, columns, rows, width, height
  };
  MosaicFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  bool filterReadsImageOnly() const override { return true; }
  // Off: every pixel is drawn by the pass instead of one row per block row copied down (the test
  // of the copies).
  static void setRowCopies(bool on);
  // Off: the block means come from two box passes (the test of the one-pass means).
  static void setOnePassMeans(bool on);
  EffectItemNumber size{&items, L"サイズ", 12, 1, 2000, 1};
};

class NoiseFilter : public EffectClass<NoiseFilter> {
public:
  static const EffectItemSelect::SharedList& compositionList();
  static const EffectItemSelect::SharedList& kindList();

  struct CommonResource {
    CommonResource();
    Media::PixelShader noise;         // types 0 to 2 (and unknown types: no noise)
    Media::PixelShader wave;          // type 4
    Media::PixelShader rings;         // type 5
    Media::PixelShader shuffled;      // type 3
    Media::PixelShader layers;        // the lattice shaders' table for the frame
    Media::VertexShader layersVertex; // its quad, the octaves' layers as flat inputs
    Media::PixelShader layersLoaded;  // the table with texel loads (setSampledTable(false))
    // Types 0 to 2 over a copy of the image, read from the target, the table read as an image and
    // the constants as flat inputs from noiseVertex; loaded where the driver has framebuffer fetch.
    Media::PixelShader noiseInPlace;
    Media::VertexShader noiseVertex;
    // Types 0 to 2 with the table's texels loaded (setSampledTable(false)).
    Media::PixelShader noiseLoaded;
    bool inPlace = false;
    Media::PixelShader& shaderOf(int type);
    // offset, cycle, step, type, keepAlpha, level, limit, limitRatio, shuffledDepth, then each
    // octave's layer shift and depth weight (112 bytes)
    Media::ConstantBufferCommon constants;
    // The smooth noise table with each cell's right, lower and lower-right neighbours beside it
    // (four floats a texel): one texel load per lattice layer. Made on first use, on the render
    // thread.
    Media::ResourceBuffer& cellTable();

  private:
    std::once_flag cellsOnce_;
    std::unique_ptr<Media::ResourceBuffer> cells_;
  };
  NoiseFilter();
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  bool filterReadsImageOnly() const override { return true; }
  // Off: types 0 to 2 always read the image as a texture (the test of the in-place pass).
  static void setInPlace(bool on);
  // Off: types 0 to 2 load the table's texels instead of point-sampling them, and the table is
  // made from texel loads too (the test of the sampled table and of the table's image loads).
  static void setSampledTable(bool on);
  // Off: types 0 to 2 draw their passes on a driver that draws on the CPU too, instead of
  // multiplying the image's rows there (the test of the rows).
  static void setCpuRows(bool on);
  EffectItemNumber strength{&items, L"強さ", 100, 0, 200, 0.1};
  EffectItemNumber speedX{&items, L"速度X", 0, -800, 800, 0.1};
  EffectItemNumber speedY{&items, L"速度Y", 0, -800, 800, 0.1};
  EffectItemNumber changeSpeed{&items, L"変化速度", 0, 0, 800, 0.1};
  EffectItemNumber cycleX{&items, L"周期X", 1, 0, 100, 0.01};
  EffectItemNumber cycleY{&items, L"周期Y", 1, 0, 100, 0.01};
  EffectItemNumber threshold{&items, L"しきい値", 0, 0, 100, 0.1};
  EffectItemInteger seed{&items, L"シード", 0, 0, 100};
  EffectItemSelect composition{&items, L"合成モード", 0, compositionList()};
  EffectItemSelect kind{&items, L"ノイズの種類", 0, kindList()};
};

} // namespace Effect
