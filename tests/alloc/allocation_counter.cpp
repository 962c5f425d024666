/*
 * Replaces the process's allocation functions with ones that report to Note and then call the C
 * library's allocator. Note raises the shared counters and, while a window is open, stores the
 * call stacks of the first allocations in a fixed array. A CAllocationWindow subtracts the counter
 * value at its start from the one at its end, and can print the stored stacks grouped by origin.
 * Note runs inside malloc, so its state is static and needs no allocation of its own.
 */
#include "tests/alloc/allocation_counter.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZORVIK_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// This test is nested because a compiler without __has_feature could not parse its call in the
// outer condition.
#define ZORVIK_SANITIZED_ALLOCATOR 1
#endif
#endif

namespace zorvik::alloc_count {

namespace {

constexpr int kTracedStacks = 16;
constexpr int kStackDepth = 28;

struct TracedStack {
    void* frames[kStackDepth];
    int depth;
    size_t size;
};

std::atomic<uint64_t> g_total{0};
std::atomic<uint64_t> g_watched{0};
std::atomic<bool> g_tracing{false};
std::atomic<bool> g_tracingWatchedOnly{false};
// Counts the slots asked for, not those filled: 40 traced allocations leave 40 here but only 16
// stacks. Readers must cap it at kTracedStacks.
std::atomic<int> g_tracedCount{0};
TracedStack g_stacks[kTracedStacks];
// Per thread, so a thread is watched only after it has called WatchThisThread itself.
thread_local bool t_watched = false;
thread_local bool t_tracing = false;  // inside backtrace: its own allocations are not traced

// Runs before the allocation is attempted, so a request that then fails is counted too. The size
// serves only the stack report.
[[maybe_unused]] void Note(size_t size) {
    g_total.fetch_add(1, std::memory_order_relaxed);
    if (t_watched) {
        g_watched.fetch_add(1, std::memory_order_relaxed);
    }
    if (g_tracing.load(std::memory_order_relaxed) && !t_tracing &&
        (t_watched || !g_tracingWatchedOnly.load(std::memory_order_relaxed))) {
        // The atomic increment gives each thread a slot of its own, so two threads never write the
        // same stack.
        const int slot = g_tracedCount.fetch_add(1, std::memory_order_relaxed);
        if (slot < kTracedStacks) {
            // If backtrace allocates, it enters Note again on this thread; without the flag that
            // would trace itself recursively. The flag stops only the tracing, and the counters
            // still rise.
            t_tracing = true;
            g_stacks[slot].depth = backtrace(g_stacks[slot].frames, kStackDepth);
            g_stacks[slot].size = size;
            t_tracing = false;
        }
    }
}

// Gives "function (module)", with "?" for what dladdr cannot find. Only symbols in a module's
// dynamic symbol table have names, so a static function may show as "?".
std::string FrameName(void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0) {
        return "?";
    }
    std::string name = info.dli_sname ? info.dli_sname : "?";
    if (info.dli_sname) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        if (status == 0 && demangled) {
            name = demangled;
        }
        // The demangler returns a malloc'ed buffer that the caller owns, or null on failure, which
        // free accepts.
        std::free(demangled);
    }
    if (name.size() > 160) {
        name.resize(160);
        name += "...";
    }
    const char* file = info.dli_fname ? info.dli_fname : "?";
    // Keeps what follows the last slash: "/usr/lib/libfoo.so" becomes "libfoo.so".
    const char* base = file;
    for (const char* c = file; *c; ++c) {
        if (*c == '/') {
            base = c + 1;
        }
    }
    return name + " (" + base + ")";
}

}  // namespace

#ifdef ZORVIK_SANITIZED_ALLOCATOR
bool Available() {
    return false;
}
#else
bool Available() {
    return true;
}
#endif

uint64_t Total() {
    return g_total.load(std::memory_order_relaxed);
}

uint64_t Watched() {
    return g_watched.load(std::memory_order_relaxed);
}

void WatchThisThread() {
    t_watched = true;
}

CAllocationWindow::CAllocationWindow(Threads threads) : m_threads(threads) {
    // The first backtrace loads the unwinder, which allocates: done here, outside the window.
    void* frames[2];
    backtrace(frames, 2);
    // Tracing is switched on last, once the slots are reset and the filter and start value are
    // set, so no stack is recorded under the previous window's settings.
    g_tracedCount.store(0, std::memory_order_relaxed);
    g_tracingWatchedOnly.store(threads == Threads::kWatched, std::memory_order_relaxed);
    m_start = Now();
    g_tracing.store(true, std::memory_order_seq_cst);
}

CAllocationWindow::~CAllocationWindow() {
    // Needed for a window that is destroyed without Allocations or Stacks having been called.
    g_tracing.store(false, std::memory_order_seq_cst);
}

uint64_t CAllocationWindow::Now() const {
    return m_threads == Threads::kWatched ? Watched() : Total();
}

uint64_t CAllocationWindow::Allocations() const {
    // The end value is stored once, so later calls return the same difference: a start of 1000 and
    // an end of 1003 give 3 however much is allocated afterwards.
    if (!m_end) {
        g_tracing.store(false, std::memory_order_seq_cst);
        m_end = Now();
    }
    return *m_end - m_start;
}

