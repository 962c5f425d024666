// Counts the heap allocations of this test program: the global operator new family and malloc,
// calloc, realloc and the aligned forms are replaced in the executable (the C functions hand on
// to the C library's own allocator), so every allocation of every library in the process passes
// through here. Under AddressSanitizer or ThreadSanitizer the sanitizer owns the allocator: then
// nothing is replaced and Available() is false.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zorvik::alloc_count {

// Whether the allocations are counted in this build.
bool Available();

// Allocations so far, all threads.
uint64_t Total();

// Allocations so far of the threads that called WatchThisThread.
uint64_t Watched();
// Counts the calling thread's allocations in Watched from now on.
void WatchThisThread();

// Which allocations a window counts.
enum class Threads { kAll, kWatched };

// The allocations made between its construction and Allocations(), with the call stacks of the
// first few of them, so that a failing check names the culprit. One window at a time.
class CAllocationWindow {
public:
    explicit CAllocationWindow(Threads threads = Threads::kAll);
    ~CAllocationWindow();
    CAllocationWindow(const CAllocationWindow&) = delete;
    CAllocationWindow& operator=(const CAllocationWindow&) = delete;

    // The first call ends the window: later allocations (a failing check's own) are not seen.
    uint64_t Allocations() const;
    // The call stacks recorded, symbolised; ends the window too.
    std::string Stacks() const;

private:
    uint64_t Now() const;

    Threads m_threads;
    uint64_t m_start;
    mutable std::optional<uint64_t> m_end;
};

}  // namespace zorvik::alloc_count
