// Memory of this process, for tests and benchmarks that bound the monitor's
// memory: the resident size (which keeps the allocator's high-water mark)
// and the heap bytes in use now. Under AddressSanitizer freed memory stays
// in quarantine and the heap is not the C library's, so neither says
// anything about the monitor: MemoryIsMeasurable() is false then.
#pragma once

#include <cstdio>

#include <malloc.h>

#include <unistd.h>

inline long ResidentKiB()
{
    long pages = 0;
    long resident = -1;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = -1;
        std::fclose(f);
    }
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Bytes the C library's heap has handed out and not taken back.
inline long long HeapInUseBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

inline bool MemoryIsMeasurable()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return ResidentKiB() > 0;
#endif
#else
    return ResidentKiB() > 0;
#endif
}
