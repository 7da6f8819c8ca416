#pragma once
// The services the program benchmarks need to render, play or export a loaded project, in
// start-up order; released in reverse. The audio output opens its device only when playback
// starts.
#include "Cache/CacheService.h"
#include "Edit/EditService.h"
#include "Effect/EffectService.h"
#include "Event/EventService.h"
#include "Media/Direct3DService.h"
#include "Media/XAudio2Service.h"
#include "Plugin/InputService.h"
#include "Plugin/OutputService.h"
#include "Render/RenderService.h"
#include "Resource/SharedResourceSet.h"
#include "Setting/SettingService.h"
#include "Undo/UndoService.h"

namespace Bench {

struct Services {
  Services()
  {
    Setting::SettingService::acquire();
    Media::Direct3DService::setWarningHandler([](const std::wstring&, const std::wstring&) {});
    Media::Direct3DService::acquire();
    Media::XAudio2Service::acquire();
    Resource::SharedResourceSet::acquire();
    Event::EventService::acquire();
    Plugin::InputService::acquire();
    Plugin::OutputService::acquire();
    Cache::CacheService::acquire();
    Effect::EffectService::acquire();
    Undo::UndoService::acquire();
    Edit::EditService::acquire();
    Render::RenderService::acquire();
  }
  ~Services()
  {
    Cache::CacheService::Get()->stopPreLoading();
    Render::RenderService::Get()->stop();
    Render::RenderService::release();
    Edit::EditService::release();
    Undo::UndoService::release();
    Effect::EffectService::release();
    Cache::CacheService::release();
    Plugin::OutputService::release();
    Plugin::InputService::release();
    Event::EventService::release();
    Resource::SharedResourceSet::release();
    Media::XAudio2Service::release();
    Media::Direct3DService::release();
    Setting::SettingService::release();
  }
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;
};

} // namespace Bench
