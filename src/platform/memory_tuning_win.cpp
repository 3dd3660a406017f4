#include "platform/memory_tuning.h"

void MemoryTuning::apply()
{
    // The Windows heap already maps large blocks on their own and returns
    // them when freed.
}
