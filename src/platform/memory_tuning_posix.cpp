#include "platform/memory_tuning.h"

#include <cstdlib> // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void MemoryTuning::apply()
{
#if defined(__GLIBC__)
    // glibc's defaults, fixed: blocks of 128 KiB and more are mapped on their
    // own, go back to the system when freed and grow in place.
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
#endif
}
