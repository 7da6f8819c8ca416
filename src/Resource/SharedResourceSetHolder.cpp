/*
 * Keeps the one ServiceHolder behind SharedResourceSet::acquire() and release(), made on the first
 * call to either of them.
 */
#include "Resource/SharedResourceSet.h"
#include "System/ServiceHolder.h"

namespace Resource {
namespace {
System::ServiceHolder<SharedResourceSet>& holder()
{
  static System::ServiceHolder<SharedResourceSet> h;
  return h;
}
} // namespace

SharedResourceSet& SharedResourceSet::acquire() { return holder().acquire(); }
void SharedResourceSet::release() { holder().release(); }

} // namespace Resource
