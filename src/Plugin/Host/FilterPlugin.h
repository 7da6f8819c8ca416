#pragma once
// One filter plug-in (".tvf2" in "%Plugin%", or a table handed over by a general plug-in): its
// copied table and its item records read once into host memory, so that the effects made from it
// never read a record's description again. Only each record's value is written back (before every
// processing call).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Effect/EffectTypes.h"
#include "Plugin/Host/PluginLibrary.h"
#include "Plugin/Host/PluginTables.h"

namespace Plugin {

class FilterPlugin {
public:
  static constexpr std::size_t kMaxTextLength = 4096;
  static constexpr std::size_t kMaxItems = 256;
  static constexpr std::size_t kMaxSelectEntries = 256;

  // One item record as read at load.
  struct ItemRecord {
    enum class Kind { Track, Check, Color, Select, File, Data, Group, Invalid };
    Kind kind = Kind::Invalid;
    void* record = nullptr; // the plug-in's record, whose value is written back
    std::wstring name;
    double value = 0, minimum = 0, maximum = 0, step = 1; // track
    std::int32_t integer = 0;                             // check, color, select, group (0/1)
    std::vector<std::pair<std::wstring, std::int32_t>> options;
    std::wstring path, filter;       // file
    std::vector<std::uint8_t> bytes; // data
    std::string error;               // why the record is refused ("invalid item type", ...)
  };

  // Loads the library and reads its table; throws on any failure.
  explicit FilterPlugin(const std::wstring& path);
  // A table without a library.
  explicit FilterPlugin(const FILTER_PLUGIN_TABLE* table);
  ~FilterPlugin();
  FilterPlugin(const FilterPlugin&) = delete;
  FilterPlugin& operator=(const FilterPlugin&) = delete;

  // Copies the table, its texts and item records; throws for a null table, a missing name or
  // information, or a flag with neither video nor audio.
  void initializeFilterPlugin(const FILTER_PLUGIN_TABLE* table);

  const FILTER_PLUGIN_TABLE& table() const { return table_; }
  const std::vector<ItemRecord>& itemRecords() const { return records_; }
  bool faulted() const { return guard.faulted(); }
  bool hasLabel() const { return table_.label != nullptr; }
  // The menu category: the table's label, else "カスタムオブジェクト" for a custom object and "加工"
  // for a filter.
  std::wstring menuLabel() const;

  std::wstring name;
  std::wstring information;
  std::wstring label;
  Effect::EffectType type = Effect::EffectType::Filter;
  Effect::MediaType media = Effect::MediaType::Video;

  // Every call into the plug-in runs under the guard; the lock keeps the video and the audio
  // thread apart, as both write the shared records before their call.
  PluginGuard guard;
  std::mutex callMutex;

private:
  void readItems(void** items);
  PluginLibrary library_;
  FILTER_PLUGIN_TABLE table_{};
  std::vector<ItemRecord> records_;
};

} // namespace Plugin
