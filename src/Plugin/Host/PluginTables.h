/* The plug-in interface: the tables a plug-in hands to the host and the records the host hands
 * to a plug-in. A plain C header: plug-ins are written in C or C++ against it alone.
 *
 * 64-bit, natural alignment; every size is checked below. Handles (window, instance, file) are
 * opaque pointers. "bool" is one byte.
 *
 * Text type: every text is a NUL-terminated wchar_t string (UTF-32 on Linux). The host keeps its
 * texts as std::wstring, so names, filters and file names pass without a conversion on either
 * side, and a plug-in writes its texts as L"..." literals with the C library's wide functions.
 * The tables pass texts only as pointers, so their sizes do not depend on the character width.
 */
#ifndef TAVRIN2_PLUGIN_TABLES_H
#define TAVRIN2_PLUGIN_TABLES_H

#include <stdint.h>
#include <wchar.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The host version handed to "InitializePlugin". */
#define TAVRIN2_PLUGIN_HOST_VERSION 2002300

/* Four-character codes, first character in the low byte. */
#define TAVRIN2_FOURCC(a, b, c, d)                                                                                     \
  ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | ((uint32_t)(uint8_t)(c) << 16) |                           \
   ((uint32_t)(uint8_t)(d) << 24))

/* The device-independent bitmap header (40 bytes). BI_RGB rows run bottom-up unless biHeight is
 * negative; YUY2, PA64, HF64 and YC48 rows always run top-down. Rows are padded to 4 bytes. */
#pragma pack(push, 1)
typedef struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression; /* 0 (BI_RGB) or a four-character code */
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
} BITMAPINFOHEADER;

/* The audio format (18 bytes, packed). */
typedef struct WAVEFORMATEX {
  uint16_t wFormatTag; /* 1 integer PCM, 3 IEEE float */
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
} WAVEFORMATEX;
#pragma pack(pop)

/* The plug-in's handle into the program's log. Each entry takes the handle and a text (not a
 * format: percent signs are written as they are); a null text writes nothing. The host keeps
 * private data after the five pointers. */
typedef struct LOG_HANDLE LOG_HANDLE;
struct LOG_HANDLE {
  void (*log)(LOG_HANDLE* handle, const wchar_t* text);     /* PLUGIN */
  void (*info)(LOG_HANDLE* handle, const wchar_t* text);    /* INFO */
  void (*warn)(LOG_HANDLE* handle, const wchar_t* text);    /* WARN */
  void (*error)(LOG_HANDLE* handle, const wchar_t* text);   /* ERROR */
  void (*verbose)(LOG_HANDLE* handle, const wchar_t* text); /* VERBOSE */
};

/* Exports every plug-in may have:
 *   void InitializeLogger(LOG_HANDLE*);   optional, called first
 *   bool InitializePlugin(uint32_t);      optional, false refuses the load
 *   void UninitializePlugin(void);        optional, called before the library is unloaded */

/* ---- Input plug-ins (".tvi2", export "GetInputPluginTable") ---- */

typedef void* INPUT_HANDLE;

typedef struct INPUT_INFO {
  int32_t flag; /* 1 video, 2 audio, 16 func_time_to_frame converts for this file */
  int32_t rate; /* frames per second = rate / scale */
  int32_t scale;
  int32_t n;                /* video frames */
  BITMAPINFOHEADER* format; /* video format; valid until func_info_get returned */
  int32_t format_size;
  int32_t audio_n;            /* audio samples per channel */
  WAVEFORMATEX* audio_format; /* audio format; valid until func_info_get returned */
  int32_t audio_format_size;
  int32_t reserved;
} INPUT_INFO;

enum {
  INPUT_PLUGIN_FLAG_VIDEO = 1,
  INPUT_PLUGIN_FLAG_AUDIO = 2,
  INPUT_PLUGIN_FLAG_CONCURRENT = 16, /* may be called from several threads at once */
  INPUT_PLUGIN_FLAG_MULTI_TRACK = 32 /* func_set_track is used */
};
enum { INPUT_INFO_FLAG_VIDEO = 1, INPUT_INFO_FLAG_AUDIO = 2, INPUT_INFO_FLAG_TIME_TO_FRAME = 16 };

