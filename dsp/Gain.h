#pragma once

#include <cmath>

// Decibels to a gain factor: 10^(dB/20), exactly 0 at or below -100 dB. 0 dB, the gain of
// every sample a compressor leaves alone, is exactly 1 without calling pow.
inline float dbToGain (float db) noexcept
{
    if (db == 0.0f)
        return 1.0f;
    return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
}

inline double dbToGain (double db) noexcept
{
    return db > -100.0 ? std::pow (10.0, db * 0.05) : 0.0;
}

// A gain factor to decibels, at least -100 dB (0 and below give -100).
inline float gainToDb (float gain) noexcept
{
    return gain > 0.0f ? std::fmax (-100.0f, 20.0f * std::log10 (gain)) : -100.0f;
}
