/*
 * Cuts a box text at the place heading, then walks what is left line by line and joins the lines
 * worth showing.
 */
#include "System/ExceptionReason.h"

#include "System/Text.h"

namespace System {

std::wstring exceptionReason(const std::exception& e)
{
  std::string text = e.what();
  const std::size_t place = text.find("\n\n[Place]\n");
  if (place != std::string::npos) {
    text.resize(place);
  }
  std::string reason;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) {
      end = text.size();
    }
    const std::string line = text.substr(from, end - from);
    if (!line.empty() && line != "[Note]") {
      // The newline goes only between kept lines, so "failed." with the note "a.txt" gives two
      // lines without a gap.
      reason += reason.empty() ? line : "\n" + line;
    }
    from = end + 1;
  }
  return utf8ToWide(reason);
}

} // namespace System
