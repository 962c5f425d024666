/*
 * Decides which processor features kernels may use and which variant of a kernel that allows. The
 * detected features are narrowed once by the environment and then held in an atomic mask, which
 * SetCpuFeatureMask can change at run time. A generation counter moves with the mask, so that
 * kernel tables notice when their cached choice is out of date.
 */
#include "frame/kernel_variants.h"

#include <cstdlib>

namespace zorvik {

namespace {

constexpr CpuFeatureName kFeatureNames[] = {
    {kCpuAvx2, "avx2"},
    {kCpuAvx512Vbmi, "avx512vbmi"},
};

uint32_t DetectHostFeatures() {
    uint32_t features = 0;
#if ZORVIK_HAVE_X86_VARIANTS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        features |= kCpuAvx2;
    }
    // All three are required, since the variant's target attribute lets the compiler use
    // instructions from each of them.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi")) {
        features |= kCpuAvx512Vbmi;
    }
#endif
    return features;
}

// The most the mask may be: the processor's features as far as the environment allows them.
uint32_t AllowedFeatures() {
    static const uint32_t allowed = [] {
        const char* names = std::getenv("ZORVIK_CPU_FEATURES");
        // Without the variable nothing is masked out. With "avx2" on a processor that has both
        // features, 3 & 1 leaves 1.
        return HostCpuFeatures() & (names ? ParseCpuFeatures(names) : ~0u);
    }();
    return allowed;
}

std::atomic<uint32_t>& MaskSlot() {
    // A local static is set up at first use, so a kernel called during another file's static
    // initialisation still finds a valid mask.
    static std::atomic<uint32_t> mask{AllowedFeatures()};
    return mask;
}

std::atomic<uint32_t> g_generation{1};

}  // namespace

std::span<const CpuFeatureName> CpuFeatureNames() {
    return kFeatureNames;
}

uint32_t HostCpuFeatures() {
    static const uint32_t features = DetectHostFeatures();
    return features;
}

uint32_t CpuFeatureMask() {
    return MaskSlot().load(std::memory_order_relaxed);
}

uint32_t SetCpuFeatureMask(uint32_t mask) {
    const uint32_t previous = MaskSlot().exchange(mask & AllowedFeatures());
    // The mask is stored before the generation moves. In the other order a kernel could cache a
    // choice made from the old mask under the new generation and keep it.
    g_generation.fetch_add(1);
    return previous;
}

uint32_t CpuFeatureMaskGeneration() {
    // Makes sure that the mask has been taken before the first choice; a new generation is seen
    // only together with its mask.
    MaskSlot();
    return g_generation.load(std::memory_order_acquire);
}

std::string DescribeCpuFeatures(uint32_t features) {
    std::string text;
    for (const CpuFeatureName& f : kFeatureNames) {
        if (features & f.feature) {
            if (!text.empty()) {
                text.push_back('+');
            }
            text.append(f.name);
        }
    }
    return text.empty() ? "baseline" : text;
}

uint32_t ParseCpuFeatures(std::string_view names) {
    uint32_t features = 0;
    while (!names.empty()) {
        const size_t comma = names.find(',');
        const std::string_view name = names.substr(0, comma);
        for (const CpuFeatureName& f : kFeatureNames) {
            // Names must match exactly; blanks around a comma are not trimmed.
            if (name == f.name) {
                features |= f.feature;
            }
        }
        names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
    }
    return features;
}

size_t ChooseKernelVariant(std::span<const KernelVariantInfo> variants, uint32_t mask) {
    // Goes from the last variant down to index 1; index 0 is returned untested. With mask 1, a
    // variant needing 3 leaves bit 2 uncovered and is passed over, while one needing 1 is taken.
    for (size_t i = variants.size(); i-- > 1;) {
        if ((variants[i].features & ~mask) == 0) {
            return i;
        }
    }
    return 0;
}

}  // namespace zorvik