typedef struct INPUT_PLUGIN_TABLE {
  int32_t flag;
  const wchar_t* name;        /* reader name, settings name and log name */
  const wchar_t* filefilter;  /* NUL-separated description and pattern pairs, ended by an empty text */
  const wchar_t* information; /* names the plug-in in fault reports */
  INPUT_HANDLE (*func_open)(const wchar_t* file);
  bool (*func_close)(INPUT_HANDLE ih);
  bool (*func_info_get)(INPUT_HANDLE ih, INPUT_INFO* iip);
  int (*func_read_video)(INPUT_HANDLE ih, int frame, void* buf);
  int (*func_read_audio)(INPUT_HANDLE ih, int start, int length, void* buf);
  bool (*func_config)(void* hwnd, void* dll_hinst);
  int (*func_set_track)(INPUT_HANDLE ih, int type, int index); /* type 0 video, 1 audio; index -1 counts */
  int (*func_time_to_frame)(INPUT_HANDLE ih, double time);
} INPUT_PLUGIN_TABLE;

/* ---- Output plug-ins (".tvo2", export "GetOutputPluginTable") ---- */

typedef struct OUTPUT_INFO {
  int32_t flag; /* 3: video and audio are offered */
  int32_t w, h;
  int32_t rate, scale;
  int32_t n; /* frames to write */
  int32_t audio_rate;
  int32_t audio_ch;
  int32_t audio_n; /* audio samples to write */
  const wchar_t* savefile;
  /* Frame 0 is the first frame of the export range; format 0 (24-bit BGR, bottom-up) or a
   * four-character code ("YUY2", "PA64", "HF64", "YC48"). The buffer is the host's until the next
   * call. */
  void* (*func_get_video)(int frame, uint32_t format);
  /* Interleaved 2-channel samples, format 1 (16-bit PCM) or 3 (32-bit float); *readed gets the
   * number of samples handed back. */
  void* (*func_get_audio)(int start, int length, int* readed, uint32_t format);
  bool (*func_is_abort)(void);
  void (*func_rest_time_disp)(int now, int total);
  void (*func_set_buffer_size)(int video_size, int audio_size);
} OUTPUT_INFO;

typedef struct OUTPUT_PLUGIN_TABLE {
  int32_t flag; /* 1 video, 2 audio */
  const wchar_t* name;
  const wchar_t* filefilter;
  const wchar_t* information;
  bool (*func_output)(OUTPUT_INFO* oip);
  bool (*func_config)(void* hwnd, void* dll_hinst);
  const wchar_t* (*func_get_config_text)(void);
} OUTPUT_PLUGIN_TABLE;

/* ---- Filter plug-ins (".tvf2", export "GetFilterPluginTable") ---- */

/* Item records: every record starts with its type word and its name; the host rewrites `value`
 * before every processing call. The records are shared by every instance of the effect. */
typedef struct FILTER_ITEM_TRACK {
  const wchar_t* type; /* L"track" */
  const wchar_t* name;
  double value;
  double s, e; /* minimum, maximum */
  double step;
} FILTER_ITEM_TRACK;
typedef struct FILTER_ITEM_CHECK {
  const wchar_t* type; /* L"check" */
  const wchar_t* name;
  bool value;
} FILTER_ITEM_CHECK;
typedef struct FILTER_ITEM_COLOR {
  const wchar_t* type; /* L"color" */
  const wchar_t* name;
  int32_t value; /* 0xRRGGBB */
} FILTER_ITEM_COLOR;
typedef struct FILTER_ITEM_SELECT_ITEM {
  const wchar_t* name; /* null ends the list */
  int32_t value;
} FILTER_ITEM_SELECT_ITEM;
typedef struct FILTER_ITEM_SELECT {
  const wchar_t* type; /* L"select" */
  const wchar_t* name;
  int32_t value;
  FILTER_ITEM_SELECT_ITEM* list;
} FILTER_ITEM_SELECT;
typedef struct FILTER_ITEM_FILE {
  const wchar_t* type; /* L"file" */
  const wchar_t* name;
  const wchar_t* value;  /* the path */
  const wchar_t* filter; /* NUL-separated description and pattern pairs, ended by an empty text */
} FILTER_ITEM_FILE;
typedef struct FILTER_ITEM_DATA {
  const wchar_t* type; /* L"data" */
  const wchar_t* name;
  void* value;  /* default bytes; the current bytes during a call */
  int32_t size; /* at most 1024 */
} FILTER_ITEM_DATA;
typedef struct FILTER_ITEM_GROUP {
  const wchar_t* type; /* L"group" */
  const wchar_t* name;
  bool value; /* false: starts folded */
} FILTER_ITEM_GROUP;

