// The GPU service and the shared resources of a bench that draws without the program's start-up,
// made once on the first call (surfaceless, no warnings shown).
#pragma once

#include <cstdlib>
#include <string>

#include "Media/Gpu/Direct3DService.h"
#include "Resource/SharedResourceSet.h"

namespace Bench {

inline Media::Direct3DService& gpu()
{
  static Media::Direct3DService* d3d = [] {
    setenv("EGL_PLATFORM", "surfaceless", 0);
    Media::Direct3DService::setWarningHandler([](const std::wstring&, const std::wstring&) {});
    Media::Direct3DService::Settings s;
    s.yuv2rgb = {{"BT.601,0,1,0,1.402,1,-0.344136,-0.714136,1,1.772,0", L""}};
    s.rgb2yuv = {{"BT.601,0,0.299,0.587,0.114,-0.168736,-0.331264,0.5,0.5,-0.418688,-0.081312", L""}};
    auto* service = new Media::Direct3DService(s);
    new Resource::SharedResourceSet();
    return service;
  }();
  return *d3d;
}

} // namespace Bench
