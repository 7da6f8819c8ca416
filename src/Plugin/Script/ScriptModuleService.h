#pragma once
// Script modules: native function tables scripts reach with obj.module(name). A module is a
// trusted ".mod2" file of %Script% or one level of its sub-folders, or a table a general plug-in
// hands over while it registers. Loaded at start-up on the UI thread; called on the thread that
// runs the script, under the script lock.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Plugin/Host/PluginLibrary.h"
#include "Plugin/Script/ScriptModuleTable.h"
#include "System/ServiceHolder.h"

namespace Plugin {

class ScriptModule {
public:
  // Loads a module file (logger, initialisation, table); throws on failure.
  explicit ScriptModule(const std::wstring& path);
  // A table given by a general plug-in (path: the plug-in's file).
  ScriptModule(const SCRIPT_MODULE_TABLE& table, const std::wstring& pluginPath);
  ~ScriptModule();
  ScriptModule(const ScriptModule&) = delete;
  ScriptModule& operator=(const ScriptModule&) = delete;

  std::wstring name; // the file's base name
  std::wstring information;
  std::vector<SCRIPT_MODULE_FUNCTION> functions;

private:
  void copyTable(const SCRIPT_MODULE_TABLE& table, const std::wstring& path);
  std::unique_ptr<PluginLibrary> library_;
};

class ScriptModuleService {
public:
  // Registers the trusted module files of %Script% and its sub-folders.
  ScriptModuleService();
  ~ScriptModuleService();
  ScriptModuleService(const ScriptModuleService&) = delete;
  ScriptModuleService& operator=(const ScriptModuleService&) = delete;

  static ScriptModuleService& acquire();
  static void release();
  static ScriptModuleService* Get();

  // A module file, or a table of a general plug-in; a failure or a taken name shows its box.
  void registerPlugin(const std::wstring& path);
  void registerPlugin(const SCRIPT_MODULE_TABLE& table, const std::wstring& pluginPath);
  // The module of the name (exact), or none.
  ScriptModule* find(const std::wstring& name) const;
  const std::unordered_map<std::wstring, std::shared_ptr<ScriptModule>>& modules() const { return modules_; }

private:
  void add(std::shared_ptr<ScriptModule> module);
  static System::ServiceHolder<ScriptModuleService>& holder();
  std::unordered_map<std::wstring, std::shared_ptr<ScriptModule>> modules_;
};

} // namespace Plugin