typedef struct FILTER_SCENE_INFO {
  int32_t width, height;
  int32_t rate, scale;
  int32_t sample_rate;
} FILTER_SCENE_INFO;

typedef struct FILTER_OBJECT_INFO {
  int64_t id;
  int32_t frame;
  int32_t frame_total;
  double time;
  double time_total;
  int32_t width, height; /* video: the current image, 0 when there is none */
  int64_t sample_index;  /* audio */
  int64_t sample_total;
  int32_t sample_num;
  int32_t channel_num;
  int64_t effect_id;
} FILTER_OBJECT_INFO;

/* The host functions of a video call. Pixels are 8-bit RGBA with straight alpha, top row first,
 * width x 4 bytes a row. The texture functions hand out a GL texture name valid in the calling
 * thread's context (0 for none) and reset the host's GL state first; the host binds what it needs
 * again after the call. */
typedef struct FILTER_PROC_VIDEO {
  const FILTER_SCENE_INFO* scene;
  const FILTER_OBJECT_INFO* object;
  void (*func_get_image_data)(void* buffer);
  void (*func_set_image_data)(const void* buffer, int width, int height);
  uint32_t (*func_get_image_texture2d)(void);
  uint32_t (*func_get_framebuffer_texture2d)(void);
} FILTER_PROC_VIDEO;

/* The host functions of an audio call: sample_num floats of one channel (0 the first, any other
 * the second when there are two). */
typedef struct FILTER_PROC_AUDIO {
  const FILTER_SCENE_INFO* scene;
  const FILTER_OBJECT_INFO* object;
  void (*func_get_sample_data)(float* buffer, int channel);
  void (*func_set_sample_data)(const float* buffer, int channel);
} FILTER_PROC_AUDIO;

enum { FILTER_PLUGIN_FLAG_VIDEO = 1, FILTER_PLUGIN_FLAG_AUDIO = 2, FILTER_PLUGIN_FLAG_INPUT = 4 };

typedef struct FILTER_PLUGIN_TABLE {
  int32_t flag;
  const wchar_t* name;        /* effect name, its key in project files */
  const wchar_t* label;       /* menu category, or null */
  const wchar_t* information; /* names the plug-in in fault reports */
  void** items;               /* item records, null-terminated */
  bool (*func_proc_video)(FILTER_PROC_VIDEO* video);
  bool (*func_proc_audio)(FILTER_PROC_AUDIO* audio);
} FILTER_PLUGIN_TABLE;

/* ---- General plug-ins (".tvx2", export "RegisterPlugin") ---- */

/* The plug-in's data section in the project file. Keys and values are UTF-8; a returned text
 * stays valid until the section changes. */
typedef struct PROJECT_FILE {
  const char* (*get_param_string)(const char* key);
  void (*set_param_string)(const char* key, const char* value);
  /* The value must hold exactly 2 x size hexadecimal digits. */
  bool (*get_param_binary)(const char* key, void* data, int size);
  /* At most 4096 bytes; more is refused and logged. */
  void (*set_param_binary)(const char* key, const void* data, int size);
  void (*clear_params)(void);
  const wchar_t* (*get_project_file_path)(void);
} PROJECT_FILE;

/* The current scene's figures. */
typedef struct EDIT_INFO {
  int32_t width, height;
  int32_t rate, scale;
  int32_t audio_rate;
  int32_t cursor_frame, cursor_layer;
  int32_t last_frame, last_layer; /* 0 for an empty scene */
} EDIT_INFO;

/* An object of the current scene; valid inside one edit section only. */
typedef void* OBJECT_HANDLE;

typedef struct OBJECT_LAYER_FRAME {
  int32_t layer, start, end; /* end inclusive */
} OBJECT_LAYER_FRAME;

