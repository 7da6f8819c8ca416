#include "Plugin/Script/LuaInstance.h"

#include <cstring>
#include <string_view>

#include "Effect/EffectBase.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Plugin/Script/LuaBase.h"
#include "Plugin/Script/LuaPixelPrelude.h"
#include "Plugin/Script/ScriptFrameBudget.h"
#include "Plugin/Script/ScriptInformation.h"
#include "Plugin/Script/ScriptInstance.h"
#include "Plugin/Script/ScriptPixelView.h"
#include "Plugin/Script/ScriptService.h"
#include "Render/ObjectContext.h"
#include "System/Exception.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Plugin {

LuaInstance* LuaInstance::current = nullptr;
void (*LuaInstance::resetDrawingState)() = nullptr;

namespace {

constexpr std::wstring_view kRestrictedName = L"スクリプト制御";

std::recursive_mutex& scriptLockOf() { return ScriptService::require().scriptLock(); }

} // namespace

LuaInstance::LuaInstance(LuaBase& engine, ScriptInstance& owner, Render::ObjectContext& renderContext)
    : engine_(engine), module_(engine.module()), lock_(scriptLockOf())
{
  context = &renderContext;
  renderVideoTarget = &renderContext;
  effect = &owner;
  information = owner.scriptInformation();
  const wchar_t* name = owner.scriptEffect().displayName;
  // Text-object script blocks are document code too.
  acquireState(name && (std::wstring_view(name) == kRestrictedName || std::wstring_view(name) == L"テキスト"));
}

LuaInstance::LuaInstance(LuaBase& engine, const Effect::MovementBase& moving, const ScriptInformation& info,
                         const Effect::EffectItemNumber& item, const Render::SectionInfo& section,
                         const Render::ObjectContext& renderContext)
    : engine_(engine), module_(engine.module()), lock_(scriptLockOf())
{
  context = &renderContext;
  movement = &moving;
  movementItem = &item;
  targetSection = &section;
  information = &info;
  acquireState(false);
}

void LuaInstance::acquireState(bool restricted)
{
  // A failure here leaves the lock to the member's destructor.
  restricted_ = restricted;
  if (restricted)
    L_ = engine_.createLuaStateRestricted(ownedState_);
  else
    L_ = engine_.createLuaState();
  if (!restricted) {
    pixelView = findPixelView(module_, L_);
    // Nothing is handed over before this run's own functions do it.
    closePixelReads();
    closePixelWrites();
  }
  savedModule_ = LuaModule::current;
  savedInstance_ = current;
  LuaModule::current = &engine_.module();
  current = this;
}

LuaInstance::~LuaInstance()
{
  // The writes appended in place join the batch (applied by the base); nothing of this run stays
  // reachable from the state.
  closePixelReads();
  closePixelWrites();
  pixelView = nullptr;
  if (L_) {
    if (!faulted_)
      module_.lua_settop(L_, 0);
    if (restricted_)
      engine_.releaseRestrictedState(L_, ownedState_, faulted_);
    else
      engine_.releaseLuaState(L_, faulted_);
  }
  LuaModule::current = savedModule_;
  current = savedInstance_;
}

void LuaInstance::setPackagePath()
{
  if (restricted_)
    return;
  const LuaModule& m = module_;
  const std::string path = System::wideToUtf8(scriptFolder()) + "/?.lua";
  // Raw access: a metatable a script put on its globals or on package must not raise here,
  // outside the protected call.
  m.lua_pushstring(L_, "package");
  m.lua_rawget(L_, LUA_GLOBALSINDEX);
  if (m.lua_type(L_, -1) == LUA_TTABLE) {
    m.lua_pushstring(L_, "path");
    m.lua_pushstring(L_, path.c_str());
    m.lua_rawset(L_, -3);
    // No native module is loaded from a folder of scripts: that would pass the trust list.
    m.lua_pushstring(L_, "cpath");
    m.lua_pushstring(L_, "");
    m.lua_rawset(L_, -3);
  }
  m.pop(L_, 1);
}

void LuaInstance::fail(const std::string& text)
{
  const char* raw = module_.toString(L_, -1);
  const std::string message = raw ? raw : "(error object is not a string)";
  module_.pop(L_, 1);
  reportError(message.c_str(), text);
  throw std::runtime_error(message);
}

void LuaInstance::pushGlobal(lua_State* L, const char* name) const
{
  const LuaModule& m = module_;
  if (restricted_)
    engine_.pushCurrentEnvironment(L);
  else
    m.lua_pushvalue(L, LUA_GLOBALSINDEX);
  m.lua_pushstring(L, name);
  m.lua_rawget(L, -2);
  m.lua_remove(L, -2);
}

