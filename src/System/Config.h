#pragma once
// Typed settings. An owner keeps each option as a plain member variable, declared just before its
// parameter; the parameters of one Section follow it in declaration order, which is the order of
// loading and saving:
//
//   System::Config::Section section{"Logger"};
//   int MaxViewLine;
//   System::Config::Int pMaxViewLine{section, "MaxViewLine", &MaxViewLine, 200};
//   Setting::SectionBinding binding{section}; // loads now, writes back when the owner goes
//
// Nothing here reports failures: a missing section, key or unreadable text gives the default.
#include <cstdint>
#include <string>
#include <vector>

#include "System/IniFile.h"

namespace System::Config {

class Section;

class Parameter {
public:
  Parameter(Section& section, const char* key);
  virtual ~Parameter() = default;
  Parameter(const Parameter&) = delete;
  Parameter& operator=(const Parameter&) = delete;

  virtual void load(const IniFile::VALUE& value) = 0;
  virtual void save(IniFile::VALUE& value) const = 0;
  virtual void reset() = 0;
  const char* getKey() const { return key_; }

private:
  const char* key_;
};

template <class T>
class Value {
public:
  Value(T* variable, T defaultValue) : variable_(variable), default_(std::move(defaultValue)) {}
  const T& getDefault() const { return default_; }

protected:
  T* variable_;
  T default_;
};

class Int : public Parameter, public Value<std::int32_t> {
public:
  Int(Section& section, const char* key, std::int32_t* variable, std::int32_t defaultValue);
  Int(Section* section, const char* key, std::int32_t* variable, std::int32_t defaultValue)
      : Int(*section, key, variable, defaultValue)
  {}
  void load(const IniFile::VALUE& value) override;
  void save(IniFile::VALUE& value) const override;
  void reset() override { *variable_ = default_; }
};

class Float : public Parameter, public Value<float> {
public:
  Float(Section& section, const char* key, float* variable, float defaultValue);
  Float(Section* section, const char* key, float* variable, float defaultValue)
      : Float(*section, key, variable, defaultValue)
  {}
  void load(const IniFile::VALUE& value) override;
  void save(IniFile::VALUE& value) const override; // "%f": 120 is written as 120.000000
  void reset() override { *variable_ = default_; }
};

class String : public Parameter, public Value<std::wstring> {
public:
  String(Section& section, const char* key, std::wstring* variable, const std::wstring& defaultValue);
  String(Section* section, const char* key, std::wstring* variable, const std::wstring& defaultValue)
      : String(*section, key, variable, defaultValue)
  {}
  void load(const IniFile::VALUE& value) override; // invalid bytes become U+FFFD
  void save(IniFile::VALUE& value) const override; // UTF-8
  void reset() override { *variable_ = default_; }
};

class Section {
public:
  // No name: a group that is never stored (loading and saving do nothing).
  Section() = default;
  explicit Section(const char* name) { setName(name); }
  explicit Section(const std::string& name) { setName(name.c_str()); }
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;

  void setName(const char* name)
  {
    named_ = name != nullptr;
    name_ = name ? name : "";
  }
  bool hasName() const { return named_; }
  const std::string& getName() const { return name_; }
  const std::vector<Parameter*>& getParameters() const { return parameters_; }

  void load(const IniFile& model);
  void save(IniFile& model) const;
  void reset();
  // Drops a parameter from loading and saving (its owner goes before the section).
  void remove(const Parameter* parameter);

private:
  friend class Parameter;
  std::string name_;
  bool named_ = false;
  std::vector<Parameter*> parameters_;
};

} // namespace System::Config
