/* The interface of script modules (".mod2" shared objects): the table a module hands over with
 * "GetScriptModuleTable" and the table of host functions each module function is called with.
 * Texts of the tables are wchar_t strings as in PluginTables.h; texts passed through the
 * parameter table are UTF-8 and stay valid during the call only. */
#ifndef TAVRIN2_SCRIPT_MODULE_TABLE_H
#define TAVRIN2_SCRIPT_MODULE_TABLE_H

#include <wchar.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Index 0 is the first argument of the script's call; a getter given an index outside the
 * arguments (or a table getter given no table) returns 0, null or false. */
typedef struct SCRIPT_MODULE_PARAM_TABLE {
  int (*getParamNum)(void);
  int (*getParamInt)(int index);
  double (*getParamDouble)(int index);
  const char* (*getParamString)(int index);
  void* (*getParamData)(int index);
  int (*getParamTableInt)(int index, const char* key);
  double (*getParamTableDouble)(int index, const char* key);
  const char* (*getParamTableString)(int index, const char* key);
  int (*getParamArrayNum)(int index);
  int (*getParamArrayInt)(int index, int i);
  double (*getParamArrayDouble)(int index, int i);
  const char* (*getParamArrayString)(int index, int i);
  void (*pushResultInt)(int value);
  void (*pushResultDouble)(double value);
  void (*pushResultString)(const char* text);
  void (*pushResultData)(void* p);
  void (*pushResultTableInt)(const char** keys, int* values, int count);
  void (*pushResultTableDouble)(const char** keys, double* values, int count);
  void (*pushResultTableString)(const char** keys, const char** values, int count);
  void (*pushResultArrayInt)(int* values, int count);
  void (*pushResultArrayDouble)(double* values, int count);
  void (*pushResultArrayString)(const char** values, int count);
  void (*setError)(const char* message);
  bool (*getParamBoolean)(int index);
  void (*pushResultBoolean)(bool value);
  bool (*getParamTableBoolean)(int index, const char* key);
} SCRIPT_MODULE_PARAM_TABLE;

typedef struct SCRIPT_MODULE_FUNCTION {
  const wchar_t* name; /* null ends the list */
  void (*func)(SCRIPT_MODULE_PARAM_TABLE* param);
} SCRIPT_MODULE_FUNCTION;

typedef struct SCRIPT_MODULE_TABLE {
  const wchar_t* information;
  SCRIPT_MODULE_FUNCTION* functions;
} SCRIPT_MODULE_TABLE;

#ifdef __cplusplus
}
static_assert(sizeof(SCRIPT_MODULE_PARAM_TABLE) == 26 * 8, "SCRIPT_MODULE_PARAM_TABLE");
static_assert(sizeof(SCRIPT_MODULE_FUNCTION) == 16, "SCRIPT_MODULE_FUNCTION");
static_assert(sizeof(SCRIPT_MODULE_TABLE) == 16, "SCRIPT_MODULE_TABLE");
#endif

#endif