void LuaInstance::run(const std::string& text, int results, const char* place)
{
  const LuaModule& m = module_;
  if (restricted_ && !text.empty() && text.front() == '\x1b') {
    m.lua_pushstring(L_, "binary chunks are not loaded");
    fail(text);
  }
  if (engine_.loadChunk(L_, text) != 0)
    fail(text);
  int chunk = 0;
  if (restricted_) {
    // The chunk runs in this run's own environment (stack index 1). The cached chunk gives it
    // up after the run: what the run left in its globals is garbage then.
    m.lua_pushvalue(L_, -1);
    chunk = m.lua_gettop(L_) - 1;
    m.lua_pushvalue(L_, globals_);
    m.lua_setfenv(L_, -2);
  }
  startTime = std::chrono::steady_clock::now();
  int status;
  bool abandoned = false;
  if (restricted_) {
    LuaBase::RunLimit limit(m, L_);
    status = engine_.callProtected(L_, 0, results, "lua.pcall", place, faulted_);
    abandoned = status != 0 && limit.frameAbandoned();
  } else {
    status = engine_.callProtected(L_, 0, results, "lua.pcall", place, faulted_);
  }
  if (chunk) {
    engine_.pushTemplateGlobals(L_);
    m.lua_setfenv(L_, chunk);
    m.lua_remove(L_, chunk);
  }
  if (abandoned) {
    // Stopped because the frame is given up: not the script's failure.
    m.pop(L_, 1);
    throw ScriptSkipped();
  }
  if (status != 0)
    fail(text);
}

void LuaInstance::executeEffect(const std::string& script)
{
  const LuaModule& m = module_;
  m.lua_settop(L_, 0);
  globals_ = LUA_GLOBALSINDEX;
  if (restricted_) {
    engine_.pushRestrictedEnvironment(L_);
    globals_ = 1;
  }
  if (resetDrawingState)
    resetDrawingState();
  setPackagePath();
  setScriptVariables();
  setObjectVariables();
  const std::string text = prefix_.empty() ? script : prefix_ + script;
  run(text, 0, "Plugin::LuaInstance::executeEffect");
  getObjectVariables();
  if (drawState && objectImage) {
    Render::ObjectContext& video = getRenderVideoTarget();
    video.collectOutputAnchors(int(objectImage->width()), int(objectImage->height()));
    objectImage.reset();
  }
}

double LuaInstance::executeMovement(const std::string& text)
{
  const LuaModule& m = module_;
  m.lua_settop(L_, 0);
  globals_ = LUA_GLOBALSINDEX;
  setPackagePath();
  run(text, 1, "Plugin::LuaInstance::executeMovement");
  return m.lua_tonumber(L_, 1);
}

void LuaInstance::reportError(const char* message, const std::string& text) const
{
  const std::wstring name = scriptName();
  const auto plain = [&] {
    const std::wstring wide = System::utf8ToWide(message);
    System::Log::scriptWide(name.c_str(), L"%ls", wide.c_str());
  };
  const std::size_t length = std::strlen(message);
  std::size_t i = 0;
  int depth = 0;
  for (; i < length; ++i) {
    if (message[i] == '[')
      ++depth;
    else if (message[i] == ']' && --depth == 0) {
      ++i;
      break;
    }
  }
  if (i >= length || message[i] != ':')
    return plain();
  ++i;
  while (i < length && message[i] == ' ')
    ++i;
  const std::size_t numberStart = i;
  while (i < length && message[i] != ':' && static_cast<unsigned char>(message[i]) >= 0x20)
    ++i;
  std::string number(message + numberStart, i - numberStart);
  while (!number.empty() && number.back() == ' ')
    number.pop_back();
  if (i < length && message[i] == ':')
    ++i;
  // The message: skip what follows the colon up to the first blank (none in the usual form),
  // then that blank.
  while (i<length&& static_cast<unsigned char>(message[i])> 0x20)
    ++i;
  if (i < length && message[i] == ' ')
    ++i;
  const std::string body(message + i);
  if (body.empty() || number.empty())
    return plain();
  int line = 0;
  for (char c : number) {
    if (c < '0' || c > '9')
      return plain();
    line = line * 10 + (c - '0');
    if (line > 100000000)
      return plain();
  }
  // Skip line - 2 lines, then take up to three.
  std::size_t p = 0;
  const auto nextLine = [&](std::size_t from) {
    while (from < text.size() && text[from] != '\r' && text[from] != '\n')
      ++from;
    if (from + 1 < text.size() && text[from] == '\r' && text[from + 1] == '\n')
      return from + 2;
    return from + 1;
  };
  for (int skip = line - 2; skip > 0 && p < text.size(); --skip)
    p = nextLine(p);
  std::string out = body;
  for (int n = 0; n < 3 && p < text.size(); ++n) {
    std::size_t end = p;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
      ++end;
    out += "\r\n> ";
    out.append(text, p, end - p);
    p = nextLine(p);
  }
  const std::wstring wide = System::utf8ToWide(out);
  System::Log::scriptWide(name.c_str(), L"%ls", wide.c_str());
}

} // namespace Plugin
