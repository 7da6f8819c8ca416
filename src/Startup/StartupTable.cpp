// The one table of start-up. A new service or panel goes in at its place in this order:
//   settings, UI thread priority, logger, translation, module service, image, Direct2D,
//   Direct3D, audio, shared drawing resources, event hub, shortcut table, input dispatcher,
//   window service (footer "Initializing..."), plug-in log handles, input, output, script,
//   filter plug-in, script module and general plug-in services, caches, effects, undo, edit,
//   render service; then the panels: timeline, footer texts, object setting, preview, colour,
//   time-curve, text and layer setting, scene list, object list, explorers, log; then the main
//   menus, the trust list save, the layout, clearing the footer, the start-up listeners.
#include "Startup/StartupTable.h"

#include "Cache/CacheService.h"
#include "Component/ColorSetting/EffectColorSettingComponent.h"
#include "Component/Explorer/ExplorerComponent.h"
#include "Component/LayerSetting/LayerSettingComponent.h"
#include "Component/Log/LogComponent.h"
#include "Component/ObjectList/ObjectListComponent.h"
#include "Component/PluginWindow/CommonWindowClient.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Component/SceneList/SceneListComponent.h"
#include "Component/Setting/SettingComponent.h"
#include "Component/Status/StatusComponent.h"
#include "Component/TextSetting/EffectTextSettingComponent.h"
#include "Component/TimeSetting/EffectTimeSettingComponent.h"
#include "Component/Timeline/EditComponent.h"
#include "Control/Calculator.h"
#include "Dialog/ModuleTrustDialog.h"
#include "Edit/EditService.h"
#include "Effect/EffectService.h"
#include "Event/EventService.h"
#include "Media/Audio/XAudio2Service.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Text/FontManager.h"
#include "Menu/DisplayMenu.h"
#include "Menu/EditMenu.h"
#include "Menu/EtcMenu.h"
#include "Menu/FileMenu.h"
#include "Menu/OutputDialogs.h"
#include "Menu/SettingMenu.h"
#include "Platform/RecoveryHandler.h"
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
#include "Startup/EditCommandHooks.h"
#include "Startup/EditServiceHooks.h"
#include "Startup/ToolkitTranslation.h"
#include "System/Logger.h"
#include "System/Process.h"
#include "Translate/TranslateService.h"
#include "Undo/UndoService.h"
#include "Window/OutputInterface.h"
#include "Window/PlayerInterface.h"
#include "Window/Shortcut.h"
#include "Window/Style.h"
#include "Window/WindowFooter.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace Startup {
namespace {

// Handed to the platform layer as a plain function, so it has to find the edit service itself and
// does nothing when there is none.
void recoverProject()
{
  if (Edit::EditService* edit = Edit::EditService::Get()) {
    edit->applicationRecovery();
  }
}

// The toolkit's texts in the interface's language, also after a language chosen at run time.
void startToolkitTranslation()
{
  // The static initialiser runs once per process, so the listener is added a single time even if
  // the translation step is run again.
  static const bool listening = [] {
    Translate::TranslateService::addApplyListener([] {
      // The listener is not taken out when the translation step is released; this check keeps it
      // from installing a translator while there is no translate service.
      if (Translate::TranslateService::Get())
        loadToolkitTranslation();
    });
    return true;
  }();
  (void)listening;
  // On the first start the listener is added after loadLanguage has run, so the first catalogue
  // has to be loaded directly.
  loadToolkitTranslation();
}

// The order is the dependency order: a step may use what the steps above it acquired, and because
// release runs backwards, its release still finds them. The lambdas capture nothing, which lets
// them convert to the plain function pointers of StartupStep. The steps at the end call Get()
// without a null check, so they have to stay below the module, window and event services. A step
// that leaves nothing to undo has a null release.
const std::vector<StartupStep> kStartupSteps = {
    {"Setting::SettingService", [](const StartupContext&) { Setting::SettingService::acquire(); },
     [] { Setting::SettingService::release(); }},
    {"MainThreadPriority", [](const StartupContext&) { System::Process::SetThreadPriority("MainThreadPriority"); },
     nullptr},
    {"System::Logger", [](const StartupContext&) { System::Logger::acquire(); }, [] { System::Logger::release(); }},
    {"Translate::TranslateService",
     [](const StartupContext&) {
       // The language has to be loaded first, because the toolkit's catalogue is chosen by the
       // service's Language value.
       Translate::TranslateService::acquire().loadLanguage();
       startToolkitTranslation();
     },
     [] {
       // Uninstalls the translator while the application object can still be told; the language
       // service goes after it.
       unloadToolkitTranslation();
       Translate::TranslateService::release();
     }},
    {"Plugin::ModuleService", [](const StartupContext&) { Plugin::ModuleService::acquire(); },
     [] { Plugin::ModuleService::release(); }},
    {"Media::Direct3DService", [](const StartupContext&) { Media::Direct3DService::acquire(); },
     [] { Media::Direct3DService::release(); }},
    // The font families with their menu settings; written back before the settings file is saved.
    {"Media::FontManager", [](const StartupContext&) { Media::FontManager::Get(); },
     [] { Media::FontManager::Get().saveSettings(); }},
    // Empty until the first playback opens the audio device.
    {"Media::XAudio2Service", [](const StartupContext&) { Media::XAudio2Service::acquire(); },
     [] { Media::XAudio2Service::release(); }},
    {"Resource::SharedResourceSet", [](const StartupContext&) { Resource::SharedResourceSet::acquire(); },
     [] { Resource::SharedResourceSet::release(); }},
    {"Event::EventService", [](const StartupContext&) { Event::EventService::acquire(); },
     [] { Event::EventService::release(); }},
    {"Window::Shortcut", [](const StartupContext&) { Window::Shortcut::acquire(); },
     [] { Window::Shortcut::release(); }},
    {"Window::WindowMouseService", [](const StartupContext&) { Window::WindowMouseService::acquire(); },
     [] { Window::WindowMouseService::release(); }},
    {"Window::WindowService",
     [](const StartupContext&) {
       Window::WindowService& window = Window::WindowService::acquire();
       // The footer is used unchecked here and in the clearing step, so acquire must leave it set.
       // The text stays until later progress replaces it or the clearing step empties it.
       window.footer->setProgress(L"Initializing...", nullptr, 0.0f);
     },
     [] { Window::WindowService::release(); }},
    {"Plugin::LogHandleRegistry",
     [](const StartupContext&) {
       Plugin::LogHandleRegistry::acquire();
       // Has to be in place before the plug-in steps below, which may ask whether a module is to
       // be trusted. It comes after the window service for the same reason of order: the question
       // is a dialog.
       Dialog::installModuleTrustDialog();
     },
     [] {
       // Taken out first, the reverse of how it was put in, so the dialog is gone before the log
       // handles are.
       Dialog::removeModuleTrustDialog();
       Plugin::LogHandleRegistry::release();
     }},
    {"Plugin::InputService", [](const StartupContext&) { Plugin::InputService::acquire(); },
     [] { Plugin::InputService::release(); }},
    {"Plugin::OutputService",
     [](const StartupContext&) {
       Plugin::OutputService::acquire();
       // The interface and the dialogs are connected only once the output service exists, and
       // before the output menus can be used, as those are made much further down.
       Window::installOutputInterface();
       Menu::installOutputDialogs();
     },
     [] {
       // Undone in the opposite order to the installation, with the service last.
       Menu::removeOutputDialogs();
       Window::removeOutputInterface();
       Plugin::OutputService::release();
     }},
    {"Plugin::ScriptService",
     [](const StartupContext&) {
       Plugin::ScriptService::acquire();
       // The calculator looks the script service up for each calculation instead of holding a
       // reference. As require is used, it must not be called while the service is absent.
       Control::setCalculator(
           [](const std::wstring& text) { return Plugin::ScriptService::require().executeCalc(text); });
     },
     [] {
       // Cleared before the release, so that no calculation can reach require once the service is
       // gone.
       Control::setCalculator(nullptr);
       Plugin::ScriptService::release();
     }},
    // After the script service, before the registry that makes their effects.
    {"Plugin::FilterPluginService", [](const StartupContext&) { Plugin::FilterPluginService::acquire(); },
     [] { Plugin::FilterPluginService::release(); }},
    // After the filter plug-ins (their trust questions come first), before the general plug-ins,
    // which may add modules.
    {"Plugin::ScriptModuleService", [](const StartupContext&) { Plugin::ScriptModuleService::acquire(); },
     [] { Plugin::ScriptModuleService::release(); }},
    // A plug-in's window becomes a panel made by the component layer.
    {"Plugin::CommonPluginService",
     [](const StartupContext&) {
       // Set before acquire, so that a plug-in window requested while the service comes up already
       // finds its factory.
       Plugin::CommonPluginService::setWindowClientFactory(&Component::CommonWindowClient::create);
       Plugin::CommonPluginService::acquire();
     },
     [] {
       Plugin::CommonPluginService::release();
       // Cleared only after the service has gone, the mirror of the creation, so the factory is
       // there for the service's whole life.
       Plugin::CommonPluginService::setWindowClientFactory(nullptr);
     }},
    {"Cache::CacheService", [](const StartupContext&) { Cache::CacheService::acquire(); },
     [] { Cache::CacheService::release(); }},
    {"Effect::EffectService", [](const StartupContext&) { Effect::EffectService::acquire(); },
     [] { Effect::EffectService::release(); }},
    {"Undo::UndoService", [](const StartupContext&) { Undo::UndoService::acquire(); },
     [] { Undo::UndoService::release(); }},
    {"Edit::EditService",
     [](const StartupContext& context) {
       Edit::EditService& edit = Edit::EditService::acquire();
       // The list keeps the program at index 0. After restartProgram it holds two entries, and
       // "-restart" is the one at index 1.
       edit.setCommandLine(context.arguments);
       // Relies on the window and event services from the steps above: without them the close
       // question and the clipboard handler would be left out with no error. The render service
       // comes later, which is fine because the frame copier looks it up when it is called.
       installEditServiceHooks(edit);
       // Registered once the service is there, so a recovery callback from here on has an edit
       // service to work on.
       Platform::setRecoveryCallback(recoverProject);
       installEditCommandHooks();
     },
     [] {
       // The hooks and the callback are removed in reverse while the edit service still exists.
       // The window and event services are also still up, which removeEditServiceHooks needs to
       // clear the close question and the command handler.
       removeEditCommandHooks();
       Platform::setRecoveryCallback(nullptr);
       removeEditServiceHooks();
       Edit::EditService::release();
     }},
    {"Render::RenderService",
     [](const StartupContext&) {
       Render::RenderService::acquire();
       // Connected after the render service was acquired and, in the release below, disconnected
       // before it goes.
       Window::installPlayerInterface();
     },
     [] {
       Window::removePlayerInterface();
       Render::RenderService::release();
     }},
    {"Component::EditComponent", [](const StartupContext&) { Component::EditComponent::acquire(); },
     [] { Component::EditComponent::release(); }},
    {"Component::StatusComponent", [](const StartupContext&) { Component::StatusComponent::acquire(); },
     [] { Component::StatusComponent::release(); }},
    {"Component::SettingComponent", [](const StartupContext&) { Component::SettingComponent::createInstance(); },
     [] { Component::SettingComponent::destroyInstance(); }},
    {"Component::PreviewEditComponent",
     [](const StartupContext&) { Component::PreviewEditComponent::createInstance(); },
     [] { Component::PreviewEditComponent::destroyInstance(); }},
    {"Component::EffectColorSettingComponent",
     [](const StartupContext&) { Component::EffectColorSettingComponent::createInstance(); },
     [] { Component::EffectColorSettingComponent::destroyInstance(); }},
    {"Component::EffectTimeSettingComponent",
     [](const StartupContext&) { Component::EffectTimeSettingComponent::createInstance(); },
     [] { Component::EffectTimeSettingComponent::destroyInstance(); }},
    {"Component::EffectTextSettingComponent",
     [](const StartupContext&) { Component::EffectTextSettingComponent::createInstance(); },
     [] { Component::EffectTextSettingComponent::destroyInstance(); }},
    {"Component::LayerSettingComponent",
     [](const StartupContext&) { Component::LayerSettingComponent::createInstance(); },
     [] { Component::LayerSettingComponent::destroyInstance(); }},
    {"Component::SceneListComponent", [](const StartupContext&) { Component::SceneListComponent::acquire(); },
     [] { Component::SceneListComponent::release(); }},
    {"Component::ObjectListComponent", [](const StartupContext&) { Component::ObjectListComponent::createInstance(); },
     [] { Component::ObjectListComponent::destroyInstance(); }},
    {"Component::ExplorerComponent",
     [](const StartupContext&) { Component::ExplorerComponent::createInstances(Window::Style::explorerWindowNum); },
     [] { Component::ExplorerComponent::destroyInstances(); }},
    {"Component::LogComponent", [](const StartupContext&) { Component::LogComponent::createInstance(); },
     [] { Component::LogComponent::destroyInstance(); }},
    {"Menu::FileMenu", [](const StartupContext&) { Menu::FileMenu::acquire(); }, [] { Menu::FileMenu::release(); }},
    {"Menu::EditMenu", [](const StartupContext&) { Menu::EditMenu::acquire(); }, [] { Menu::EditMenu::release(); }},
    {"Menu::DisplayMenu", [](const StartupContext&) { Menu::DisplayMenu::acquire(); },
     [] { Menu::DisplayMenu::release(); }},
    {"Menu::SettingMenu", [](const StartupContext&) { Menu::SettingMenu::acquire(); },
     [] { Menu::SettingMenu::release(); }},
    {"Menu::EtcMenu", [](const StartupContext&) { Menu::EtcMenu::acquire(); }, [] { Menu::EtcMenu::release(); }},
    {"trust list save", [](const StartupContext&) { Plugin::ModuleService::Get()->saveModuleList(); }, nullptr},
    {"layout", [](const StartupContext&) { Window::WindowService::Get()->updateLayout(); }, nullptr},
    {"footer cleared",
     [](const StartupContext&) { Window::WindowService::Get()->footer->setProgress(L"", nullptr, 0.0f); }, nullptr},
    {"startup listeners", [](const StartupContext&) { Event::EventService::Get()->startup.call(); }, nullptr},
};

// These steps run while the services are still held, unlike the releases of the table above. A
// start-up that failed part-way may never have acquired some of them, so each step looks its
// service up and does nothing without it. Keep that check in a new step.
const std::vector<ShutdownStep> kShutdownSteps = {
    {"caches stop pre-loading",
     [] {
       if (Cache::CacheService* caches = Cache::CacheService::Get()) {
         // First in the list, so that no pre-loading goes on while the exit listeners run and the
         // render threads are stopped.
         caches->stopPreLoading();
       }
     }},
    {"exit listeners",
     [] {
       if (Event::EventService* events = Event::EventService::Get()) {
         // The listeners run before the render threads are stopped and before a service is
         // released, so they can still use both.
         events->exit.call();
       }
     }},
    {"render threads",
     [] {
       if (Render::RenderService* render = Render::RenderService::Get()) {
         // Only stops the rendering; the service object itself stays until its entry in the
         // start-up table is released.
         render->stop();
       }
     }},
};

} // namespace

// Returns a reference to a table with static storage, so callers need no copy. The table is filled
// during static initialisation and must not be asked for from a static initialiser in another
// source file.
const std::vector<StartupStep>& getStartupSteps() { return kStartupSteps; }
// The same holds for this list: it lives as long as the program and is ready once static
// initialisation is over.
const std::vector<ShutdownStep>& getShutdownSteps() { return kShutdownSteps; }

} // namespace Startup