typedef struct MEDIA_INFO {
  int32_t video_track_count, audio_track_count;
  double total_time; /* seconds */
  int32_t width, height;
} MEDIA_INFO;

typedef struct EDIT_HANDLE EDIT_HANDLE;

/* What a callback run inside an edit section gets: every change it makes is one undo step.
 * Texts returned as const char* stay valid until the next call of the same kind. */
typedef struct EDIT_SECTION {
  EDIT_INFO* info;
  OBJECT_HANDLE (*create_object_from_alias)(const char* alias, int layer, int frame, int length);
  OBJECT_HANDLE (*find_object)(int layer, int frame);
  int (*count_object_effect)(OBJECT_HANDLE object, const wchar_t* effect);
  OBJECT_LAYER_FRAME (*get_object_layer_frame)(OBJECT_HANDLE object);
  const char* (*get_object_alias)(OBJECT_HANDLE object);
  const char* (*get_object_item_value)(OBJECT_HANDLE object, const wchar_t* effect, const wchar_t* item);
  bool (*set_object_item_value)(OBJECT_HANDLE object, const wchar_t* effect, const wchar_t* item, const char* value);
  bool (*move_object)(OBJECT_HANDLE object, int layer, int frame);
  void (*delete_object)(OBJECT_HANDLE object);
  OBJECT_HANDLE (*get_focus_object)(void);
  void (*set_focus_object)(OBJECT_HANDLE object);
  PROJECT_FILE* (*get_project_file)(EDIT_HANDLE* handle);
  OBJECT_HANDLE (*get_selected_object)(int index);
  int (*get_selected_object_num)(void);
  bool (*get_mouse_layer_frame)(int* layer, int* frame);
  bool (*pos_to_layer_frame)(int x, int y, int* layer, int* frame);
  bool (*is_support_media_file)(const wchar_t* file, bool strict);
  bool (*get_media_info)(const wchar_t* file, MEDIA_INFO* info, int info_size);
  OBJECT_HANDLE (*create_object_from_media_file)(const wchar_t* file, int layer, int frame, int length);
  OBJECT_HANDLE (*create_object)(const wchar_t* effect, int layer, int frame, int length);
  void (*set_cursor_layer_frame)(int layer, int frame);
} EDIT_SECTION;

/* A plug-in's way into the project at any time: the calls return false (and call nothing) while
 * a file is exported, on a render thread, or from inside another edit section. */
struct EDIT_HANDLE {
  bool (*call_edit_section)(void (*callback)(EDIT_SECTION* edit));
  bool (*call_edit_section_param)(void* param, void (*callback)(void* param, EDIT_SECTION* edit));
  void (*get_edit_info)(EDIT_INFO* info, int size);
  void* host; /* the host's */
};

struct SCRIPT_MODULE_TABLE;

/* Handed to "RegisterPlugin"; every entry works only during that call. */
typedef struct HOST_APP_TABLE {
  void (*setPluginInformation)(const wchar_t* information);
  void (*registerInputPlugin)(INPUT_PLUGIN_TABLE* table);
  void (*registerOutputPlugin)(OUTPUT_PLUGIN_TABLE* table);
  void (*registerFilterPlugin)(FILTER_PLUGIN_TABLE* table);
  void (*registerScriptModule)(struct SCRIPT_MODULE_TABLE* table);
  void (*registerImportMenu)(const wchar_t* name, void (*callback)(EDIT_SECTION* edit));
  void (*registerExportMenu)(const wchar_t* name, void (*callback)(EDIT_SECTION* edit));
  void (*registerWindowClient)(const wchar_t* name, void* hwnd);
  EDIT_HANDLE* (*createEditHandle)(void);
  void (*registerProjectLoadHandler)(void (*callback)(PROJECT_FILE* project));
  void (*registerProjectSaveHandler)(void (*callback)(PROJECT_FILE* project));
  void (*registerLayerMenu)(const wchar_t* name, void (*callback)(EDIT_SECTION* edit));
  void (*registerObjectMenu)(const wchar_t* name, void (*callback)(EDIT_SECTION* edit));
  void (*registerConfigMenu)(const wchar_t* name, void (*callback)(void* hwnd, void* dll_hinst));
} HOST_APP_TABLE;

