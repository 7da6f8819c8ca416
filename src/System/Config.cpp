/*
 * Moves settings between plain variables and the text of an ini model. Each parameter adds itself
 * to its section, and Section::load() and save() walk that list in order, calling the parameter's
 * own conversion. What cannot be loaded falls back to the default, so one bad entry does not
 * disturb the others.
 */
#include "System/Config.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "System/Text.h"

namespace System::Config {

// Only the pointer is kept and the destructor does not take it back, so a parameter that goes
// before its section must be dropped with remove().
Parameter::Parameter(Section& section, const char* key) : key_(key) { section.parameters_.push_back(this); }

Int::Int(Section& section, const char* key, std::int32_t* variable, std::int32_t defaultValue)
    : Parameter(section, key), Value(variable, defaultValue)
{}

void Int::load(const IniFile::VALUE& value)
{
  const char* s = value.text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s, &end, 10);
  // Text without a leading number and values outside 32 bits, such as 3000000000, give the
  // default; 12abc is read as 12.
  if (end == s || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
    reset();
    return;
  }
  *variable_ = static_cast<std::int32_t>(v);
}

void Int::save(IniFile::VALUE& value) const { value.text = std::to_string(*variable_); }

Float::Float(Section& section, const char* key, float* variable, float defaultValue)
    : Parameter(section, key), Value(variable, defaultValue)
{}

void Float::load(const IniFile::VALUE& value)
{
  const char* s = value.text.c_str();
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(s, &end);
  if (end == s || errno == ERANGE) {
    reset();
    return;
  }
  *variable_ = v;
}

void Float::save(IniFile::VALUE& value) const
{
  char buf[512];
  std::snprintf(buf, sizeof(buf), "%f", static_cast<double>(*variable_));
  value.text = buf;
}

String::String(Section& section, const char* key, std::wstring* variable, const std::wstring& defaultValue)
    : Parameter(section, key), Value(variable, defaultValue)
{}

void String::load(const IniFile::VALUE& value) { *variable_ = utf8ToWide(value.text); }
void String::save(IniFile::VALUE& value) const { value.text = wideToUtf8(*variable_); }

void Section::load(const IniFile& model)
{
  if (!named_) {
    return;
  }
  const IniFile::SectionRef ref = model.findSection(name_);
  if (!ref.exists()) {
    reset();
    return;
  }
  for (Parameter* p : parameters_) {
    const auto it = ref.keys->find(p->getKey());
    if (it == ref.keys->end()) {
      p->reset();
      continue;
    }
    // A value that throws resets only its own parameter; the rest still load.
    try {
      p->load(it->second);
    } catch (...) {
      p->reset();
    }
  }
}

void Section::save(IniFile& model) const
{
  if (!named_) {
    return;
  }
  // Makes the section appear in the model even when it has no parameters.
  model.getOrCreateSection(name_);
  for (const Parameter* p : parameters_) {
    p->save(model.getOrCreateValue(name_, p->getKey()));
  }
}

void Section::remove(const Parameter* parameter) { std::erase(parameters_, parameter); }

void Section::reset()
{
  for (Parameter* p : parameters_) {
    p->reset();
  }
}

} // namespace System::Config
