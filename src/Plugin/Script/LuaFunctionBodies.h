#pragma once
// The native script functions, one per name of the global and `obj` tables.
#include "Plugin/Script/LuaModule.h"

namespace Plugin::LuaFunctions {

// Numbers, bits and colours.
int bitOr(lua_State* L);
int bitAnd(lua_State* L);
int bitXor(lua_State* L);
int bitShift(lua_State* L);
int rgb(lua_State* L);
int hsv(lua_State* L);
int rand(lua_State* L);
int rand1(lua_State* L);
int rotation(lua_State* L);
int interpolation(lua_State* L);

// Information and messages.
int mes(lua_State* L);
int debugPrint(lua_State* L);
int getinfo(lua_State* L);
int getvalue(lua_State* L);
int data(lua_State* L);
int filter(lua_State* L);
int effect(lua_State* L);

// The script's own shaders.
int pixelshader(lua_State* L);
int computeshader(lua_State* L);

// Buffers and pixels.
int copybuffer(lua_State* L);
int clearbuffer(lua_State* L);
int getpixeldata(lua_State* L);
int putpixeldata(lua_State* L);
int pixeloption(lua_State* L);
int getpixel(lua_State* L);
int putpixel(lua_State* L);
int copypixel(lua_State* L);

// Drawing, loading, fonts and options.
int draw(lua_State* L);
int drawpoly(lua_State* L);
int load(lua_State* L);
int setfont(lua_State* L);
int setoption(lua_State* L);
int getoption(lua_State* L);

// Movement points, audio and preview anchors.
int getpoint(lua_State* L);
int getaudio(lua_State* L);
int setanchor(lua_State* L);

// Script modules.
int module(lua_State* L);

} // namespace Plugin::LuaFunctions
