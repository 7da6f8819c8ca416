#pragma once
// The in-memory model of every ini-form text file, its value conversions and its line writer.
//
// Grammar: lines split at "\n" with trailing CR/LF removed; empty lines and lines whose first
// byte is ";" are skipped; "[name]" opens (or continues) a section; "key=value" splits at the
// first "="; spaces are part of keys and values; anything else is a malformed line (warning).
// Texts are UTF-8 (CP932 in ANSI mode, for legacy files). A UTF-8 byte-order mark is skipped.
// Files are written with "\r\n" line ends, through a temporary file renamed over the old one.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "System/File.h"

namespace System {

class IniFile {
public:
  struct RGBA {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const RGBA&) const = default;
  };

  // One value: the text after the first "=" of its line, where it came from.
  struct VALUE {
    std::string text;
    IniFile* file = nullptr;       // null only in the shared empty value
    const VALUE* origin = nullptr; // the value this one was split from
    int line = 0;                  // 1-based; 0 for values the program made

    // Strict forms throw "... or undefined." on an empty (missing) or invalid text; forms with
    // a default return it for an empty text and throw on an invalid one. The note of every
    // exception is the value's location.
    int toInt() const;
    int toInt(int defaultValue) const;
    float toFloat() const;
    float toFloat(float defaultValue) const;
    double toDouble() const;
    std::wstring toString() const;
    std::wstring toString(const std::wstring& defaultValue) const;
    RGBA toRGBA() const;
    RGBA toRGBA(const RGBA& defaultValue) const;

    // The text cut at every separator; pieces keep this value's file and line, with it as origin.
    std::vector<VALUE> split(const std::string& separator) const;
    // "file=<path>(line N) section=<s> key=<k>"; empty for a value without a file.
    std::wstring getPlaceText(int line = 0) const;
  };

  using KeyMap = std::unordered_map<std::string, VALUE>;
  using SectionMap = std::unordered_map<std::string, KeyMap>;

  // A section found by name; a missing one refers to a shared empty map.
  struct SectionRef {
    const std::string* name;
    const KeyMap* keys;

    bool empty() const { return keys->empty(); }
    bool exists() const;
    const VALUE& findValue(const std::string& key) const; // the shared empty value when missing
    const VALUE& getValue(const std::string& key) const;  // throws "ini file parameter undefined."
    std::wstring getKeyText(const std::string& key) const;
  };

  // Streams lines into a file: "[name]\r\n" and "key=value\r\n", no escaping, no byte-order mark.
  // The lines go to a temporary file beside the target, which replaces the target when the
  // writer is closed (or destroyed normally); a failed write leaves the old file as it was.
  // A path that is a symbolic link writes the file it points at. A name, key or value that would
  // not read back as it was (a line feed; a carriage return closing a value) throws "ini file
  // parameter holds a line break."; an empty section name, a key holding "=" or starting with
  // ";", and a key starting with "[" whose value ends with "]" throw kUnreadable. Nothing of that
  // save replaces the old file. What the reader took from a file always writes back.
  class Save {
  public:
    static constexpr const char* kUnreadable = "ini file parameter would not read back.";
    // Whether writeValue takes the key with that value (it reads back as written).
    static bool readsBack(std::string_view key, std::string_view utf8Value);

    explicit Save(const std::wstring& path);
    // The lines go into the text instead of a file (a file's content made in one place and
    // written in another); they replace its content when the writer is closed, and its capacity
    // is used for them.
    explicit Save(std::string& memory);
    ~Save();
    Save(const Save&) = delete;
    Save& operator=(const Save&) = delete;

    void writeSection(const std::string& name);
    void writeSection(const std::wstring& name);
    void writeValue(const std::string& key, const std::wstring& value);
    void writeValue(const std::string& key, const std::string& utf8Value);
    void writeValue(const std::string& key, const char* utf8Value) { writeValue(key, std::string(utf8Value)); }
    void writeValue(const std::string& key, int value);
    // Raw bytes as they stand (for writers that build their own lines).
    void write(std::string_view bytes);
    // Finishes the file; failures throw and leave the old file in place.
    void close();

  private:
    void flush();
    [[noreturn]] void refuse(const char* message, const std::string& key) const;
    void refuseLineBreak(std::string_view text, const std::string& key, bool endsLine) const;
    std::wstring path_;
    std::wstring target_; // path_ with its links followed
    std::string section_;
    std::unique_ptr<ReplacingFile> file_;
    std::string buffer_;
    std::string* memory_ = nullptr;
    int exceptions_;
    bool closed_ = false;
  };

  IniFile() = default;
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // Without merge the (expanded) path becomes the model's path and all sections are cleared
  // first; with merge only keys not yet present are added. A missing file reads nothing.
  void loadFile(const std::wstring& path, bool merge = false, bool ansi = false);
  void loadMemory(std::string_view utf8Text);
  void save(const std::wstring& path);

  SectionRef findSection(const std::string& name) const;
  SectionRef findIndexedSection(const std::string& name, int index) const;
  KeyMap& getOrCreateSection(const std::string& name);
  VALUE& getOrCreateValue(const std::string& section, const std::string& key);

  const SectionMap& getSections() const { return sections_; }
  const std::wstring& getPath() const { return path_; }
  void setSaveOnDestroy(bool on) { saveOnDestroy_ = on; }
  bool getSaveOnDestroy() const { return saveOnDestroy_; }
  // True when the last loadFile found the file but could not read it (it was not replaced by
  // anything); owners that write the file back should then leave it alone.
  bool hasLoadError() const { return loadError_; }
  void clear() { sections_.clear(); }

  static const VALUE& emptyValue();

private:
  void parse(std::string_view text, bool merge, bool ansi, bool fromFile, const std::wstring& givenPath);

  SectionMap sections_;
  std::wstring path_;
  bool saveOnDestroy_ = false;
  bool loadError_ = false;
};

} // namespace System
