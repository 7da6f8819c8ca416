#pragma once
// "音声波形表示": an image of the sound around each frame, as a waveform or as bars of a spectrum,
// from an audio file or, with no file, from the current scene's own sound.
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Effect/EffectClass.h"
#include "Effect/Input/InputMovieEffect.h"
#include "Effect/Item/EffectItemButton.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemFile.h"
#include "Effect/Item/EffectItemInteger.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/PixelShader.h"
#include "Media/Gpu/VertexShader.h"

namespace Effect {

class WaveImageInput : public EffectClass<WaveImageInput>, public InputMovieEffect {
public:
  // The three builders' shaders and their one constant block.
  struct CommonResource {
    CommonResource();
    Media::PixelShader wave;
    Media::VertexShader waveVertex; // hands the constants to `wave` as flat inputs
    Media::PixelShader waveLoaded;  // the same pass with texel loads and constant-buffer reads
    Media::PixelShader spectrum;
    Media::PixelShader mirror;
    Media::ConstantBufferCommon constants;
  };
  // The layout of "constant0" (std140 and HLSL packing agree on it).
  struct Constants {
    float color[4];
    std::int32_t size[2]; // image width, height
    std::int32_t res[2];  // cells across, down
    float pad[2];         // half the lit part of a cell, across and down (0.5: no gap)
    float vol;
    float texel; // 1 / the data row's width (the waveform's point samples)
  };
  static_assert(sizeof(Constants) == 48);

  // One row of the preset menu.
  struct Preset {
    const wchar_t* name;
    std::int32_t horizontalResolution, verticalResolution, horizontalSpace, verticalSpace;
    bool spectrum, mirror;
  };
  static const std::array<Preset, 5>& presets();

  WaveImageInput();

  VideoImage inputVideo(Render::ObjectContext& context) override;
  // Asks for the frame's sound: the audio cache's blocks of the file, or the scene's sound of the
  // frame from the audio worker (kept as the context's pre-input buffer).
  void preInputVideo(Render::ObjectContext& context) override;
  std::wstring getDisplayName() override;
  bool itemEvent(EffectEvent& event) override;
  bool acceptsDroppedFile(const std::wstring& path) override;

  // Writes a preset's six values into the items.
  void applyPreset(const Preset& preset);
  // The button's popup: the presets by name; the chosen one is written in one edit with one undo
  // record and the panels refreshed.
  void showPresetMenu();
  void choosePreset(const Preset& preset);

  // The popup at the cursor, installed by the window layer; without it the button does nothing.
  struct Hooks {
    std::function<void(const std::vector<std::wstring>& names, const std::function<void(int)>& choose)> presetMenu;
  };
  static Hooks& hooks();

  // On (the default), the waveform's pass runs only over the rows each column may light, on an
  // image made transparent first (the same pixels). Off: over every pixel (tests and benches
  // compare the two).
  static void setLitRowsOnly(bool on);
  // On (the default), the waveform's pass point-samples its samples and takes its constants as
  // flat inputs (cheaper in the rasterizer); off, it loads texels and reads the constant buffer
  // for every pixel (the same pixels; tests compare the two).
  static void setFastReads(bool on);

  // What the builders compute on the CPU before their pass (w x h image, data width n).
  static Constants waveConstants(const WaveImageInput& self, const Render::ObjectContext& context, int w, int h, int n);
  static Constants spectrumConstants(const WaveImageInput& self, const Render::ObjectContext& context, int w, int h,
                                     int n);

  EffectItemNumber width{&items, L"横幅", 800, 10, 4000, 1};
  EffectItemNumber height{&items, L"高さ", 400, 10, 4000, 1};
  EffectItemNumber playPosition{&items, L"再生位置", 0, 0, 20000, 0.001};
  EffectItemNumber speed{&items, L"再生速度", 100, -2000, 2000, 0.01};
  EffectItemNumber volume{&items, L"音量", 100, 0, 1000, 0.01};
  EffectItemFile file{&items, L"ファイル", L"", L""};
  EffectItemColor color{&items, L"波形の色", 255, 255, 255};
  EffectItemButton preset{&items, L"波形のプリセット", nullptr, 0.0f, 0.333f};
  EffectItemCheckButton spectrum{&items, L"スペクトラム表示", false, 0.333f, 0.666f};
  EffectItemCheckButton mirror{&items, L"ミラー表示", false, 0.666f, 1.0f};
  EffectItemInteger horizontalResolution{&items, L"横解像度", 0, 0, 4000};
  EffectItemInteger verticalResolution{&items, L"縦解像度", 0, 0, 4000};
  EffectItemInteger horizontalSpace{&items, L"横スペース", 0, 0, 100};
  EffectItemInteger verticalSpace{&items, L"縦スペース", 0, 0, 100};

  // What the file control shows while the path is empty.
  static constexpr const wchar_t* kSceneSoundText = L"現在のシーンの音声";

private:
  // The last image of the pass over lit rows (transparent outside the part it says). When
  // nothing wrote into it after the input and nobody holds it any more, the next frame clears
  // only that part before its pass instead of the whole image.
  struct KeptImage {
    std::mutex mutex;
    std::shared_ptr<Media::ResourceBuffer> image;
  };
  KeptImage kept_;
};

} // namespace Effect
