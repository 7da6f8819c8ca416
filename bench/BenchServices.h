#pragma once
// The services the editor starts for rendering, playing or exporting a loaded project, in the
// start-up table's order (Startup/StartupTable.cpp); released in reverse: the script engines, the
// trust list that admits scripts and plug-ins, the filter plug-ins, the script modules and the
// general plug-ins, whose registrations reach the readers and the effects. What the editor adds
// beside them is its windows. The audio output opens its device only when playback starts.
// Warnings and errors of the log go to stderr, so an effect that cannot run says so.
#include "Cache/CacheService.h"
#include "Edit/EditService.h"
#include "Effect/EffectService.h"
#include "Event/EventService.h"
#include "Media/Audio/XAudio2Service.h"
#include "Media/Gpu/Direct3DService.h"
#include "Plugin/Host/CommonPluginService.h"
#include "Plugin/Host/FilterPluginService.h"
#include "Plugin/Host/LogHandleRegistry.h"
#include "Plugin/Host/ModuleService.h"
#include "Plugin/InputService.h"
#include "Plugin/OutputService.h"
#include "Plugin/Script/ScriptModuleService.h"
#include "Plugin/Script/ScriptService.h"
#include "Render/RenderService.h"
#include "Resource/SharedResourceSet.h"
#include "Setting/SettingService.h"
#include "System/Log.h"
#include "Undo/UndoService.h"

#include <cstdio>
#include <cstring>

namespace Bench {

struct Services {
  Services()
  {
    System::Log::setSink([](const System::Log::Type& type, const char* place, const char* text) {
      if (type.level >= System::Log::WARN.level) {
        const char* end = std::strchr(text, '\n');
        std::fprintf(stderr, "%s %s: %.*s\n", type.name, place, int(end ? end - text : std::strlen(text)), text);
      }
    });
    Setting::SettingService::acquire();
    Plugin::ModuleService::acquire();
    Media::Direct3DService::setWarningHandler([](const std::wstring&, const std::wstring&) {});
    Media::Direct3DService::acquire();
    Media::XAudio2Service::acquire();
    Resource::SharedResourceSet::acquire();
    Event::EventService::acquire();
    Plugin::LogHandleRegistry::acquire();
    Plugin::InputService::acquire();
    Plugin::OutputService::acquire();
    Plugin::ScriptService::acquire();
    Plugin::ScriptModuleService::acquire();
    Plugin::FilterPluginService::acquire();
    Plugin::CommonPluginService::acquire();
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
    Plugin::CommonPluginService::release();
    Plugin::FilterPluginService::release();
    Plugin::ScriptModuleService::release();
    Plugin::ScriptService::release();
    Plugin::OutputService::release();
    Plugin::InputService::release();
    Plugin::LogHandleRegistry::release();
    Event::EventService::release();
    Resource::SharedResourceSet::release();
    Media::XAudio2Service::release();
    Media::Direct3DService::release();
    Plugin::ModuleService::release();
    Setting::SettingService::release();
    System::Log::setSink(nullptr);
  }
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;
};

} // namespace Bench
