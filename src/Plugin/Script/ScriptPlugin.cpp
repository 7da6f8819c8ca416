/*
 * Stores the names an engine is given; executeScript throws unless an engine overrides it, so an
 * engine need not support plain expressions.
 */
#include "Plugin/Script/ScriptPlugin.h"

#include "System/Exception.h"

namespace Plugin {

ScriptPlugin::ScriptPlugin(std::wstring label, std::string key, std::wstring libraryFileName)
    : label(std::move(label)), key(std::move(key)), libraryFileName(std::move(libraryFileName))
{}

ScriptPlugin::~ScriptPlugin() = default;

double ScriptPlugin::executeScript(const std::string&)
{
  throw System::makeException("Plugin::ScriptPlugin::executeScript", "not implement.");
}

} // namespace Plugin
