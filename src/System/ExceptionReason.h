#pragma once
// The reason an exception's box text gives, for a box that tells the user why (a refused file):
// its message and note lines without the place, the "[Note]" label and the empty lines.
#include <exception>
#include <string>

namespace System {

std::wstring exceptionReason(const std::exception& e);

} // namespace System
