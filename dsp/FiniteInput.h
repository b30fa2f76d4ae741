#pragma once

#include <cstdint>
#include <cstring>

// Host input can hold NaN or infinite samples (a broken plug-in before us, a bad file).
// Every stage keeps state from block to block, so one such sample would stay in a filter,
// an envelope or an echo line for good. They are taken as silence where the block enters.

// True when some sample's exponent field is all ones (NaN or infinity). Integer work only,
// so the compiler vectorises it without reordering float arithmetic: adding one to an
// all-ones exponent carries into the sign bit, which no finite sample's sum reaches.
inline bool containsNonFinite (const float* samples, int count) noexcept
{
    std::uint32_t carried = 0;
    for (int i = 0; i < count; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof bits);
        carried |= (bits & 0x7f800000u) + 0x00800000u;
    }
    return (carried & 0x80000000u) != 0;
}

// Replaces every NaN or infinite sample with 0; true when there was one. A block without
// any is only read.
inline bool silenceNonFinite (float* samples, int count) noexcept
{
    if (! containsNonFinite (samples, count))
        return false;

    for (int i = 0; i < count; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof bits);
        if ((bits & 0x7f800000u) == 0x7f800000u)
            samples[i] = 0.0f;
    }
    return true;
}
