// Prints zorvik-render's option of every effect, one a line, in the effect table's order: the
// cross-check reads its switches from here.
#include <cstdio>

#include "zorvik/pipeline/effects.h"

int main() {
    for (const zorvik::EffectDescriptor& effect : zorvik::Effects()) {
        std::printf("%.*s\n", static_cast<int>(effect.renderOption.size()),
                    effect.renderOption.data());
    }
    return 0;
}
