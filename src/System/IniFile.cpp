/*
 * Reads ini text into a map of sections, each a map of keys to VALUEs, and writes it back.
 * loadFile and loadMemory both feed parse; lookups go through findSection to a SectionRef and on
 * to a VALUE, whose conversions throw with the place of the value on bad input. findSection and
 * findValue answer a miss with shared empty objects, so they can be chained without tests. Writing
 * goes through Save, which refuses names and values that would not read back, gathers lines in a
 * buffer and puts the file in place at close; an exception in between discards it.
 */
#include "System/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <sys/stat.h>

#include "System/Exception.h"
#include "System/FileName.h"
#include "System/Log.h"
#include "System/Text.h"

namespace System {
namespace {

const std::string& emptyName()
{
  static const std::string name;
  return name;
}

// One object for the whole program: findSection hands out its address for a missing section and
// SectionRef::exists compares with it, so a copy would count as a real section.
const IniFile::KeyMap& emptyKeys()
{
  static const IniFile::KeyMap keys;
  return keys;
}

[[noreturn]] void fail(const char* place, const char* message, const IniFile::VALUE& v)
{
  throw makeException(place, message, v.getPlaceText());
}

bool parseInt(const std::string& text, int& out)
{
  const char* s = text.c_str();
  char* end = nullptr;
  // strtoll sets errno only on failure, so an old value must go first. end == s means no number
  // was found; "12px" is read as 12, and "2147483648" is refused because it does not fit an int.
  errno = 0;
  const long long v = std::strtoll(s, &end, 10);
  if (end == s || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
    return false;
  }
  out = static_cast<int>(v);
  return true;
}

bool parseFloat(const std::string& text, float& out)
{
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(s, &end);
  if (end == s || errno == ERANGE) {
    return false;
  }
  out = v;
  return true;
}

bool parseDouble(const std::string& text, double& out)
{
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s, &end);
  if (end == s || errno == ERANGE) {
    return false;
  }
  out = v;
  return true;
}

// Six or eight hexadecimal digits after trimming spaces; only hexadecimal digits are accepted.
bool parseColor(const std::string& text, IniFile::RGBA& out)
{
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    return false;
  }
  const std::string t = text.substr(first, text.find_last_not_of(' ') - first + 1);
  if (t.size() != 6 && t.size() != 8) {
    return false;
  }
  // Alpha starts at 1 and is overwritten only by a fourth pair: "FF8000" gives 1, 128/255, 0 and
  // alpha 1, while "FF800080" gives alpha 128/255.
  float c[4] = {0, 0, 0, 1.0f};
  for (size_t i = 0; i < t.size() / 2; ++i) {
    const int hi = hexDigitValue(t[2 * i]);
    const int lo = hexDigitValue(t[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      return false;
    }
    c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

// A line feed would start another line; a carriage return is cut on reading only where it ends
// the line (a value's end). A section name or key ending in one reads back as it was: "]" or "="
// follows it.
bool breaksLine(std::string_view text, bool endsLine)
{
  return text.find('\n') != std::string_view::npos || (endsLine && !text.empty() && text.back() == '\r');
}

} // namespace

// ---- VALUE ----

const IniFile::VALUE& IniFile::emptyValue()
{
  // Its empty text makes the conversions with a default return that default and those without one
  // throw.
  static const VALUE v;
  return v;
}

int IniFile::VALUE::toInt() const
{
  int v;
  if (text.empty() || !parseInt(text, v)) {
    fail("System::IniFile::VALUE::toInt", "ini file parameter invalid format(int) or undefined.", *this);
  }
  return v;
}

// The default stands in for an absent key or an empty "key=" only; text that is there but
// malformed throws. The other conversions with a default do the same.
int IniFile::VALUE::toInt(int defaultValue) const
{
  if (text.empty()) {
    return defaultValue;
  }
  int v;
  if (!parseInt(text, v)) {
    fail("System::IniFile::VALUE::toInt", "ini file parameter invalid format(int).", *this);
  }
  return v;
}

float IniFile::VALUE::toFloat() const
{
  float v;
  if (text.empty() || !parseFloat(text, v)) {
    fail("System::IniFile::VALUE::toFloat", "ini file parameter invalid format(float) or undefined.", *this);
  }
  return v;
}

float IniFile::VALUE::toFloat(float defaultValue) const
{
  if (text.empty()) {
    return defaultValue;
  }
  float v;
  if (!parseFloat(text, v)) {
    fail("System::IniFile::VALUE::toFloat", "ini file parameter invalid format(float).", *this);
  }
  return v;
}

double IniFile::VALUE::toDouble() const
{
  double v;
  if (text.empty() || !parseDouble(text, v)) {
    fail("System::IniFile::VALUE::toDouble", "ini file parameter invalid format(double) or undefined.", *this);
  }
  return v;
}

std::wstring IniFile::VALUE::toString() const
{
  if (text.empty() || !isValidUtf8(text)) {
    fail("System::IniFile::VALUE::toString", "ini file parameter invalid format(UTF8) or undefined.", *this);
  }
  return utf8ToWide(text);
}

std::wstring IniFile::VALUE::toString(const std::wstring& defaultValue) const
{
  if (text.empty()) {
    return defaultValue;
  }
  if (!isValidUtf8(text)) {
    fail("System::IniFile::VALUE::toString", "ini file parameter invalid format(UTF8).", *this);
  }
  return utf8ToWide(text);
}

IniFile::RGBA IniFile::VALUE::toRGBA() const
{
  RGBA c;
  if (!parseColor(text, c)) {
    fail("System::IniFile::VALUE::toRGBA", "ini file parameter invalid format(RGB) or undefined.", *this);
  }
  return c;
}

IniFile::RGBA IniFile::VALUE::toRGBA(const RGBA& defaultValue) const
{
  if (text.empty()) {
    return defaultValue;
  }
  RGBA c;
  if (!parseColor(text, c)) {
    fail("System::IniFile::VALUE::toRGBA", "ini file parameter invalid format(RGB).", *this);
  }
  return c;
}

// "a,,b" at "," gives "a", "" and "b", and an empty text gives one empty piece. Each piece carries
// this value's file, line and address, so that an error in a piece can name the key when this
// value sits in the model.
std::vector<IniFile::VALUE> IniFile::VALUE::split(const std::string& separator) const
{
  std::vector<VALUE> out;
  auto piece = [&](std::string t) {
    VALUE v;
    v.text = std::move(t);
    v.file = file;
    v.origin = this;
    v.line = line;
    out.push_back(std::move(v));
  };
  // An empty separator is found at every position without moving start, so the loop below would
  // not end.
  if (separator.empty()) {
    piece(text);
    return out;
  }
  size_t start = 0;
  for (;;) {
    const size_t pos = text.find(separator, start);
    if (pos == std::string::npos) {
      piece(text.substr(start));
      return out;
    }
    piece(text.substr(start, pos - start));
    start = pos + separator.size();
  }
}

std::wstring IniFile::VALUE::getPlaceText(int lineNumber) const
{
  if (!file) {
    return {};
  }
  std::wstring out;
  if (!file->path_.empty()) {
    out = L"file=" + file->path_;
    const int l = lineNumber != 0 ? lineNumber : line;
    if (l != 0) {
      out += formatText(L"(line %d)", l);
    }
  }
  const VALUE* target = origin ? origin : this;
  for (const auto& [sectionName, keys] : file->sections_) {
    for (const auto& [key, value] : keys) {
      if (&value == target) {
        out += L" section=" + utf8ToWide(sectionName) + L" key=" + utf8ToWide(key);
        return out;
      }
    }
  }
  return out;
}

// ---- SectionRef ----

bool IniFile::SectionRef::exists() const { return keys != &emptyKeys(); }

const IniFile::VALUE& IniFile::SectionRef::findValue(const std::string& key) const
{
  const auto it = keys->find(key);
  return it == keys->end() ? emptyValue() : it->second;
}

const IniFile::VALUE& IniFile::SectionRef::getValue(const std::string& key) const
{
  const auto it = keys->find(key);
  if (it == keys->end()) {
    throw makeException("System::IniFile::SectionRef::getValue", "ini file parameter undefined.", getKeyText(key));
  }
  return it->second;
}

std::wstring IniFile::SectionRef::getKeyText(const std::string& key) const
{
  return L" section=" + utf8ToWide(*name) + L" key=" + utf8ToWide(key);
}

// ---- the model ----

IniFile::~IniFile()
{
  if (saveOnDestroy_ && !path_.empty()) {
    try {
      save(path_);
    } catch (const std::exception&) {
      // the builder's error line is the trace; shutdown goes on
    }
  }
}

void IniFile::loadFile(const std::wstring& path, bool merge, bool ansi)
{
  const std::wstring expanded = FileName::toExpandedPath(path);
  // A merge keeps path_ and the present sections, and parse then adds only keys that are not there
  // yet. Without merge the model is emptied before the file is looked at, so a missing file leaves
  // it empty.
  if (!merge) {
    path_ = expanded;
    sections_.clear();
  }
  loadError_ = false;
  struct stat st {};
  if (::stat(File::nativePath(expanded).c_str(), &st) != 0 && errno == ENOENT) {
    return; // a missing file contributes nothing
  }
  std::string bytes;
  if (!File::readBytes(expanded, bytes)) {
    // Found but unreadable (the reasons are already logged): say so, so that nobody writes an
    // empty model over it.
    loadError_ = true;
    Log::warnWide("System::IniFile::loadFile", L"ini file cannot be read. file=%ls", path.c_str());
    return;
  }
  parse(bytes, merge, ansi, true, path);
  Log::verboseWide("System::IniFile::loadFile", L"load ini file : %ls (section=%d)", expanded.c_str(),
                   static_cast<int>(sections_.size()));
}

void IniFile::loadMemory(std::string_view utf8Text) { parse(utf8Text, false, false, false, std::wstring()); }

void IniFile::parse(std::string_view text, bool merge, bool ansi, bool fromFile, const std::wstring& givenPath)
{
  // A byte order mark would hide the "[" of a section on the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
  }
  // Legacy text is converted once as a whole: CP932 never uses the bytes of a line end inside a
  // character, so the lines and their numbers stay as they were.
  std::string converted;
  if (ansi) {
    converted = wideToUtf8(ansiToWide(text));
    text = converted;
  }
  KeyMap* current = nullptr;
  bool currentNamed = false;
  int lineNumber = 0;
  int firstBadUtf8 = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    // Cuts the carriage return of "\r\n"; nothing else is trimmed, so "a = 1" has the key "a " and
    // the value " 1".
    while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n')) {
      raw.remove_suffix(1);
    }
    if (raw.empty() || raw[0] == ';') {
      if (end == text.size()) {
        break;
      }
      continue;
    }
    // Only the first bad line is kept, for one warning after the loop; comment lines were skipped
    // above and are not tested.
    if (!ansi && fromFile && firstBadUtf8 == 0 && !isValidUtf8(raw)) {
      firstBadUtf8 = lineNumber;
    }
    if (raw.size() >= 2 && raw.front() == '[' && raw.back() == ']') {
      const std::string name(raw.substr(1, raw.size() - 2));
      // A name met again reopens its section, so its keys are gathered there. "[]" leaves
      // currentNamed false, and the key lines after it end in the illegal-format warning.
      current = &sections_[name];
      currentNamed = !name.empty();
    } else if (raw.find('=') != std::string_view::npos && current && currentNamed) {
      const size_t eq = raw.find('=');
      std::string key(raw.substr(0, eq));
      const auto it = current->find(key);
      // The first value wins, within one text and across merged files. On a merge a repeat passes
      // silently; otherwise a file's warning names the key with the line of the repeat.
      if (it != current->end()) {
        if (!merge) {
          if (fromFile) {
            Log::warnWide("System::IniFile::loadFile", L"ini file parameter duplicate key? %ls",
                          it->second.getPlaceText(lineNumber).c_str());
          } else {
            Log::warn("System::IniFile::loadMemory", "parameter duplicate key? line=%d", lineNumber);
          }
        }
      } else {
        VALUE v;
        v.text = std::string(raw.substr(eq + 1));
        v.file = this;
        v.line = lineNumber;
        current->emplace(std::move(key), std::move(v));
      }
    } else if (fromFile) {
      Log::warnWide("System::IniFile::loadFile", L"ini file line illegal format. file=%ls(line %d)", givenPath.c_str(),
                    lineNumber);
    } else {
      Log::warn("System::IniFile::loadMemory", "illegal format. line=%d", lineNumber);
    }
    if (end == text.size()) {
      break;
    }
  }
  if (firstBadUtf8 != 0) {
    Log::warnWide("System::IniFile::loadFile", L"ini file is not UTF-8 text. file=%ls(line %d)", givenPath.c_str(),
                  firstBadUtf8);
  }
}

