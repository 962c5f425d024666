// Hot kernels are compiled twice, for AVX2 and for the baseline instruction set, and the wider one
// is chosen at load time on processors that have it; the program itself stays portable.
// ThreadSanitizer builds take the baseline only: its run time is not ready yet when the loader
// picks a clone, and the choice crashes the program.
#pragma once

namespace zorvik {

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && \
    !defined(__SANITIZE_THREAD__)
#define ZORVIK_VECTOR_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define ZORVIK_VECTOR_KERNEL
#endif

}  // namespace zorvik
