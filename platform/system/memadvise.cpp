/*
 * Asks the kernel for huge pages on the whole 2 MiB pages inside a buffer.
 */
#include "platform/system/memadvise.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

// Below this a buffer gains nothing from large pages.
constexpr size_t kLargePageBytes = size_t(2) << 20;

}  // namespace

void AdviseLargeBuffer(void* pData, size_t bytes)
{
    const uintptr_t begin = reinterpret_cast<uintptr_t>(pData);
    // Rounds in at both ends: a buffer of 5 MiB starting at 16 MiB + 4 KiB gives 18..20 MiB, one
    // page.
    const uintptr_t first = (begin + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    const uintptr_t last = (begin + bytes) & ~(kLargePageBytes - 1);
    if (pData && last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
