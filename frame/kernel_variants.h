// Kernels with variants for wider instruction sets. Each kernel has a table of variants: the
// portable baseline first, then the ones that need processor features (AVX2, AVX-512 VBMI). The
// variant in force is the last one whose features the feature mask allows; the mask is the
// processor's features, taken once at start, narrowed by the environment variable
// ZORVIK_CPU_FEATURES, and tests and benchmarks narrow it further (SetCpuFeatureMask) to run
// every variant a processor has. The build stays portable: a variant is plain C++ compiled for
// its instruction set (target attributes), never built for the build machine's processor.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zorvik {

enum CpuFeature : uint32_t {
    kCpuAvx2 = 1u << 0,
    kCpuAvx512Vbmi = 1u << 1,  // AVX-512 F, BW and VBMI together
};

struct CpuFeatureName {
    CpuFeature feature;
    const char* name;
};
// Every feature a variant may need, with its name ("avx2", "avx512vbmi").
std::span<const CpuFeatureName> CpuFeatureNames();

// The features of this processor (and its operating system's support for their registers).
uint32_t HostCpuFeatures();

// The features that kernels may use now: the processor's, narrowed by ZORVIK_CPU_FEATURES (a
// comma-separated list of feature names, or "baseline" for none; unknown names are ignored) and
// by SetCpuFeatureMask.
uint32_t CpuFeatureMask();
// Lets kernels use at most `mask` (always within the processor's features and
// ZORVIK_CPU_FEATURES); returns the mask that was in force.
uint32_t SetCpuFeatureMask(uint32_t mask);
// Counts every change of the mask: kernels choose their variant again when it moves.
uint32_t CpuFeatureMaskGeneration();

// "baseline" for none, else the names joined by "+".
std::string DescribeCpuFeatures(uint32_t features);
// The features named in a comma-separated list ("baseline" and empty entries name none);
// unknown names are ignored.
uint32_t ParseCpuFeatures(std::string_view names);

// Narrows the mask for a scope (a test, a benchmark run) and puts the previous one back.
class CScopedCpuFeatureMask {
public:
    explicit CScopedCpuFeatureMask(uint32_t mask) : m_previous(SetCpuFeatureMask(mask)) {}
    ~CScopedCpuFeatureMask() { SetCpuFeatureMask(m_previous); }
    CScopedCpuFeatureMask(const CScopedCpuFeatureMask&) = delete;
    CScopedCpuFeatureMask& operator=(const CScopedCpuFeatureMask&) = delete;

private:
    uint32_t m_previous;
};

struct KernelVariantInfo {
    const char* name;   // "baseline", "avx2", "avx512vbmi"
    uint32_t features;  // the CpuFeature bits it needs
};

// A kernel as tests and benchmarks see it: its variants and the one in force under the mask.
struct KernelDescription {
    const char* kernel;
    std::span<const KernelVariantInfo> variants;
    size_t chosen;

    const KernelVariantInfo& Chosen() const { return variants[chosen]; }
};

// The index of the variant in force: the last one whose features `mask` holds (the baseline,
// first, needs none).
size_t ChooseKernelVariant(std::span<const KernelVariantInfo> variants, uint32_t mask);

// The variants of one kernel of signature Fn. The choice is made at the first call and again
// only when the mask changes.
template <typename Fn, size_t N>
class CKernelTable {
public:
    struct Variant {
        KernelVariantInfo info;
        Fn* run;
    };

    constexpr CKernelTable(const char* kernel, const std::array<Variant, N>& variants)
        : m_kernel(kernel), m_run{} {
        for (size_t i = 0; i < N; ++i) {
            m_infos[i] = variants[i].info;
            m_run[i] = variants[i].run;
        }
    }

    Fn* Chosen() const { return m_run[ChosenIndex()]; }

    KernelDescription Describe() const { return {m_kernel, m_infos, ChosenIndex()}; }

private:
    // The cache holds the mask generation it was made for (high half) and the variant index.
    size_t ChosenIndex() const {
        const uint64_t generation = CpuFeatureMaskGeneration();
        uint64_t cached = m_cache.load(std::memory_order_relaxed);
        if ((cached >> 32) != generation) {
            cached = generation << 32 | ChooseKernelVariant(m_infos, CpuFeatureMask());
            m_cache.store(cached, std::memory_order_relaxed);
        }
        return static_cast<size_t>(cached & 0xFFFFFFFF);
    }

    const char* m_kernel;
    std::array<KernelVariantInfo, N> m_infos{};
    std::array<Fn*, N> m_run;
    mutable std::atomic<uint64_t> m_cache{0};  // generation 0 never occurs
};

// The instruction sets a kernel body is compiled for. A body is plain C++ marked
// ZORVIK_KERNEL_BODY (always inlined), so that each wrapper below compiles, and vectorises, all
// of it for its own target.
#define ZORVIK_KERNEL_BODY [[gnu::always_inline]] inline

#if defined(__x86_64__) && defined(__GNUC__)
#define ZORVIK_TARGET_AVX2 __attribute__((target("avx2")))
#define ZORVIK_TARGET_AVX512VBMI __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))
#define ZORVIK_HAVE_X86_VARIANTS 1
#else
#define ZORVIK_TARGET_AVX2
#define ZORVIK_TARGET_AVX512VBMI
#define ZORVIK_HAVE_X86_VARIANTS 0
#endif

// A variant's entry point starts on a 64-byte boundary, so its loops lie at the same offsets
// within cache lines and fetch blocks wherever the linker places the function: a kernel's speed
// is its code's, not its neighbours'.
#if defined(__GNUC__)
#define ZORVIK_KERNEL_ENTRY __attribute__((aligned(64)))
#else
#define ZORVIK_KERNEL_ENTRY
#endif

template <auto Body>
struct CompiledFor;

template <typename R, typename... Args, R (*Body)(Args...)>
struct CompiledFor<Body> {
    ZORVIK_KERNEL_ENTRY static R Baseline(Args... args) { return Body(args...); }
    ZORVIK_KERNEL_ENTRY ZORVIK_TARGET_AVX2 static R Avx2(Args... args) { return Body(args...); }
    ZORVIK_KERNEL_ENTRY ZORVIK_TARGET_AVX512VBMI static R Avx512Vbmi(Args... args) {
        return Body(args...);
    }
};

inline constexpr KernelVariantInfo kBaselineVariant{"baseline", 0};
inline constexpr KernelVariantInfo kAvx2Variant{"avx2", kCpuAvx2};
inline constexpr KernelVariantInfo kAvx512VbmiVariant{"avx512vbmi", kCpuAvx2 | kCpuAvx512Vbmi};

// The usual table: one body compiled for the baseline and for AVX2.
template <auto Body, typename Fn = std::remove_pointer_t<decltype(Body)>>
constexpr CKernelTable<Fn, 2> BaselineAndAvx2(const char* kernel) {
    return CKernelTable<Fn, 2>(kernel, {{{kBaselineVariant, &CompiledFor<Body>::Baseline},
                                         {kAvx2Variant, &CompiledFor<Body>::Avx2}}});
}

}  // namespace zorvik
