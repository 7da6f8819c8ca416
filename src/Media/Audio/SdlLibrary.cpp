// SDL's functions, taken from its library when the first playback or sound needs them instead of
// linked at program start: SDL and what it pulls in (sound servers, their codecs, X and Wayland
// client libraries) are about 20 shared objects that the loader would otherwise map and relocate
// before main in every run. The functions the program calls are defined here under SDL's own
// names, so their callers stay as they are; each forwards to the library's function, or answers
// as SDL answers a failure (its error text the loader's) when the library cannot be loaded.
#include <SDL.h>
#include <dlfcn.h>

#include <string>

namespace {

struct Library {
  void* handle = nullptr;
  std::string error;
};

const Library& library()
{
  static const Library l = [] {
    Library l;
    dlerror();
    l.handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!l.handle) {
      const char* reason = dlerror();
      l.error = reason ? reason : "libSDL2-2.0.so.0 not loaded";
    }
    return l;
  }();
  return l;
}

// The library's own function of that name (never the forwarder below), or null.
template <class F>
F find(const char* name)
{
  const Library& l = library();
  return l.handle ? reinterpret_cast<F>(dlsym(l.handle, name)) : nullptr;
}

} // namespace

// The forwarder of one function: `fallback` is what it answers without the library.
#define TAVRIN2_SDL_FORWARD(name, fallback, ...)                                                                       \
  static const auto real = find<decltype(&::name)>(#name);                                                             \
  return real ? real(__VA_ARGS__) : fallback

extern "C" {

const char* SDLCALL SDL_GetError(void)
{
  static const auto real = find<decltype(&::SDL_GetError)>("SDL_GetError");
  return real ? real() : library().error.c_str();
}

SDL_bool SDLCALL SDL_SetHint(const char* name, const char* value)
{
  TAVRIN2_SDL_FORWARD(SDL_SetHint, SDL_FALSE, name, value);
}

int SDLCALL SDL_InitSubSystem(Uint32 flags) { TAVRIN2_SDL_FORWARD(SDL_InitSubSystem, -1, flags); }

void SDLCALL SDL_QuitSubSystem(Uint32 flags) { TAVRIN2_SDL_FORWARD(SDL_QuitSubSystem, void(), flags); }

SDL_AudioDeviceID SDLCALL SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                              SDL_AudioSpec* obtained, int allowed_changes)
{
  TAVRIN2_SDL_FORWARD(SDL_OpenAudioDevice, 0, device, iscapture, desired, obtained, allowed_changes);
}

void SDLCALL SDL_PauseAudioDevice(SDL_AudioDeviceID dev, int pause_on)
{
  TAVRIN2_SDL_FORWARD(SDL_PauseAudioDevice, void(), dev, pause_on);
}

void SDLCALL SDL_CloseAudioDevice(SDL_AudioDeviceID dev) { TAVRIN2_SDL_FORWARD(SDL_CloseAudioDevice, void(), dev); }

int SDLCALL SDL_QueueAudio(SDL_AudioDeviceID dev, const void* data, Uint32 len)
{
  TAVRIN2_SDL_FORWARD(SDL_QueueAudio, -1, dev, data, len);
}

Uint32 SDLCALL SDL_GetQueuedAudioSize(SDL_AudioDeviceID dev) { TAVRIN2_SDL_FORWARD(SDL_GetQueuedAudioSize, 0, dev); }

SDL_RWops* SDLCALL SDL_RWFromFile(const char* file, const char* mode)
{
  TAVRIN2_SDL_FORWARD(SDL_RWFromFile, nullptr, file, mode);
}

SDL_AudioSpec* SDLCALL SDL_LoadWAV_RW(SDL_RWops* src, int freesrc, SDL_AudioSpec* spec, Uint8** audio_buf,
                                      Uint32* audio_len)
{
  TAVRIN2_SDL_FORWARD(SDL_LoadWAV_RW, nullptr, src, freesrc, spec, audio_buf, audio_len);
}

void SDLCALL SDL_FreeWAV(Uint8* audio_buf) { TAVRIN2_SDL_FORWARD(SDL_FreeWAV, void(), audio_buf); }

} // extern "C"
