#pragma once
// The inline tags of a text, read by hand in one pass (no backtracking, no recursion), so that any
// length of text is read in time linear in it. A tag starts with "<" and one of "#@cprsw"; after
// the "<" it must match, from that point on:
//   colour    #([^,>]*)?(?:,([^,>]*))?>
//   font      @([^>]*)?>
//   size      s([*+-]?[0-9.]+)?(?:,([^,>]*))?(?:,([BIS]*))?(?:,([0-9.]+))?>
//   position  p([+-]?[0-9.]+)?(?:,([+-]?[0-9.]+))?(?:,([+-]?[0-9.]+))?>
//   speed     r([0-9.]+)?>
//   wait      w([*]?[0-9.]+)>
//   clear     c([*]?[0-9.]+)?>
// The fields are those groups, numbered from 0. An empty colour or font field counts as absent.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace Media {

struct TextTag {
  struct Field {
    size_t start = std::wstring::npos, length = 0;
    bool present() const { return start != std::wstring::npos; }
  };
  wchar_t kind = 0;  // the character after the "<"
  size_t length = 0; // from the "<" to past the ">"
  std::array<Field, 4> fields{};
};

class TextTagScanner {
public:
  // The text must outlive the scanner and stay unchanged.
  explicit TextTagScanner(const std::wstring& text) : text_(text) {}

  // The tag whose "<" is at pos; false when none starts there.
  bool scan(size_t pos, TextTag& tag) const;
  // A field's text (empty when absent).
  std::wstring field(const TextTag& tag, size_t index) const;

private:
  // The first ">" (or "," or ">") at or after from; npos when none. The positions are collected
  // once, on the first need, so that a tag left open does not read the rest of the text again.
  size_t nextClose(size_t from) const;
  size_t nextDelimiter(size_t from) const;
  void index() const;

  const std::wstring& text_;
  mutable bool indexed_ = false;
  mutable std::vector<size_t> closes_, delimiters_;
};

} // namespace Media
