// Memory of this process, for tests and benchmarks that bound the monitor's
// memory: the resident size (which keeps the allocator's high-water mark)
// and the heap bytes in use now.
#pragma once

#include <cstddef>
#include <cstdio>

#include <malloc.h>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define PROCESS_MEMORY_FROM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PROCESS_MEMORY_FROM_ASAN 1
#endif
#endif

#ifdef PROCESS_MEMORY_FROM_ASAN
// AddressSanitizer's allocator statistics (sanitizer/allocator_interface.h,
// which not every compiler ships).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// Under AddressSanitizer this also counts the shadow memory and the
// quarantine of freed blocks, so it says little about the program itself.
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

// Bytes the heap has handed out and not taken back. Under AddressSanitizer
// the heap is the sanitizer's, not the C library's: its own count is used,
// which leaves freed blocks waiting in quarantine out.
inline long long HeapInUseBytes()
{
#ifdef PROCESS_MEMORY_FROM_ASAN
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}