void IniFile::save(const std::wstring& path)
{
  // The maps have no order; the file is written sorted by name so that it reads and diffs well.
  std::vector<const SectionMap::value_type*> sections;
  sections.reserve(sections_.size());
  for (const auto& s : sections_) {
    sections.push_back(&s);
  }
  std::sort(sections.begin(), sections.end(), [](auto* a, auto* b) { return a->first < b->first; });
  Save out(path);
  std::vector<const KeyMap::value_type*> keys;
  for (const auto* section : sections) {
    // The reader keeps an empty "[]" it met as a section without keys; it is left out.
    if (section->first.empty() && section->second.empty())
      continue;
    out.writeSection(section->first);
    keys.clear();
    for (const auto& k : section->second) {
      keys.push_back(&k);
    }
    std::sort(keys.begin(), keys.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (const auto* k : keys) {
      out.writeValue(k->first, k->second.text);
    }
  }
  // Closed here so that a failed commit reaches the caller; the destructor would swallow it. If a
  // write above throws, out is destroyed by that exception and discards the new file.
  out.close();
}

// The result points into this IniFile, so it holds only until loadFile without merge clears the
// sections or the object goes away.
IniFile::SectionRef IniFile::findSection(const std::string& name) const
{
  const auto it = sections_.find(name);
  if (it == sections_.end()) {
    return {&emptyName(), &emptyKeys()};
  }
  return {&it->first, &it->second};
}

IniFile::SectionRef IniFile::findIndexedSection(const std::string& name, int index) const
{
  char buf[64];
  // "item" with index 3 looks up "item.3".
  std::snprintf(buf, sizeof(buf), "%s.%d", name.c_str(), index);
  return findSection(buf);
}

IniFile::KeyMap& IniFile::getOrCreateSection(const std::string& name) { return sections_[name]; }

// Creates section and key when missing. The new value gets its file so that messages can name it,
// and its text stays empty, which the conversions take as undefined, until the caller sets it.
IniFile::VALUE& IniFile::getOrCreateValue(const std::string& section, const std::string& key)
{
  KeyMap& keys = sections_[section];
  auto it = keys.find(key);
  if (it == keys.end()) {
    VALUE v;
    v.file = this;
    it = keys.emplace(key, std::move(v)).first;
  }
  return it->second;
}

// ---- Save ----

IniFile::Save::Save(const std::wstring& path)
    : path_(FileName::toExpandedPath(path)), exceptions_(std::uncaught_exceptions())
{
  Log::verboseWide("System::IniFile::Save::Save", L"saveFile : %ls", path_.c_str());
  // Saving through a symbolic link replaces the file it points at; the link stays.
  target_ = File::resolveLinks(path_);
  file_ = std::make_unique<ReplacingFile>(target_, path_);
}

// Takes over the caller's string as buffer. The string is empty until close or the destructor
// swaps the text back, and it must outlive the writer.
IniFile::Save::Save(std::string& memory) : memory_(&memory), exceptions_(std::uncaught_exceptions())
{
  buffer_.swap(memory);
  buffer_.clear();
}

IniFile::Save::~Save()
{
  if (closed_) {
    return;
  }
  if (memory_) {
    memory_->swap(buffer_);
    closed_ = true;
    return;
  }
  // The count is compared with the one taken at construction, not with zero: a Save made inside a
  // destructor during unwinding starts at 1 and still ends at 1, so it is closed. Only a new
  // exception, thrown while the writer was open, makes it higher and drops the half-written file.
  if (std::uncaught_exceptions() == exceptions_) {
    try {
      close();
      return;
    } catch (const std::exception&) {
      // logged by the builder; the old file stays
    }
  }
  file_->discard();
}

void IniFile::Save::flush()
{
  if (memory_) {
    return; // the text grows in place until the writer is closed
  }
  if (!buffer_.empty()) {
    file_->file().write(buffer_.data(), static_cast<std::uint32_t>(buffer_.size()));
    buffer_.clear();
  }
}

// Raw bytes, without the checks of writeSection and writeValue. The buffer goes out once it holds
// 65536 bytes or more; in memory mode flush leaves it growing.
void IniFile::Save::write(std::string_view bytes)
{
  buffer_.append(bytes);
  if (buffer_.size() >= 1 << 16) {
    flush();
  }
}

void IniFile::Save::refuse(const char* message, const std::string& key) const
{
  throw makeException("System::IniFile::Save::write", message,
                      L"file=" + path_ + L" section=" + utf8ToWide(section_) + L" key=" + utf8ToWide(key));
}

void IniFile::Save::refuseLineBreak(std::string_view text, const std::string& key, bool endsLine) const
{
  if (breaksLine(text, endsLine))
    refuse("ini file parameter holds a line break.", key);
}

// Tells whether parse would give back the same key and value. "a=b" as a key would come back as
// "a", and "[x" with the value "y]" makes the line "[x=y]", a section.
bool IniFile::Save::readsBack(std::string_view key, std::string_view utf8Value)
{
  // The reader splits at the first "=", skips a line starting with ";" and takes a whole line in
  // "[...]" for a section.
  return !breaksLine(key, false) && !breaksLine(utf8Value, true) && key.find('=') == std::string_view::npos &&
         !(!key.empty() && key[0] == ';') &&
         !(!key.empty() && key[0] == '[' && !utf8Value.empty() && utf8Value.back() == ']');
}

void IniFile::Save::writeSection(const std::string& name)
{
  section_ = name;
  refuseLineBreak(name, std::string(), false);
  // "[]" opens no section: its keys would be dropped on reading.
  if (name.empty())
    refuse(kUnreadable, std::string());
  buffer_ += '[';
  buffer_ += name;
  buffer_ += "]\r\n";
  if (buffer_.size() >= 1 << 16) {
    flush();
  }
}

void IniFile::Save::writeSection(const std::wstring& name) { writeSection(wideToUtf8(name)); }

// Needs a named section written before, since parse drops keys ahead of one. The checks come
// before the first append, so a refused pair leaves no half line in the buffer.
void IniFile::Save::writeValue(const std::string& key, const std::string& utf8Value)
{
  refuseLineBreak(key, key, false);
  refuseLineBreak(utf8Value, key, true);
  if (!readsBack(key, utf8Value))
    refuse(kUnreadable, key);
  buffer_ += key;
  buffer_ += '=';
  buffer_ += utf8Value;
  buffer_ += "\r\n";
  if (buffer_.size() >= 1 << 16) {
    flush();
  }
}

void IniFile::Save::writeValue(const std::string& key, const std::wstring& value)
{
  writeValue(key, wideToUtf8(value));
}
void IniFile::Save::writeValue(const std::string& key, int value) { writeValue(key, std::to_string(value)); }

void IniFile::Save::close()
{
  if (closed_) {
    return;
  }
  // Set before the work, so that the destructor does not try a failed close a second time.
  closed_ = true;
  if (memory_) {
    memory_->swap(buffer_);
    return;
  }
  try {
    flush();
  } catch (...) {
    file_->discard();
    throw;
  }
  file_->commit();
}

} // namespace System
