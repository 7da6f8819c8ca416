// The inline tags of a text read in one pass: what they read is what the tag patterns match, and a
// megabyte of open tags is read without running out of stack or reading the text again per tag.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <regex>
#include <string>

#include "Media/Text/TextTag.h"
#include "System/Text.h"
#include "TextTagPatterns.h"

namespace {

using namespace std::string_literals;

using TextTagPatterns::pattern;

// What the scanner and the pattern read from the "<" at pos, as one line each.
std::wstring byScanner(const std::wstring& text, size_t pos)
{
  Media::TextTagScanner scanner(text);
  Media::TextTag tag;
  if (!scanner.scan(pos, tag))
    return L"none";
  std::wstring out = std::to_wstring(tag.length);
  for (size_t i = 0; i < tag.fields.size(); ++i)
    out += tag.fields[i].present() ? L" [" + scanner.field(tag, i) + L"]" : L" -";
  return out;
}

std::wstring byPattern(const std::wstring& text, size_t pos)
{
  const std::wregex* r = pos + 1 < text.size() ? pattern(text[pos + 1]) : nullptr;
  std::wsmatch m;
  if (!r || !std::regex_search(text.begin() + std::ptrdiff_t(pos + 1), text.end(), m, *r,
                               std::regex_constants::match_continuous))
    return L"none";
  std::wstring out = std::to_wstring(m.length(0) + 1);
  // an empty colour or font field reads as none (the text draw uses only their text)
  const bool emptyIsNone = text[pos + 1] == L'#' || text[pos + 1] == L'@';
  for (size_t i = 1; i <= 4; ++i) {
    const bool present = i < m.size() && m[i].matched && !(emptyIsNone && m[i].length() == 0);
    out += present ? L" [" + m[i].str() + L"]" : L" -";
  }
  return out;
}

std::string show(const std::wstring& text)
{
  std::wstring shown;
  for (wchar_t c : text)
    shown += c == 0 ? L"\\0"s : std::wstring(1, c);
  return System::wideToUtf8(shown);
}

} // namespace

TEST(TextTag, TagsReadAsTheirPatternsMatch)
{
  const std::wstring cases[] = {
      L"<#>",
      L"<#ff0000>",
      L"<#ff0000,red>",
      L"<#,>",
      L"<#a,b,c>",
      L"<#a",
      L"<#a,b",
      L"<#\n<@x>",
      L"<@>",
      L"<@IPAGothic>",
      L"<@a,b>",
      L"<@a",
      L"<s>",
      L"<s40>",
      L"<s+10>",
      L"<s*1.5>",
      L"<s-2>",
      L"<s*>",
      L"<s+>",
      L"<s1x>",
      L"<s.>",
      L"<s20,,>",
      L"<s20,font>",
      L"<s20,font,BI>",
      L"<s20,font,BIS,3>",
      L"<s20,font,3>",
      L"<s20,font,BX>",
      L"<s,,>",
      L"<s,a,B,>",
      L"<s,a,3,4>",
      L"<s,a,B,3,>",
      L"<s,,,>",
      L"<s,a>b>",
      L"<s20,<s10>",
      L"<p>",
      L"<p5>",
      L"<p1,2>",
      L"<p+0,+20>",
      L"<p-1,-2,+3>",
      L"<p1,2,3,4>",
      L"<p,1>",
      L"<p1,>",
      L"<p+,1>",
      L"<p1,2x>",
      L"<r>",
      L"<r10>",
      L"<r-1>",
      L"<r1.>",
      L"<w>",
      L"<w1>",
      L"<w*1>",
      L"<w*>",
      L"<w**1>",
      L"<c>",
      L"<c2>",
      L"<c*2>",
      L"<c*>",
      L"<cx>",
      L"<x>",
      L"<",
      L"<#a"s + L'\0' + L"b>",
      L"<s"s + L'\0' + L">",
      L"<@"s + L'\0',
  };
  for (const std::wstring& text : cases)
    EXPECT_EQ(byScanner(text, 0), byPattern(text, 0)) << show(text);

  // and every '<' of many short texts made of a tag start and pieces of the tags
  const std::wstring pieces[] = {L",", L",", L">",  L">", L"9", L"1.5", L".",   L"+",  L"-",
                                 L"*", L"B", L"IS", L"a", L"<", L"\n",  L"\0"s, L"<s", L"<#"};
  const size_t count = sizeof(pieces) / sizeof(pieces[0]);
  uint64_t state = 7;
  const auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return size_t(state >> 33);
  };
  for (int round = 0; round < 100000; ++round) {
    std::wstring text = {L'<', L"#@sprwc"[next() % 7]};
    for (size_t n = 0, length = next() % 8; n < length; ++n)
      text += pieces[next() % count];
    for (size_t pos = 0; pos < text.size(); ++pos)
      if (text[pos] == L'<')
        ASSERT_EQ(byScanner(text, pos), byPattern(text, pos)) << show(text) << " at " << pos;
  }
}

TEST(TextTag, AMegabyteOfOpenTagsIsReadInOnePass)
{
  const size_t mb = size_t(1) << 20;
  // one open tag as long as the text (the patterns ran out of stack on these)
  const struct {
    const wchar_t* open;
    wchar_t fill;
  } opens[] = {{L"<@", L'a'}, {L"<#", L'a'}, {L"<#a,", L'a'}, {L"<s,", L'a'}, {L"<s1,a,", L'B'}, {L"<s", L'1'}};
  for (const auto& [open, fill] : opens) {
    const std::wstring text = open + std::wstring(mb, fill);
    EXPECT_EQ(byScanner(text, 0), L"none") << show(open);
    EXPECT_EQ(byScanner(text + L">", 0).substr(0, 7), std::to_wstring(text.size() + 1)) << show(open);
  }
  // half a million open tags, each of which once read the rest of the text
  for (const wchar_t* open : {L"<#", L"<@", L"<s,"}) {
    std::wstring text;
    while (text.size() < mb)
      text += open;
    const auto start = std::chrono::steady_clock::now();
    Media::TextTagScanner scanner(text);
    Media::TextTag tag;
    size_t found = 0;
    for (size_t pos = 0; pos < text.size(); ++pos)
      found += text[pos] == L'<' && scanner.scan(pos, tag);
    EXPECT_EQ(found, 0u) << show(open);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0) << show(open);
  }
}
