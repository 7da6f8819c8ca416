/*
 * Keeps one function-local holder, constructed on first use, so acquire and release work on the
 * same holder count.
 */
#include "Media/Gpu/Direct3DService.h"
#include "System/ServiceHolder.h"

namespace Media {
namespace {
System::ServiceHolder<Direct3DService>& holder()
{
  static System::ServiceHolder<Direct3DService> h;
  return h;
}
} // namespace

Direct3DService& Direct3DService::acquire() { return holder().acquire(); }
void Direct3DService::release() { holder().release(); }

} // namespace Media
