/*
 * Checks how a config section moves values between an ini file and plain variables. Each parameter
 * ties a key and a default to a variable's address, and the section loads or saves them together.
 */
#include <gtest/gtest.h>

#include "System/Config.h"

using namespace System;

namespace {
// Member order matters: the section is constructed before the parameters that take it, and they
// are listed in declaration order, which makes index 1 Tempo.
struct Owner {
  Config::Section section;
  std::int32_t count;
  Config::Int pCount{section, "Count", &count, 7};
  float tempo;
  Config::Float pTempo{section, "Tempo", &tempo, 120.0f};
  std::wstring name;
  Config::String pName{section, "Name", &name, L"\u65E2\u5B9A"};
  explicit Owner(const char* n) : section(n) {}
};
} // namespace

TEST(Config, LoadFallsBackToDefaultsPerKey)
{
  // A number is read up to the first foreign character, so "12abc" gives 12. Text without digits,
  // an empty value or one beyond 32 bits gives the default 7. An empty Name is a real value and
  // stays empty; only a missing key brings the default. The invalid UTF-8 byte FF becomes U+FFFD.
  struct Case {
    const char* text;
    std::int32_t count;
    float tempo;
    std::wstring name;
  } cases[] = {
      {"[Own]\nCount=12abc\nTempo=90.5\nName=\xE3\x81\x82\n", 12, 90.5f, L"\u3042"},
      {"[Own]\nCount=abc\nTempo=x\n", 7, 120.0f, L"\u65E2\u5B9A"},
      {"[Own]\nCount=\nName=\n", 7, 120.0f, L""},
      {"[Own]\nCount=99999999999\nName=\xFF\n", 7, 120.0f, L"\uFFFD"},
      {"[Other]\nCount=3\n", 7, 120.0f, L"\u65E2\u5B9A"},
  };
  for (const Case& c : cases) {
    IniFile ini;
    ini.loadMemory(c.text);
    Owner o("Own");
    o.section.load(ini);
    EXPECT_EQ(o.count, c.count) << c.text;
    EXPECT_FLOAT_EQ(o.tempo, c.tempo) << c.text;
    EXPECT_EQ(o.name, c.name) << c.text;
  }
}

TEST(Config, SaveWritesOnlyOwnKeys)
{
  IniFile ini;
  ini.loadMemory("[Edit]\nForeign=keep\nCount=1\n");
  Owner o("Edit");
  // Tempo is not in the file, so this load sets it to 120, which save then writes out.
  o.section.load(ini);
  o.count = -5;
  o.name = L"\u3042";
  o.section.save(ini);
  const auto s = ini.findSection("Edit");
  EXPECT_EQ(s.findValue("Foreign").text, "keep");
  EXPECT_EQ(s.findValue("Count").text, "-5");
  EXPECT_EQ(s.findValue("Tempo").text, "120.000000");
  EXPECT_EQ(s.findValue("Name").text, "\xE3\x81\x82");

  // With a null name, save adds no section, so the count stays 1, yet the parameters are still
  // registered.
  Owner unnamed(nullptr);
  unnamed.section.save(ini);
  unnamed.section.load(ini);
  EXPECT_EQ(ini.getSections().size(), 1u);
  EXPECT_EQ(unnamed.section.getParameters().size(), 3u);
  EXPECT_STREQ(unnamed.section.getParameters()[1]->getKey(), "Tempo");
}
