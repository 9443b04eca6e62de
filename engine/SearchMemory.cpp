#include "engine/SearchMemory.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ferrow {

void useFewAllocatorArenas()
{
#if defined(__GLIBC__)
    // A setting given in the environment (MALLOC_ARENA_MAX) is left alone.
    if (!std::getenv("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 2);
#endif
}

} // namespace ferrow
