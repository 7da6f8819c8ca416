#pragma once
// The base every built-in effect class is written on. It supplies what each class would otherwise
// repeat: create() (a new instance of the class), and the shared GPU resource of classes that draw
// with shaders of their own:
//
//   class MosaicFilter : public EffectClass<MosaicFilter> {
//   public:
//     struct CommonResource {          // complete in the header; built once on the prototype
//       CommonResource();              // loads the shaders of src/Shader/<family>/
//       Media::PixelShader mosaic;
//       Media::ConstantBufferCommon constants;
//     };
//     MosaicFilter();                  // : EffectClass(L"モザイク", EffectType::Filter, MediaType::Video)
//     VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
//     EffectItemNumber size{&items, L"サイズ", ...};
//   };
//
// The registry builds the resource on the prototype when the class is registered and every
// instance made from it shares that one resource (EffectBase::shareResource); the render half
// reaches it through commonResource(). A class without a nested CommonResource has none.
#include <memory>
#include <type_traits>

#include "Effect/EffectBase.h"

namespace Effect {

// True when the device service and the shared drawing resources exist (tools and model-only
// tests register the effects without GPU resources).
bool gpuResourcesAvailable();
// Throws "common resource not created." for a class whose resource could not be built.
[[noreturn]] void throwNoCommonResource(const wchar_t* displayName);

template <class T>
concept HasCommonResource = requires
{
  typename T::CommonResource;
};

template <class Self, class Base = EffectBase>
class EffectClass : public Base {
public:
  using Base::Base;

  std::shared_ptr<EffectBase> create() override { return std::make_shared<Self>(); }

  void createCommonResource() override
  {
    if constexpr (HasCommonResource<Self>) {
      if (!gpuResourcesAvailable())
        return;
      // A constructor that throws leaves the instance with the resource it had.
      this->commonResource_ = std::make_shared<typename Self::CommonResource>();
    } else {
      Base::createCommonResource();
    }
  }

  template <class S = Self>
  typename S::CommonResource& commonResource() const
  {
    if (!this->commonResource_)
      throwNoCommonResource(this->displayName);
    return *static_cast<typename S::CommonResource*>(this->commonResource_.get());
  }
};

} // namespace Effect
