#pragma once

#include <cmath>
#include <limits>

// Largest |x| of sample index across the channels, as every level detector sees it.
// NaN and infinite samples are left out: one bad input sample must not stick in a
// detector's envelope and hold the stage shut (or open) for every later block.
inline float peakAcrossChannels (const float* const* channels, int numChannels, int index) noexcept
{
    constexpr float largest = std::numeric_limits<float>::max();
    float peak = 0.0f;

    for (int c = 0; c < numChannels; ++c)
    {
        const float a = std::abs (channels[c][index]);
        if (a > peak && a <= largest)
            peak = a;
    }

    return peak;
}
