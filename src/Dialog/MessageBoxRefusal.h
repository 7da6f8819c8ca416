#pragma once
// The text of a box that says which file and why: the system's text, translated on its own as a
// box would translate it, an empty line, the file's name (or names, one a line) and the lines of
// the reason (the log's words, not translated; a line that only repeats the name is left out).
#include <string>

namespace Dialog {

std::wstring refusalText(const std::wstring& text, const std::wstring& fileName, const std::wstring& reason = {});

} // namespace Dialog
