/*
 * Builds the one shared buffer on first use.
 */
#include "Plugin/OutputBuffers.h"

namespace Plugin {

OutputVideoBuffer& outputVideoBuffer()
{
  // Initialisation is thread-safe; callers must lock its mutex themselves.
  static OutputVideoBuffer buffer;
  return buffer;
}

} // namespace Plugin