#ifdef __cplusplus
} /* extern "C" */
#define TAVRIN2_STATIC_ASSERT static_assert
#else
#define TAVRIN2_STATIC_ASSERT _Static_assert
#endif

TAVRIN2_STATIC_ASSERT(sizeof(void*) == 8, "the plug-in interface is 64-bit");
TAVRIN2_STATIC_ASSERT(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
TAVRIN2_STATIC_ASSERT(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes, packed");
TAVRIN2_STATIC_ASSERT(sizeof(LOG_HANDLE) == 40, "LOG_HANDLE holds five pointers");
TAVRIN2_STATIC_ASSERT(sizeof(INPUT_PLUGIN_TABLE) == 96, "INPUT_PLUGIN_TABLE is 96 bytes");
TAVRIN2_STATIC_ASSERT(sizeof(INPUT_INFO) == 48, "INPUT_INFO is 48 bytes");
TAVRIN2_STATIC_ASSERT(sizeof(OUTPUT_PLUGIN_TABLE) == 56, "OUTPUT_PLUGIN_TABLE is 56 bytes");
TAVRIN2_STATIC_ASSERT(sizeof(OUTPUT_INFO) == 88, "OUTPUT_INFO is 88 bytes");
TAVRIN2_STATIC_ASSERT(sizeof(FILTER_PLUGIN_TABLE) == 56, "FILTER_PLUGIN_TABLE is 56 bytes");
TAVRIN2_STATIC_ASSERT(sizeof(FILTER_SCENE_INFO) == 20, "FILTER_SCENE_INFO is 20 bytes");
TAVRIN2_STATIC_ASSERT(sizeof(FILTER_OBJECT_INFO) == 72, "FILTER_OBJECT_INFO is 72 bytes");
TAVRIN2_STATIC_ASSERT(sizeof(FILTER_PROC_VIDEO) == 48, "FILTER_PROC_VIDEO is 48 bytes");
TAVRIN2_STATIC_ASSERT(sizeof(FILTER_PROC_AUDIO) == 32, "FILTER_PROC_AUDIO is 32 bytes");
TAVRIN2_STATIC_ASSERT(sizeof(FILTER_ITEM_TRACK) == 48, "a track record is 48 bytes");
TAVRIN2_STATIC_ASSERT(sizeof(FILTER_ITEM_SELECT_ITEM) == 16, "a select entry is 16 bytes");
TAVRIN2_STATIC_ASSERT(sizeof(FILTER_ITEM_SELECT) == 32 && sizeof(FILTER_ITEM_FILE) == 32 &&
                          sizeof(FILTER_ITEM_DATA) == 32,
                      "select, file and data records are 32 bytes");
TAVRIN2_STATIC_ASSERT(sizeof(FILTER_ITEM_CHECK) == 24 && sizeof(FILTER_ITEM_COLOR) == 24 &&
                          sizeof(FILTER_ITEM_GROUP) == 24,
                      "check, colour and group records are 24 bytes");
TAVRIN2_STATIC_ASSERT(sizeof(HOST_APP_TABLE) == 14 * 8, "HOST_APP_TABLE holds 14 functions");
TAVRIN2_STATIC_ASSERT(sizeof(PROJECT_FILE) == 48, "PROJECT_FILE holds 6 functions");
TAVRIN2_STATIC_ASSERT(sizeof(EDIT_INFO) == 36, "EDIT_INFO is 36 bytes");
TAVRIN2_STATIC_ASSERT(sizeof(EDIT_SECTION) == 176, "EDIT_SECTION is 176 bytes");
TAVRIN2_STATIC_ASSERT(sizeof(EDIT_HANDLE) == 32, "EDIT_HANDLE is 32 bytes");
TAVRIN2_STATIC_ASSERT(sizeof(OBJECT_LAYER_FRAME) == 12, "OBJECT_LAYER_FRAME is 12 bytes");
TAVRIN2_STATIC_ASSERT(sizeof(MEDIA_INFO) == 24, "MEDIA_INFO is 24 bytes");
#undef TAVRIN2_STATIC_ASSERT

#endif /* TAVRIN2_PLUGIN_TABLES_H */
