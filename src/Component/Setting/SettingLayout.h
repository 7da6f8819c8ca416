#pragma once
// Strict reads of the style values of style.conf [Layout] that the setting panels are built with:
// a missing or malformed value throws the settings service's format error.
namespace Component {

int layoutValue(const char* key);

} // namespace Component
