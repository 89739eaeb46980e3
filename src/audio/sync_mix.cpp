// The sync group's block mix (see sync_mix.h). Floats throughout: a gain
// above 1 with a loud block must saturate rather than wrap, and the clamp
// before the conversion keeps every value inside int16's range.
#include "audio/sync_mix.h"

#include <algorithm>

#include "core/base/real_to_int.h"

void SyncGroup_MixBlock(int16_t* mixed, const int16_t* decoded, int n, float g0, float g1) {
    if (n <= 0) return;
    const float slope = (g1 - g0) / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        const float v = static_cast<float>(decoded[i]) * (g0 + slope * static_cast<float>(i)) +
                        static_cast<float>(mixed[i]);
        mixed[i] = static_cast<int16_t>(RealToInt32(std::clamp(v, -32767.0f, 32767.0f)));
    }
}
