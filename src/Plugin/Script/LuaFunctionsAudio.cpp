// obj.getaudio: the samples, the spectrum or the magnitudes of the scene's mixed sound or of a
// media file at the run's frame. The scene's sound is mixed on the calling thread: a script run
// holds the script lock, and the audio threads may be waiting for it (a script movement on an
// audio item), so waiting for them here could never end.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Cache/AudioCache.h"
#include "Cache/CacheService.h"
#include "Edit/Scene.h"
#include "Media/Audio/AudioBuffer.h"
#include "Plugin/Script/LuaFunctionBodies.h"
#include "Plugin/Script/LuaFunctions.h"
#include "Plugin/Script/LuaInstance.h"
#include "Render/AudioSectionMath.h"
#include "Render/ObjectContext.h"
#include "Render/RenderAudioWorker.h"
#include "Render/RenderService.h"

namespace Plugin::LuaFunctions {
namespace {

// The values of the last call on this thread. Not a local: the table writes after it may raise,
// and a raise skips the destructors of the frame.
thread_local std::vector<float> audioValues;

std::unique_ptr<Media::AudioBuffer> readSource(const LuaInstance& instance, const char* source)
{
  const Render::ObjectContext* context = instance.context;
  if (!context || !context->scene)
    return nullptr;
  if (std::strcmp(source, "audiobuffer") == 0) {
    Render::RenderService* render = Render::RenderService::Get();
    if (!render)
      return nullptr;
    auto mix = std::make_unique<Media::AudioBuffer>();
    render->getAudioWorker().mixSceneAudio(*context->scene, context->frame, *mix);
    return mix;
  }
  Cache::CacheService* caches = Cache::CacheService::Get();
  if (!caches || !context->object)
    return nullptr;
  const Render::AudioSampleRange range = context->getAudioSampleRange();
  if (range.rate <= 0 || range.sampleCount <= 0)
    return nullptr;
  return caches->getAudioCache().readAudio(instance.resolvePath(source), 0, {range.sampleOffset, range.rate},
                                           std::uint32_t(range.sampleCount), 0.0, 1.0);
}

// Fills audioValues; false when there is no sound.
bool collect(const char* source, const char* typeText, lua_Integer size, int& rate)
{
  audioValues.clear();
  if (!LuaInstance::current)
    throw std::runtime_error("no script instance.");
  const LuaInstance& instance = *LuaInstance::current;
  std::unique_ptr<Media::AudioBuffer> audio = readSource(instance, source);
  if (!audio || audio->samples() == 0)
    return false;
  rate = instance.context->scene->audioRate;

  std::string type = typeText;
  const std::size_t length = type.size();
  if (length >= 2 && type[length - 2] == '.' && (type[length - 1] == 'l' || type[length - 1] == 'r')) {
    // ".l" keeps the left channel (silences the second), ".r" the right (silences the first).
    const int silenced = type[length - 1] == 'l' && audio->channels() == 2 ? 1 : 0;
    std::fill_n(audio->channel(silenced), audio->paddedSamples(), 0.0f);
    type.resize(length - 2);
  }
  if (type == "spectrum") {
    audioValues = audio->getSpectrum(int(std::min<lua_Integer>(size, 1024)));
  } else if (type == "fourier") {
    audioValues = audio->getFourier();
  } else {
    const std::size_t count = std::size_t(std::min<lua_Integer>(size, lua_Integer(audio->samples())));
    const float* left = audio->channel(0);
    const float* right = audio->channel(1); // a one-channel buffer counts its channel twice
    audioValues.resize(count);
    for (std::size_t i = 0; i < count; ++i)
      audioValues[i] = (left[i] + right[i]) * 32768.0f;
  }
  return true;
}

} // namespace

int getaudio(lua_State* L)
{
  const LuaModule& m = *LuaModule::current;
  const int top = m.lua_gettop(L);
  const int buffer = top >= 1 ? m.lua_type(L, 1) : LUA_TNIL;
  const char* source = m.luaL_checklstring(L, 2, nullptr);
  const char* type = m.luaL_checklstring(L, 3, nullptr);
  const lua_Integer size = top >= 4 && m.lua_type(L, 4) != LUA_TNIL ? m.luaL_checkinteger(L, 4) : 65536;
  if (size < 1)
    return 0;
  int rate = 0;
  if (!luaGuard(L, [&] { return collect(source, type, size, rate) ? 1 : 0; }))
    return 0;

  // No C++ object lives from here on: the writes may raise the engine's errors.
  const int count = int(audioValues.size());
  if (buffer == LUA_TNIL) {
    m.lua_pushinteger(L, count);
    m.lua_pushinteger(L, rate);
    m.lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i) {
      m.lua_pushnumber(L, audioValues[std::size_t(i)]);
      m.lua_rawseti(L, -2, i + 1);
    }
    return 3;
  }
  for (int i = 0; i < count; ++i) {
    if (buffer == LUA_TTABLE) {
      m.lua_pushnumber(L, audioValues[std::size_t(i)]);
      m.lua_rawseti(L, 1, i + 1);
    } else {
      // Not a table: the engine's own indexing error (or the value's metamethod).
      m.lua_pushinteger(L, i + 1);
      m.lua_pushnumber(L, audioValues[std::size_t(i)]);
      m.lua_settable(L, 1);
    }
  }
  m.lua_pushinteger(L, count);
  m.lua_pushinteger(L, rate);
  return 2;
}

} // namespace Plugin::LuaFunctions