std::string CAllocationWindow::Stacks() const {
    Allocations();  // naming the frames allocates
    const int traced = std::min(g_tracedCount.load(std::memory_order_relaxed), kTracedStacks);
    auto same = [](const TracedStack& a, const TracedStack& b) {
        // Depths are compared first, so both arrays hold at least the number of frames that
        // std::equal reads.
        return a.depth == b.depth && std::equal(a.frames, a.frames + a.depth, b.frames);
    };
    std::ostringstream text;
    text << "the first " << traced << " allocations:\n";
    for (int i = 0; i < traced; ++i) {
        int repeats = 0;
        bool seen = false;
        // Each distinct stack is printed once, at its first occurrence, with its total count. For
        // stacks A, B, A the output is 2 x A, then 1 x B, and the third is skipped. The size shown
        // is that of the first occurrence, as sizes are not compared.
        for (int j = 0; j < traced; ++j) {
            seen = seen || (j < i && same(g_stacks[j], g_stacks[i]));
            repeats += same(g_stacks[j], g_stacks[i]);
        }
        if (seen) {
            continue;
        }
        text << repeats << " x " << g_stacks[i].size << " bytes from:\n";
        // Frame 0 is Note, 1 the replaced allocation function.
        for (int f = 2; f < g_stacks[i].depth; ++f) {
            text << "  " << FrameName(g_stacks[i].frames[f]) << "\n";
        }
    }
    return text.str();
}

}  // namespace zorvik::alloc_count

#ifndef ZORVIK_SANITIZED_ALLOCATOR

// The C library's own allocator, which the replacements below hand on to.
extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* pointer);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
}

using zorvik::alloc_count::Note;

extern "C" {

void* malloc(size_t size) noexcept {
    Note(size);
    return __libc_malloc(size);
}

void free(void* pointer) noexcept {
    __libc_free(pointer);
}

void* calloc(size_t count, size_t size) noexcept {
    Note(count * size);
    // The C library gets both factors, not the product, so that it can do its own overflow check.
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) noexcept {
    // A null pointer makes this a plain allocation, counted even for size 0. Any other resize
    // counts as one allocation, whether or not the block moves.
    if (size != 0 || pointer == nullptr) {  // realloc(p, 0) only frees
        Note(size);
    }
    return __libc_realloc(pointer, size);
}

void* reallocarray(void* pointer, size_t count, size_t size) noexcept {
    size_t bytes = 0;
    // On overflow the old block stays valid and nothing is counted. Otherwise realloc does the
    // counting, so calling Note here would count twice.
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(pointer, bytes);
}

void* memalign(size_t alignment, size_t size) noexcept {
    Note(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
    Note(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    // With 8-byte pointers, 4 fails the first test and 24 the second, since 24 & 23 is 16. Errors
    // are returned as the result, and `out` is written only on success.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    Note(size);
    void* pointer = __libc_memalign(alignment, size);
    if (!pointer) {
        return ENOMEM;
    }
    *out = pointer;
    return 0;
}

void* valloc(size_t size) noexcept {
    Note(size);
    return __libc_valloc(size);
}

void* pvalloc(size_t size) noexcept {
    Note(size);
    return __libc_pvalloc(size);
}

}  // extern "C"

namespace {

// Calls the C library directly, not the malloc above, so one operator new counts once, even if the
// loop retries.
void* NewMemory(size_t size, size_t alignment) {
    Note(size);
    if (size == 0) {
        // operator new must return a non-null pointer even for zero bytes.
        size = 1;
    }
    for (;;) {
        void* pointer = alignment > alignof(std::max_align_t) ? __libc_memalign(alignment, size)
                                                              : __libc_malloc(size);
        if (pointer) {
            return pointer;
        }
        // The handler may free memory for another try, install a different handler, or throw. It
        // is fetched anew each round, and without one the request fails.
        std::new_handler handler = std::get_new_handler();
        if (!handler) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void* NewMemoryOrNull(size_t size, size_t alignment) noexcept {
    try {
        // Catches whatever a new handler throws as well as bad_alloc, since the nothrow forms
        // report failure only by null.
        return NewMemory(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

constexpr size_t kPlain = alignof(std::max_align_t);

}  // namespace

void* operator new(size_t size) {
    return NewMemory(size, kPlain);
}
void* operator new[](size_t size) {
    return NewMemory(size, kPlain);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return NewMemoryOrNull(size, kPlain);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return NewMemoryOrNull(size, kPlain);
}
void* operator new(size_t size, std::align_val_t alignment) {
    return NewMemory(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return NewMemory(size, static_cast<size_t>(alignment));
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return NewMemoryOrNull(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return NewMemoryOrNull(size, static_cast<size_t>(alignment));
}

// All forms of delete end in __libc_free, which takes blocks from both __libc_malloc and
// __libc_memalign; the size and alignment arguments are therefore not needed.
void operator delete(void* pointer) noexcept {
    __libc_free(pointer);
}
void operator delete[](void* pointer) noexcept {
    __libc_free(pointer);
}
void operator delete(void* pointer, size_t) noexcept {
    __libc_free(pointer);
}
void operator delete[](void* pointer, size_t) noexcept {
    __libc_free(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    __libc_free(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    __libc_free(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept {
    __libc_free(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept {
    __libc_free(pointer);
}
void operator delete(void* pointer, size_t, std::align_val_t) noexcept {
    __libc_free(pointer);
}
void operator delete[](void* pointer, size_t, std::align_val_t) noexcept {
    __libc_free(pointer);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    __libc_free(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    __libc_free(pointer);
}

#endif  // ZORVIK_SANITIZED_ALLOCATOR
