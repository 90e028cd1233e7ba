#pragma once
// Counts the allocations of a program through the global operator new, which it replaces (on malloc and free).
// A program has one set of replacement allocation functions: include this header in exactly one of its source
// files, in a program of its own (test programs that count allocations, benchmarks).
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

inline std::atomic<int64_t> g_AllocationCnt{0};

// The allocations made since it was made.
class CAllocationCount {
public:
    int64_t Since() const { return g_AllocationCnt.load(std::memory_order_relaxed) - m_Start; }

private:
    int64_t m_Start = g_AllocationCnt.load(std::memory_order_relaxed);
};

// Every replaceable form but the aligned ones (those keep the library's pair), so that no block is given back
// to an allocator other than the one it came from. None is inlined: the compiler would then see malloc and free
// beside a new and a delete and take them for a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    g_AllocationCnt.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return ::operator new(size); }
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    g_AllocationCnt.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return ::operator new(size, tag);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
