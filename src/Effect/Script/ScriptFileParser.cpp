/*
 * Turns script files into named UTF-8 texts and walks the header lines of such a text.
 * loadScriptFile reads the whole file, converts it if needed, and either returns it as one script
 * or hands it to splitScripts, which cuts it at "@" lines. Both scanners accept CR LF, CR and LF
 * line ends and keep no state between calls.
 */
#include "Effect/Script/ScriptFileParser.h"

#include <stdexcept>

#include "System/File.h"
#include "System/FileName.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Effect {

namespace {

// The file name up to its last point (the whole name without one).
std::wstring fileBaseName(const std::wstring& path)
{
  const auto slash = path.find_last_of(L'/');
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  // Only the last extension goes: "dir/a.b.anm2" gives "a.b". A name whose only point comes first,
  // such as ".x", becomes empty, so callers must allow for that.
  const auto dot = name.rfind(L'.');
  if (dot != std::wstring::npos)
    name.resize(dot);
  return name;
}

void trimBlanks(std::wstring& text)
{
  const auto first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) {
    text.clear();
    return;
  }
  text = text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

} // namespace

std::vector<ScriptFileParser::Script> ScriptFileParser::splitScripts(const std::string& text,
                                                                     const std::wstring& suffix)
{
  std::vector<Script> scripts;
  // Points at the section being filled, null before the first "@" line, so text ahead of it is
  // dropped.
  Script* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    size_t next = end;
    // end stops the line's content and next starts the following line. A CR LF pair counts as one
    // end: with "ab\r\nc", end is 2 and next is 4.
    if (end == std::string::npos)
      end = next = text.size();
    else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      next = end + 2;
    else
      next = end + 1;
    if (text[pos] == '@') {
      std::wstring name = System::utf8ToWide(std::string_view(text).substr(pos + 1, end - pos - 1));
      trimBlanks(name);
      // A section line with nothing after its "@" opens no script; its text is dropped.
      if (name.empty()) {
        current = nullptr;
      } else {
        scripts.push_back({name + suffix, {}});
        // push_back may move the elements, so the pointer is taken anew after each one.
        current = &scripts.back();
      }
    } else if (current) {
      // Copies up to next, not end, so the script keeps its original line ends.
      current->text.append(text, pos, next - pos);
    }
    pos = next;
  }
  return scripts;
}

std::vector<ScriptFileParser::Script> ScriptFileParser::loadScriptFile(const std::wstring& path, bool ansi, bool split)
{
  std::vector<Script> scripts;
  try {
    // With split the suffix is empty and sections keep their bare names; otherwise the section
    // "Blur" of "@Set.anm2" becomes "Blur@Set".
    const std::wstring baseName = split ? std::wstring() : fileBaseName(path);
    std::string bytes;
    {
      System::File file(path, System::File::Read);
      const uint64_t size = file.getSize();
      // The limit also keeps the narrowing of size to 32 bits below lossless.
      if (size > 0x7fffffff)
        throw std::runtime_error("script file too large.");
      bytes.resize(size);
      if (size)
        file.readBlock(bytes.data(), static_cast<uint32_t>(size));
    }
    // Must precede the split, because splitScripts decodes section names as UTF-8.
    if (ansi)
      bytes = System::wideToUtf8(System::ansiToWide(bytes));
    if (split || (!baseName.empty() && baseName[0] == L'@'))
      return splitScripts(bytes, baseName);
    scripts.push_back({baseName, std::move(bytes)});
  } catch (const std::exception& e) {
    System::Log::warnWide("Effect::ScriptFileParser::loadScriptFile", L"script file load faild.\n%ls",
                          System::utf8ToWide(e.what()).c_str());
  }
  return scripts;
}

namespace {
// The index after the line end at end (CR LF, CR or LF), or the text's size.
size_t afterLineEnd(const std::string& text, size_t end)
{
  if (end >= text.size())
    return text.size();
  return end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
}
} // namespace

void ScriptFileParser::forEachHeaderLine(const std::string& text,
                                         const std::function<void(std::string_view line)>& visit)
{
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos)
      end = text.size();
    const size_t lineStart = pos;
    const std::string_view line = std::string_view(text).substr(pos, end - pos);
    // Moved on before the tests below, so each continue already stands at the next line.
    pos = afterLineEnd(text, end);
    if (line.size() < 2 || line[0] != '-' || line[1] != '-')
      continue;
    if (line.substr(0, 4) == "--[[") {
      // The search begins right behind the opening, so a "]]" on the same line closes the block
      // too. Whatever follows "]]" on its line is skipped as well.
      const size_t close = text.find("]]", lineStart + 4);
      if (close != std::string::npos) {
        const size_t lineEnd = text.find_first_of("\r\n", close);
        pos = lineEnd == std::string::npos ? text.size() : afterLineEnd(text, lineEnd);
      }
      continue;
    }
    visit(line);
  }
}

} // namespace Effect
